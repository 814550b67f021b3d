#pragma once
// The Linux terminal behind the console: raw mode, drawing the cell buffer as differences,
// reading key bytes, handing the terminal to a child process, and restoring it at the end.

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/restore_plan.h"
#include "platform/terminal/screen_renderer.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

namespace platform {

struct Terminal {
    int fd = -1;      // the controlling terminal; -1 when the console is detached
    int inputFd = -1; // where key bytes come from: fd, standard input when detached, -1 for none
    bool inputEnded = false;
    bool ownsFd = false;
    bool rawMode = false;
    bool plainText = false; // the program writes plain text below its last screen
    termios original{};
    TerminalTraits traits;
    RenderedScreen shown; // what the terminal shows now, as far as it is known
    // The rest of a frame the terminal did not take: sent before anything else, so that no
    // half sequence is left behind. While there is some, or until the screen is drawn
    // whole after it, the screen is stale.
    std::string unsent;
    bool stale = false;
    // The view of the last update, which a repaint shows again (shown holds it as laid out
    // for the terminal's size then, the cursor maybe hidden); cursorRow 0 before the first.
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorVisible = false;
    CursorShape cursorShape = CursorShape::original;
    RestorePlan plan;     // what an end or a stop does, for the state the terminal is in now
    KeyDecoder decoder;
    // A program that polls in a tight loop asks the system at most this often, so that a poll
    // with nothing typed costs no system call; a key wait reads what woke it itself.
    std::chrono::steady_clock::time_point nextInputCheck{};
    // The buffer of the last update, empty before it; on the heap, so that the console record
    // does not grow by a screen (GCC 12 then warns falsely of an overlap in a string copy).
    std::vector<Cell> lastCells;

    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal(); // restores the terminal if it is still in raw mode
};

// Whether a terminal of this type (TERM) fills the cells it erases with the background
// colour set. Only types known to do so: xterm and the many terminals that take its name,
// rxvt, the Linux console, alacritty, foot and kitty; not GNU screen, nor tmux, whose
// terminal description does not promise it.
bool erasesWithBackground(std::string_view terminalType);

// Whether the terminal is sent the exact VGA colours: where COLORTERM announces 24-bit colour
// (truecolor, 24bit), but not on the Linux console, which would fold them into 16 colours
// of its own while its 16 are the VGA palette already, nor in GNU screen (a screen type
// outside tmux), whose version 4 takes the colour's numbers for other attributes.
bool drawsTruecolour(std::string_view colourTerm, std::string_view terminalType, bool insideTmux);

// Opens the controlling terminal in raw mode (autowrap off, cursor hidden) and installs the
// signal handlers that restore it. Without a terminal the console runs detached and reads
// its keys from standard input. With plainText the program starts with plain text where
// the terminal's cursor is (messages before any screen): autowrap and the cursor stay as
// they are until beginScreen.
void openTerminal(Terminal& terminal, bool plainText = false);

// After plain text that no screen preceded: the program draws its screen from now on
// (autowrap off, cursor hidden), as after openTerminal without plainText.
void beginScreen(Terminal& terminal);

// Sends the differences between the view and what the terminal shows, in one write that
// does not wait: what the terminal does not take (it is not read, or is paused) stays for
// later, the screen stale, and the view is drawn whole once the terminal has taken the rest.
void presentScreen(Terminal& terminal, const ScreenView& view);
// Whether the screen is stale and the terminal takes data again: the console draws it now.
bool screenWantsDrawing(const Terminal& terminal);
// After a resize or a resume: what the terminal showed last, drawn again in full at its size
// now (not over plain text that follows the screen). Nothing otherwise.
void repaintIfDisturbed(Terminal& terminal);

// Reads whatever key bytes are waiting, without blocking, and appends every complete key
// text to keys (a lone Esc once it has waited long enough). Called again within 50
// microseconds, it takes only the keys of bytes read already, without asking the system.
void collectKeys(Terminal& terminal, std::deque<std::string>& keys);
// Reads whatever key bytes are waiting, without blocking, and throws their keys away.
void discardKeys(Terminal& terminal);

// Appends the complete keys among the bytes already read (a lone Esc once it has waited long
// enough), without asking the system.
void takeReadKeys(Terminal& terminal, std::deque<std::string>& keys);

// Sleeps until key bytes arrive (and reads them), a pending lone Esc is due, the terminal is
// resized or resumed, or the input ends; also, when given, until timeoutMs passes or otherFd
// becomes readable (a program's own wake-up, such as a sound thread's, which the program
// reads itself), so that one wait serves everything: one system call when nothing else is
// needed. The rest of a frame goes out meanwhile as the terminal takes it. Key reads and
// waits end the program as a hang-up does (terminal_signals.h) when
// the terminal has gone, or when the program that started this one has ended (lifeline.h).
void waitForKeyBytesTimeoutOrFd(Terminal& terminal, int timeoutMs = -1, int otherFd = -1);

// Before a child process runs: the terminal goes back to the mode it was found in, with
// the cursor shown.
void releaseTerminal(Terminal& terminal);
// After a child, for a program that shows plain text and no screen: raw mode again, in
// the mode it had, and nothing sent.
void resumeTerminal(Terminal& terminal);
// After the child: raw mode again; the cursor position the child left is read from the
// terminal where it answers (row and column stay as given otherwise); modes the child may
// have left on (character set, scroll region, insert mode, mouse reports...) are switched
// off; the next update is a full redraw.
void reclaimTerminal(Terminal& terminal, int& row, int& column);

// From the last screen update on, standard output goes below the screen as plain text (a
// report): colours reset and autowrap on for it, and neither a resize nor a resume redraws
// the screen over it or moves the cursor away from where it ends.
void beginPlainText(Terminal& terminal);

// The end of a program: the mode the terminal was found in, the cursor shown in its
// original shape, colours reset, autowrap back on.
void restoreTerminal(Terminal& terminal);

// Rings the speaker for a note where the terminal is a Linux virtual console that accepts
// the tone request; elsewhere an audible note rings the bell once. A frequency of 0 stops
// the tone.
void soundTone(Terminal& terminal, int frequency, int milliseconds);

} // namespace platform
