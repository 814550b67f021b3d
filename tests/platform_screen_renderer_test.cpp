// The renderer's bytes, replayed in a terminal emulator, must show exactly the cell buffer.

#include "console/text_console.h"
#include "platform/code_page_437.h"
#include "platform/screen_renderer.h"
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using console::ScreenCell;
using console::TextConsole;
using platform::CursorShape;
using platform::RenderedScreen;
using platform::ScreenView;
using testing_support::VtermScreen;

// What a terminal can show of a code: 0 and 32 are both a blank.
std::uint8_t shownCode(std::uint8_t code) {
    return platform::codeOf(platform::glyphOf(code)).value_or('?');
}

ScreenView viewOf(const TextConsole& console) {
    const bool pendingWrap = console.column == console::pendingWrapColumn;
    return ScreenView{console.cells,
                      console.row,
                      pendingWrap ? console::screenColumns : console.column,
                      console.cursorVisible,
                      console.cursorShape,
                      console.pendingBells};
}

// A terminal as openTerminal leaves it: autowrap off, cursor hidden.
struct Display {
    VtermScreen screen;
    platform::TerminalTraits traits;
    RenderedScreen shown;
    std::string lastBytes;

    Display(int rows, int columns, bool truecolour) : screen(rows, columns) {
        testing_support::feed(screen, "\x1b[?7l\x1b[?25l");
        traits.rows = rows;
        traits.columns = columns;
        traits.truecolour = truecolour;
        shown.cursorVisible = false;
    }
};

void render(Display& display, const ScreenView& view) {
    display.lastBytes.clear();
    platform::renderDifferences(display.shown, display.traits, view, display.lastBytes);
    testing_support::feed(display.screen, display.lastBytes);
}

// Every visible cell, the cursor and its visibility must match the view.
void expectShows(const Display& display, const ScreenView& view) {
    const VtermScreen& screen = display.screen;
    int wrong = 0;
    for (int row = 1; row <= screen.rows && row <= console::screenRows; ++row) {
        for (int column = 1; column <= screen.columns && column <= console::screenColumns;
             ++column) {
            const ScreenCell& want = view.cells[console::cellIndex(row, column)];
            const testing_support::ShownCell got = testing_support::cell(screen, row, column);
            if (got.character != shownCode(want.character) ||
                testing_support::attributeOf(got) != want.attribute) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "cell " << row << "," << column << ": code "
                                  << int{got.character} << " attribute "
                                  << testing_support::attributeOf(got) << ", want code "
                                  << int{shownCode(want.character)} << " attribute "
                                  << int{want.attribute};
            }
        }
    }
    EXPECT_EQ(screen.cursorVisible, view.cursorVisible);
    if (view.cursorVisible) {
        EXPECT_EQ(testing_support::cursorRow(screen), std::min(view.cursorRow, screen.rows));
        EXPECT_EQ(testing_support::cursorColumn(screen),
                  std::min(view.cursorColumn, screen.columns));
    }
    if (wrong > 0 || testing::Test::HasFailure()) ADD_FAILURE() << testing_support::dump(screen);
}

class RendererProperty : public testing::TestWithParam<bool> {};

