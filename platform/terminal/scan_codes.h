#pragma once
// The PC scan codes that follow code 0 in the key text of an extended key, as the PC
// keyboard numbers them. The key decoder produces them; the programs compare against them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Ctrl+Break: an extended key text whose scan code is 0.
inline constexpr std::uint8_t scanBreak = 0;
inline constexpr std::uint8_t scanShiftTab = 15;

// Alt with a letter or digit, by the rows of the keyboard: each row counts up from its first
// key (Q W E R T Y U I O P, A S D F G H J K L, Z X C V B N M, 1 2 3 4 5 6 7 8 9 0 - =).
inline constexpr std::uint8_t scanAltQ = 16;
inline constexpr std::uint8_t scanAltP = 25;
inline constexpr std::uint8_t scanAltA = 30;
inline constexpr std::uint8_t scanAltL = 38;
inline constexpr std::uint8_t scanAltZ = 44;
inline constexpr std::uint8_t scanAltM = 50;
inline constexpr std::uint8_t scanAlt1 = 120;

inline constexpr std::uint8_t scanHome = 71;
inline constexpr std::uint8_t scanUp = 72;
inline constexpr std::uint8_t scanPageUp = 73;
inline constexpr std::uint8_t scanLeft = 75;
inline constexpr std::uint8_t scanRight = 77;
inline constexpr std::uint8_t scanEnd = 79;
inline constexpr std::uint8_t scanDown = 80;
inline constexpr std::uint8_t scanPageDown = 81;
inline constexpr std::uint8_t scanInsert = 82;
inline constexpr std::uint8_t scanDelete = 83;

inline constexpr std::uint8_t scanCtrlLeft = 115;
inline constexpr std::uint8_t scanCtrlRight = 116;
inline constexpr std::uint8_t scanCtrlEnd = 117;
inline constexpr std::uint8_t scanCtrlPageDown = 118;
inline constexpr std::uint8_t scanCtrlHome = 119;
inline constexpr std::uint8_t scanCtrlPageUp = 132;
inline constexpr std::uint8_t scanCtrlUp = 141;
inline constexpr std::uint8_t scanCtrlDown = 145;
inline constexpr std::uint8_t scanCtrlInsert = 146;
inline constexpr std::uint8_t scanCtrlDelete = 147;

inline constexpr std::uint8_t scanAltHome = 151;
inline constexpr std::uint8_t scanAltUp = 152;
inline constexpr std::uint8_t scanAltPageUp = 153;
inline constexpr std::uint8_t scanAltLeft = 155;
inline constexpr std::uint8_t scanAltRight = 157;
inline constexpr std::uint8_t scanAltEnd = 159;
inline constexpr std::uint8_t scanAltDown = 160;
inline constexpr std::uint8_t scanAltPageDown = 161;
inline constexpr std::uint8_t scanAltInsert = 162;
inline constexpr std::uint8_t scanAltDelete = 163;

// F1 to F10 count up from their first code in each of the four forms; F11 and F12 have
// codes of their own.
inline constexpr std::uint8_t scanF1 = 59;
inline constexpr std::uint8_t scanShiftF1 = 84;
inline constexpr std::uint8_t scanCtrlF1 = 94;
inline constexpr std::uint8_t scanAltF1 = 104;
inline constexpr std::uint8_t scanAltF10 = 113;
inline constexpr std::uint8_t scanF11 = 133;
inline constexpr std::uint8_t scanF12 = 134;
inline constexpr std::uint8_t scanShiftF11 = 135;
inline constexpr std::uint8_t scanShiftF12 = 136;
inline constexpr std::uint8_t scanCtrlF11 = 137;
inline constexpr std::uint8_t scanCtrlF12 = 138;
inline constexpr std::uint8_t scanAltF11 = 139;
inline constexpr std::uint8_t scanAltF12 = 140;

// The scan code of an extended key's text; none for any other key.
inline std::optional<std::uint8_t> scanCodeOf(std::string_view key) {
    if (key.size() != 2 || key[0] != '\0') return std::nullopt;
    return static_cast<std::uint8_t>(key[1]);
}

} // namespace platform
