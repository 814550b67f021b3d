#pragma once
// The figure every benchmark reports of its repeated runs: the middle one, which a stray
// slow run (another process on the core) leaves alone.

#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace bench
