#pragma once
// vorn's decoder run without a device: a song's samples from where it is to its end, as
// bytes of interleaved floats, and vorn itself run without a terminal in a folder.

#include "player/engine/song.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testing_support {

inline std::string pcmToTheEnd(player::Song& song) {
    std::vector<float> samples(player::renderBlockFrames * player::outputChannels);
    std::string pcm;
    while (const std::size_t frames =
               player::renderFrames(song, samples.data(), player::renderBlockFrames))
        pcm.append(reinterpret_cast<const char*>(samples.data()),
                   frames * player::outputChannels * sizeof(float));
    return pcm;
}

// vorn in its own session without a terminal, so that nothing is drawn and no key is waited
// for, with folder as the working directory and HOME; its standard error goes to errors
// (a path inside folder, or /dev/null). Returns the exit status, -1 when it did not exit.
inline int runVornIn(const std::filesystem::path& folder, const std::string& arguments,
                     const std::string& errors = "/dev/null") {
    const std::string command = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                "' VORN_PLAYER= timeout 60 setsid '" + VORN_PATH + "' " +
                                arguments + " </dev/null >/dev/null 2>" + errors;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testing_support
