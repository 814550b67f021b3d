#pragma once
// The PC text screen that the terminal shows: 25 rows of 80 cells, each a code page 437
// character and an attribute byte.

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

struct Cell {
    std::uint8_t character = 32; // code page 437
    std::uint8_t attribute = 7;  // bit 7 blink, bits 6-4 background, bits 3-0 foreground
    friend bool operator==(const Cell&, const Cell&) = default;
};

using Cells = std::array<Cell, screenRows * screenColumns>;

// A blank (code 0, 32 or 255) shows nothing but its background.
constexpr bool isBlank(std::uint8_t code) {
    return code == 0 || code == 32 || code == 255;
}
constexpr int backgroundOf(int attribute) {
    return (attribute >> 4) & 0x07;
}

// Rows and columns count from 1.
constexpr std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>((row - 1) * screenColumns + (column - 1));
}

} // namespace platform
