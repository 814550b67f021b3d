#pragma once
// The browser's working record and its colour tables.

#include <array>
#include <cmath>
#include <string>

namespace loader {

// Colour numbers by index; entries 1-20 hold their own index, 0 and 21 are never used.
using ColourTable = std::array<float, 22>;

// Positions, layout values and key codes are reals that always hold whole numbers; they are
// rounded where a console operation takes them and compared strictly with real constants.
struct BrowserState {
    float firstRow = 0;     // row of the first listing line with entries
    float colStep = 0;      // columns from one entry to the next
    float highlightRow = 0; // where the highlighted entry starts
    float highlightCol = 0;
    float savedRow = 0; // where the cursor is parked after every highlight
    float savedCol = 0;
    std::string nameBuffer = std::string(12, ' '); // the 12 cells under the highlight
    std::string keyText;
    float keyCode = 0;
    float scanCode = 0;
    std::string commandLine;
};

// The whole number a real of the state stands for; console operations take whole numbers.
inline int whole(float value) {
    return static_cast<int>(std::lround(value));
}

} // namespace loader
