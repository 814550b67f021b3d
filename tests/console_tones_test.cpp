// Notes sound in the background: one call never holds the program up, a second one waits
// for the first to end. On a detached console the notes are silent but keep their timing.
// The bounds are generous: these tests see whether a call waits, not how exactly.

#include "console/text_console.h"
#include "console/tones.h"
#include "tests/support/failure_of.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// 5 ticks: 110 periods of 22 per tick plus half again, 165 periods of the 582.6 Hz clock.
constexpr milliseconds fiveTicks{283};
// Well below the 283 ms a wrong wait would take, and well above a loaded machine's delays.
constexpr milliseconds atOnce{200};

template <typename Action> milliseconds timeOf(Action&& action) {
    const auto start = Clock::now();
    action();
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(Tones, ASecondNoteWaitsForTheFirstAndASingleOneDoesNot) {
    for (const int firstFrequency : {500, 0}) { // a silent note keeps its length
        console::TextConsole console;
        const auto start = Clock::now();
        EXPECT_LT(timeOf([&] { console::playTone(console, firstFrequency, 5); }), atOnce);
        console::playTone(console, 300, 20);
        const auto second = Clock::now();
        EXPECT_GE(second - start, fiveTicks - milliseconds(60)) << firstFrequency;
        // Waiting for its own 20 ticks as well would take 283 + 1133 ms.
        EXPECT_LT(second - start, fiveTicks + milliseconds(500)) << "not held up by its own note";
    }
}

TEST(Tones, DurationZeroStopsTheNote) {
    console::TextConsole console;
    console::playTone(console, 500, 5);
    EXPECT_LT(timeOf([&] { console::playTone(console, 600, 0); }), atOnce);
    EXPECT_LT(timeOf([&] { console::playTone(console, 300, 4); }), atOnce)
        << "nothing left to wait for";
}

TEST(Tones, AShortDurationThatRoundsToNoPeriodsDoesNothing) {
    console::TextConsole console;
    console::playTone(console, 500, 5);
    // 22 x 0.02 rounds to 0: no wait, and the frequency is not even looked at.
    EXPECT_LT(timeOf([&] { console::playTone(console, 20, 0.02f); }), atOnce);
}

struct Bounds {
    int frequency;
    float duration;
    int failure;
};

TEST(Tones, FrequencyAndDurationOutOfBoundsRaiseFailureFive) {
    for (const Bounds b :
         {Bounds{20, 5, 5}, Bounds{36, 5, 5}, Bounds{-1, 5, 5}, Bounds{32768, 5, 5},
          Bounds{40000, 5, 5}, Bounds{37, 5, 0}, Bounds{32767, 5, 0}, Bounds{0, 5, 0},
          Bounds{500, -1, 5}, Bounds{500, -0.25f, 5}, Bounds{500, 65536, 5}, Bounds{500, 70000, 5},
          Bounds{500, std::numeric_limits<float>::quiet_NaN(), 5}}) {
        console::TextConsole console; // each case waits for no earlier note
        EXPECT_EQ(testing_support::failureOf(
                      [&] { console::playTone(console, b.frequency, b.duration); }),
                  b.failure)
            << b.frequency << " Hz, " << b.duration << " ticks";
    }
}

} // namespace
