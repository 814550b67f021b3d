#pragma once
// What gives the terminal back at an end or a stop, and takes it again after a continue,
// prepared as finished bytes and modes whenever the terminal's state changes: a signal
// handler can then restore the terminal without formatting anything, and the normal end
// does exactly what a handler would.

#include <array>
#include <cstddef>
#include <string_view>
#include <termios.h>

namespace platform {

// Colours reset and autowrap on: the start of plain text below the screen, and part of
// every restore.
inline constexpr std::string_view plainTextStart = "\x1b[m\x1b[?7h";

// The terminal's state, as far as an end, a stop or a continue has to undo or redo it.
struct TerminalState {
    int fd = -1;
    termios original{};     // the mode the terminal was found in
    termios raw{};          // the mode while the program has the terminal
    bool rawMode = false;   // raw is on now; false before the program took the terminal,
                            // while a child has it, and after the end
    bool releasing = false; // raw is being given back: a stop still restores, but a continue
                            // must not take the terminal again behind the program's back
    bool plainText = false; // the program writes plain text below its last screen
    int cursorRow = 0;      // the console cursor of the last update; 0 before the first
    int cursorColumn = 0;
    std::string_view shapeReset; // the control that gives back the terminal's own cursor
                                 // shape; empty while the shape is that one
};

// A few bytes held in the plan itself, so that a handler reads them where they are.
struct PreparedBytes {
    std::array<char, 64> bytes{};
    std::size_t size = 0;

    std::string_view view() const { return {bytes.data(), size}; }
};

struct RestorePlan {
    int fd = -1; // -1: there is nothing to put back
    termios original{};
    termios raw{};
    bool rawMode = false;  // a stop gives the terminal back
    bool resumes = false;  // a continue takes it again
    PreparedBytes restore; // written before original is set again
    PreparedBytes resume;  // written after raw is set again
};

// The one place that decides what a restore and a resume send.
RestorePlan makeRestorePlan(const TerminalState& state);

} // namespace platform
