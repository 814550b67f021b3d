#pragma once
// One character cell of the 25 x 80 text screen, and the screen's geometry.

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
// Rows 1 to 24 scroll; row 25 lies outside the text window.
inline constexpr int windowRows = 24;
// The cursor column after a character was written in column 80.
inline constexpr int pendingWrapColumn = screenColumns + 1;

struct ScreenCell {
    std::uint8_t character = 32; // code page 437
    std::uint8_t attribute = 7;  // bit 7 blink, bits 6-4 background, bits 3-0 foreground
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

using ScreenCells = std::array<ScreenCell, screenRows * screenColumns>;

// Rows and columns count from 1.
constexpr std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>((row - 1) * screenColumns + (column - 1));
}

} // namespace console
