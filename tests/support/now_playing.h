#pragma once
// What vorn's now-playing screen tells in figures.

#include "tests/support/vterm_screen.h"

#include <cstdio>
#include <string>

namespace testing_support {

// The elapsed time the screen shows, in seconds; -1 when there is none.
inline int elapsedSeconds(const VtermScreen& screen) {
    const std::string text = rowText(screen, 16);
    int minutes = 0;
    int seconds = 0;
    return std::sscanf(text.c_str(), "%d:%d", &minutes, &seconds) == 2 ? minutes * 60 + seconds
                                                                       : -1;
}

} // namespace testing_support
