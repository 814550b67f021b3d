// What the renderer costs: the bytes of the loader's title and browser screens as its
// terminal receives them, the bytes of one highlight move in the listing (between 8.3 names,
// and between long names, where row 25 changes from one file's own name to the other's),
// and the time to
// draw a full screen and to find the few changed cells of an update.

#include "console/screen_cell.h"
#include "platform/terminal/screen_renderer.h"
#include "tests/support/browser_session.h"
#include "tests/support/scratch_directory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using console::ScreenCell;
using console::ScreenCells;
using platform::CursorShape;
using platform::RenderedScreen;
using platform::ScreenView;

constexpr std::uint8_t plain = 0x07;     // light grey on black
constexpr std::uint8_t highlight = 0x30; // black on cyan

// A listing-like screen: a header row, then entries of 12 characters 18 columns apart.
ScreenCells listingScreen() {
    ScreenCells cells{};
    const std::string header = " Directory of C:\\HOME\\MODS\\*.MOD";
    for (std::size_t i = 0; i < header.size(); ++i)
        cells[i] = ScreenCell{static_cast<std::uint8_t>(header[i]), plain};
    for (int row = 2; row <= 22; ++row)
        for (int entry = 0; entry < 4; ++entry)
            for (int i = 0; i < 12; ++i)
                cells[console::cellIndex(row, 1 + entry * 18 + i)] = ScreenCell{
                    static_cast<std::uint8_t>(i == 8 ? ' ' : 'A' + (row + i) % 26), plain};
    return cells;
}

void paint(ScreenCells& cells, int row, int column, std::uint8_t attribute) {
    for (int i = 0; i < 12; ++i)
        cells[console::cellIndex(row, column + i)].attribute = attribute;
}

ScreenView hiddenCursorView(const ScreenCells& cells) {
    return ScreenView{cells, 25, 1, false, CursorShape::original, 0};
}

// Row 25 as the loader writes a file's own name there: from column 1, the rest blank.
void putBottomRow(ScreenCells& cells, std::string_view name) {
    for (int column = 1; column <= 80; ++column) {
        const auto i = static_cast<std::size_t>(column - 1);
        cells[console::cellIndex(25, column)] = i < name.size()
                                                    ? ScreenCell{static_cast<std::uint8_t>(name[i]), plain}
                                                    : ScreenCell{' ', 0x00};
    }
}

// The highlight steps from the entry at (2,1) to the one at (2,19), after an update that drew
// the highlight, so both colour changes must be sent; row 25 changes from one name to the
// other with it.
std::size_t highlightMoveBytes(bool truecolour, std::string_view fromName = {},
                               std::string_view toName = {}) {
    RenderedScreen shown;
    const platform::TerminalTraits traits{.truecolour = truecolour};
    ScreenCells cells = listingScreen();
    std::string out;
    platform::renderDifferences(shown, traits, hiddenCursorView(cells), out);
    paint(cells, 2, 1, highlight);
    putBottomRow(cells, fromName);
    platform::renderDifferences(shown, traits, hiddenCursorView(cells), out);
    paint(cells, 2, 1, plain);
    paint(cells, 2, 19, highlight);
    putBottomRow(cells, toName);
    out.clear();
    platform::renderDifferences(shown, traits, hiddenCursorView(cells), out);
    return out.size();
}

// Arguments: truecolour, and whether the terminal erases in the background set.
void BM_FullRedraw(benchmark::State& state) {
    const ScreenCells cells = listingScreen();
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        RenderedScreen shown;
        const platform::TerminalTraits traits{.truecolour = state.range(0) != 0,
                                              .erasesWithBackground = state.range(1) != 0};
        out.clear();
        platform::renderDifferences(shown, traits, hiddenCursorView(cells), out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullRedraw)->ArgsProduct({{0, 1}, {0, 1}});

void BM_HighlightMove(benchmark::State& state) {
    ScreenCells cells = listingScreen();
    RenderedScreen shown;
    const platform::TerminalTraits traits;
    std::string out;
    platform::renderDifferences(shown, traits, hiddenCursorView(cells), out);
    bool right = false;
    for (auto _ : state) {
        paint(cells, 2, right ? 19 : 1, plain);
        right = !right;
        paint(cells, 2, right ? 19 : 1, highlight);
        out.clear();
        platform::renderDifferences(shown, traits, hiddenCursorView(cells), out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_HighlightMove);

// The bytes the loader sends in a pseudo-terminal of that type, up to the finished title
// screen (its first frame), from the title key to the finished browser screen of the 10-file
// example, and for that screen drawn again in full (after a resize back to 80 x 25).
struct LoaderFrames {
    std::size_t title = 0;
    std::size_t browser = 0;
    std::size_t browserRedraw = 0;
};

LoaderFrames loaderFrames(const std::string& terminalType) {
    using namespace testing_support;
    ScratchDirectory folder;
    makeModules(folder.path / "mods", numberedModules(10));
    writeLoaderSettings(folder.path, (folder.path / "mods").string() + "/",
                        (folder.path / "player").string() + "/");
    PtySession session(loaderIn(folder.path, {"TERM=" + terminalType, "COLORTERM"}));
    constexpr std::chrono::milliseconds settle{50}; // anything after the frame counts too
    LoaderFrames frames;
    if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }))
        return frames;
    pumpFor(session, settle);
    frames.title = session.output.size();
    sendBytes(session, " ");
    if (!pumpUntil(session, showsHelpText)) return frames;
    pumpFor(session, settle);
    frames.browser = session.output.size() - frames.title;
    resizeTerminal(session, 26, 80);
    pumpFor(session, settle);
    const std::size_t resized = session.output.size();
    resizeTerminal(session, 25, 80);
    pumpFor(session, settle);
    if (showsHelpText(session.screen)) frames.browserRedraw = session.output.size() - resized;
    return frames;
}

} // namespace

int main(int argc, char** argv) {
    for (const char* terminalType : {"xterm-256color", "screen"}) {
        const LoaderFrames frames = loaderFrames(terminalType);
        std::printf("loader frames, TERM=%s: title screen %zu bytes (goal for xterm-256color "
                    "887), title key to browser screen %zu bytes, browser screen redrawn in "
                    "full %zu bytes\n",
                    terminalType, frames.title, frames.browser, frames.browserRedraw);
    }
    std::printf("highlight move (2,1) -> (2,19), cursor hidden: %zu bytes in 16 colours "
                "(budget 55), %zu bytes in truecolour\n",
                highlightMoveBytes(false), highlightMoveBytes(true));
    const std::string_view first = "Track 1 of the long album.mod";
    const std::string_view second = "Track 2 ----- of the long album.mod";
    std::printf("the same move with row 25 from \"%.*s\" to \"%.*s\": %zu bytes in 16 "
                "colours, %zu bytes in truecolour\n",
                static_cast<int>(first.size()), first.data(), static_cast<int>(second.size()),
                second.data(), highlightMoveBytes(false, first, second),
                highlightMoveBytes(true, first, second));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
