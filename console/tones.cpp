#include "console/tones.h"

#include "console/failure_numbers.h"
#include "console/raised_end.h"
#include "console/text_console.h"

#include <algorithm>
#include <thread>

namespace console {
namespace {

// The note clock: the PC timer input of 1,193,182 Hz divided by 2048.
constexpr double noteClockHz = 1193182.0 / 2048.0;

} // namespace

void playTone(TextConsole& console, int frequency, float duration) {
    // Written so that a duration that is not a number is refused too. Rounded by hand, here
    // and below, so that the programs need no maths library: a duration that rounds (to
    // even) to 65536 is one of at least 65535.5.
    if (!(duration >= 0) || duration >= 65535.5F) raiseFailure(illegalFunctionCall);
    if (duration == 0) {
        stopTone(console);
        return;
    }
    const long n = std::min(static_cast<long>(22.0 * duration + 0.5), 65535L);
    if (n == 0) return;
    if (frequency != 0 && (frequency < 37 || frequency > 32767)) raiseFailure(illegalFunctionCall);
    const long periods = std::min(n + n / 2, 65535L);
    const auto length = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(periods) / noteClockHz));

    flushScreen(console);
    std::this_thread::sleep_until(console.toneEnds);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(length).count();
    if (frequency != 0)
        platform::soundTone(console.terminal, frequency, static_cast<int>(milliseconds));
    console.toneEnds = std::chrono::steady_clock::now() + length;
}

void stopTone(TextConsole& console) {
    if (std::chrono::steady_clock::now() < console.toneEnds)
        platform::soundTone(console.terminal, 0, 0);
    console.toneEnds = {};
}

} // namespace console
