#pragma once
// A detached console's screen read back row by row, as the tests compare it with the rows
// they expect.

#include "console/text_console.h"

#include <string>

namespace testing_support {

// One row as code page 437 codes, one byte per column, trailing blanks kept.
inline std::string rowCodes(const console::TextConsole& console, int row) {
    std::string codes;
    for (int column = 1; column <= console::screenColumns; ++column)
        codes.push_back(static_cast<char>(console::readCell(console, row, column)));
    return codes;
}

// text filled with blanks to a full row.
inline std::string padded(std::string text) {
    text.resize(console::screenColumns, ' ');
    return text;
}

} // namespace testing_support
