#pragma once
// A module that holds words and nothing to hear: an Impulse-Tracker-style file of one empty
// pattern with a song message, named instruments and named samples, so that every text a
// module can show is there to page through.

#include <string>
#include <vector>

namespace tools {

struct ModuleWords {
    std::string message;                      // lines ended by "\n", at most 8000 bytes
    std::vector<std::string> instrumentNames; // at most 25 characters each
    std::vector<std::string> sampleNames;     // at most 25 characters each
};

std::string wordsModuleBytes(const ModuleWords& words);

} // namespace tools
