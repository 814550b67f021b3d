// Bytes of a restore, in order:
//
//   ESC [ r ; c H        CUP to the console cursor of the last update, while the program has
//                        the terminal and no plain text follows its screen (an update cut
//                        short may have left the terminal cursor anywhere)
//   ESC [ ? 2026 l       the end of a synchronized update a signal may have cut short
//   ESC [ m ESC [ ? 7 h  colours reset (cells keep theirs), autowrap on
//   ESC [ 0 SP q         the terminal's own cursor shape, only if the program set another
//                        (ESC [ ? 0 c on the Linux console)
//   ESC [ ? 25 h         the cursor shown
//
// Bytes of a resume: ESC [ ? 7 l (autowrap off, so that the last cell cannot scroll) and
// ESC [ ? 25 l (the cursor hidden until the console shows it); nothing once plain text
// follows the screen.

#include "platform/terminal/restore_plan.h"

#include "platform/terminal/screen_renderer.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::string_view enterBytes = "\x1b[?7l\x1b[?25l";

void append(PreparedBytes& out, std::string_view text) {
    const std::size_t count = std::min(text.size(), out.bytes.size() - out.size);
    std::copy_n(text.begin(), count, out.bytes.begin() + static_cast<std::ptrdiff_t>(out.size));
    out.size += count;
}

void appendNumber(PreparedBytes& out, int value) {
    char digits[8];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < sizeof digits);
    while (count > 0)
        append(out, {&digits[--count], 1});
}

} // namespace

RestorePlan makeRestorePlan(const TerminalState& state) {
    RestorePlan plan;
    if (state.fd < 0) return plan;
    plan.fd = state.fd;
    plan.original = state.original;
    plan.raw = state.raw;
    plan.rawMode = state.rawMode;
    plan.resumes = state.rawMode && !state.releasing;
    if (state.rawMode && !state.plainText && state.cursorRow > 0) {
        append(plan.restore, "\x1b[");
        appendNumber(plan.restore, state.cursorRow);
        append(plan.restore, ";");
        appendNumber(plan.restore, state.cursorColumn);
        append(plan.restore, "H");
    }
    append(plan.restore, endSynchronizedUpdate);
    append(plan.restore, plainTextStart);
    append(plan.restore, state.shapeReset);
    append(plan.restore, "\x1b[?25h");
    if (!state.plainText) append(plan.resume, enterBytes);
    return plan;
}

} // namespace platform