// Random console work, shown step by step: the terminal must always equal the buffer.
TEST_P(RendererProperty, IncrementalUpdatesShowTheBuffer) {
    std::mt19937 random(20240611);
    auto upTo = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
    TextConsole console;
    console::clearScreen(console);
    Display display(console::screenRows, console::screenColumns, GetParam());
    int bellsAsked = 0;

    for (int step = 0; step < 400 && !HasFailure(); ++step) {
        for (int operation = upTo(4); operation >= 0; --operation) {
            switch (upTo(9)) {
            case 0:
                console::setColour(console, upTo(31), upTo(15));
                break;
            case 1:
                console::locate(console, 1 + upTo(24), 1 + upTo(79), upTo(1));
                break;
            case 2:
                if (upTo(20) == 0) console::clearScreen(console);
                break;
            case 3: {
                // Every code, control characters included (they move, ring or scroll).
                std::string text;
                for (int n = upTo(120); n > 0; --n)
                    text += static_cast<char>(upTo(255));
                console::putText(console, text);
                break;
            }
            case 4:
                console.cursorShape = static_cast<CursorShape>(upTo(2));
                break;
            case 5: {
                auto& cell = console.cells[static_cast<std::size_t>(upTo(25 * 80 - 1))];
                cell = ScreenCell{static_cast<std::uint8_t>(upTo(255)),
                                  static_cast<std::uint8_t>(upTo(255))};
                break;
            }
            default:
                console::putText(console, std::string(static_cast<std::size_t>(1 + upTo(30)),
                                                      static_cast<char>('a' + upTo(25))));
                break;
            }
        }
        if (upTo(30) == 0) display.shown.known = false; // a resize or a child in between
        bellsAsked += console.pendingBells;
        render(display, viewOf(console));
        console.pendingBells = 0;
        expectShows(display, viewOf(console));
    }
    EXPECT_EQ(display.screen.bells, bellsAsked);
}

INSTANTIATE_TEST_SUITE_P(Colours, RendererProperty, testing::Values(false, true),
                         [](const auto& test) { return test.param ? "truecolour" : "sixteen"; });

class RendererColours : public testing::TestWithParam<bool> {};

// All 16 x 8 colour pairs, with and without blink; each cell differs from its neighbour, so
// every cell needs its own colour change.
TEST_P(RendererColours, EveryAttributeShowsAsItself) {
    console::ScreenCells cells{};
    for (int attribute = 0; attribute < 256; ++attribute)
        cells[static_cast<std::size_t>(attribute)] = ScreenCell{
            static_cast<std::uint8_t>('A' + attribute % 26), static_cast<std::uint8_t>(attribute)};
    Display display(console::screenRows, console::screenColumns, GetParam());
    const ScreenView view{cells, 1, 1, false, CursorShape::original, 0};
    render(display, view);
    expectShows(display, view);

    // Again as differences: every cell's colour against a neighbour that differs in one part.
    console::ScreenCells shifted = cells;
    for (std::size_t index = 0; index < 256; ++index)
        shifted[index].attribute = static_cast<std::uint8_t>(255 - index);
    const ScreenView second{shifted, 1, 1, false, CursorShape::original, 0};
    render(display, second);
    expectShows(display, second);
}

INSTANTIATE_TEST_SUITE_P(Colours, RendererColours, testing::Values(false, true),
                         [](const auto& test) { return test.param ? "truecolour" : "sixteen"; });

TEST(Renderer, SendsNothingWhenNothingChanged) {
    TextConsole console;
    console::clearScreen(console);
    console::putText(console, "Hello");
    Display display(console::screenRows, console::screenColumns, false);
    render(display, viewOf(console));
    render(display, viewOf(console));
    EXPECT_EQ(display.lastBytes, "");

    console::locate(console, 3, 4, 1);
    render(display, viewOf(console));
    render(display, viewOf(console));
    EXPECT_EQ(display.lastBytes, "");
}

// A long update is one synchronized update, so that a terminal (and the screen tests, which
// judge a screen only outside one) never shows it half drawn; a short one is left bare.
TEST(Renderer, LongUpdatesAreBracketedAsSynchronizedUpdates) {
    TextConsole console;
    console::clearScreen(console);
    console::putText(console, "Hello");
    Display display(console::screenRows, console::screenColumns, false);
    render(display, viewOf(console));
    EXPECT_TRUE(display.lastBytes.starts_with(platform::beginSynchronizedUpdate));
    EXPECT_TRUE(display.lastBytes.ends_with(platform::endSynchronizedUpdate));

    console::locate(console, 2, 1);
    console::putText(console, "a short change");
    render(display, viewOf(console));
    EXPECT_LE(display.lastBytes.size(), platform::synchronizedUpdateThreshold);
    EXPECT_EQ(display.lastBytes.find("\x1b[?2026"), std::string::npos) << display.lastBytes;
    expectShows(display, viewOf(console));
}

