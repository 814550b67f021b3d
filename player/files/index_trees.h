#pragma once
// vorn --index: the index filled for whole trees, walked as vorn plays them (folders with
// their archives, archives, play lists). Only the files the index does not hold as they are
// now are read, on every core, one decoder a worker; a rerun on an unchanged tree reads no
// module. With loudness, each song read is also measured, in the same workers. On a terminal a progress bar (files done of all, rate, time left), else a plain line
// for each tenth, and a summary at the end.

#include <cstddef>
#include <string>
#include <vector>

namespace player {

struct IndexTreesRequest {
    std::vector<std::string> paths;
    bool verbose = false; // the summary names every file that could not be read
    // Every song's loudness measured too, as the levelling measures it; an entry that holds
    // without one is measured then.
    bool loudness = false;
    const char* xdgCacheHome = nullptr;
    const char* home = nullptr;
};

// Writes progress and summary to standard output; the exit status: 0, 1 when the index cannot
// be used, 2 when nothing is named.
int indexTrees(const IndexTreesRequest& request);

} // namespace player