// The bottom-right cell, glyphs of control codes and the top half of code page 437.
TEST(Renderer, DrawsTheLastCellAndEveryGlyph) {
    console::ScreenCells cells{};
    for (int code = 0; code < 256; ++code)
        cells[console::cellIndex(10, 1) + static_cast<std::size_t>(code)] =
            ScreenCell{static_cast<std::uint8_t>(code), 0x1E};
    cells[console::cellIndex(25, 80)] = ScreenCell{219, 0x4F};
    Display display(console::screenRows, console::screenColumns, false);
    const ScreenView view{cells, 25, 80, true, CursorShape::original, 0};
    render(display, view);
    expectShows(display, view);
    EXPECT_EQ(testing_support::cell(display.screen, 10, 18).character, 17); // the left triangle
}

// A terminal smaller than the screen shows its top-left part, and nothing scrolls.
TEST(Renderer, ClipsToASmallTerminal) {
    TextConsole console;
    console::clearScreen(console);
    for (int row = 1; row <= 25; ++row) {
        console::locate(console, row, 1);
        console::setColour(console, row % 16, row % 8);
        console::putText(console, std::string(row == 25 ? 79 : 80, static_cast<char>('A' + row)));
    }
    console::locate(console, 20, 60, 1);
    Display display(10, 40, false);
    render(display, viewOf(console));
    expectShows(display, viewOf(console)); // compares only what fits; the cursor is clamped
    EXPECT_EQ(testing_support::cursorRow(display.screen), 10);
    EXPECT_EQ(testing_support::cursorColumn(display.screen), 40);

    console::locate(console, 1, 1);
    console::putText(console, "changed");
    render(display, viewOf(console));
    expectShows(display, viewOf(console));
}

TEST(Renderer, CursorShapesAndBells) {
    console::ScreenCells cells{};
    Display display(console::screenRows, console::screenColumns, false);
    struct Case {
        CursorShape shape;
        int libvtermShape;
        bool blinking;
    };
    const Case cases[] = {{CursorShape::underline, 2, false},
                          {CursorShape::block, 1, false},
                          {CursorShape::original, 1, true}};
    for (const Case& c : cases) {
        render(display, ScreenView{cells, 5, 7, true, c.shape, 2});
        EXPECT_EQ(display.screen.cursorShape, c.libvtermShape);
        EXPECT_EQ(display.screen.cursorBlinking, c.blinking);
        EXPECT_TRUE(display.screen.cursorVisible);
    }
    EXPECT_EQ(display.screen.bells, 6);
    render(display, ScreenView{cells, 5, 7, false, CursorShape::original, 0});
    EXPECT_FALSE(display.screen.cursorVisible);
}

// The Linux console knows no DECSCUSR; its own control sizes the cursor.
TEST(Renderer, CursorShapesOnTheLinuxConsole) {
    console::ScreenCells cells{};
    Display display(console::screenRows, console::screenColumns, false);
    display.traits.linuxConsole = true;
    const std::pair<CursorShape, std::string_view> cases[] = {{CursorShape::underline, "\x1b[?2c"},
                                                              {CursorShape::block, "\x1b[?4c"},
                                                              {CursorShape::original, "\x1b[?0c"}};
    for (const auto& [shape, control] : cases) {
        render(display, ScreenView{cells, 5, 7, true, shape, 0});
        EXPECT_NE(display.lastBytes.find(control), std::string::npos) << display.lastBytes;
        EXPECT_EQ(display.lastBytes.find(" q"), std::string::npos) << display.lastBytes;
    }
}

} // namespace
