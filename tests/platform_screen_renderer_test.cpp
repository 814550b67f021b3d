// The renderer's bytes, replayed in a terminal emulator, must show exactly the cell buffer.

#include "console/text_console.h"
#include "platform/terminal/screen_layout.h"
#include "platform/terminal/screen_renderer.h"
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>

namespace {

using console::ScreenCell;
using console::TextConsole;
using platform::CursorShape;
using platform::RenderedScreen;
using platform::ScreenView;
using testing_support::VtermScreen;

// The forms of terminal the renderer draws for.
struct Kind {
    bool truecolour;
    bool erasesWithBackground;
};

const Kind kinds[] = {{false, false}, {true, false}, {false, true}, {true, true}};

std::string nameOf(const Kind& kind) {
    return std::string(kind.truecolour ? "truecolour" : "sixteen") +
           (kind.erasesWithBackground ? "_bce" : "");
}

std::string parameterName(const testing::TestParamInfo<Kind>& info) {
    return nameOf(info.param);
}

// A terminal as openTerminal leaves it: autowrap off, cursor hidden.
struct Display {
    VtermScreen screen;
    platform::TerminalTraits traits;
    RenderedScreen shown;
    std::string lastBytes;

    Display(int rows, int columns, Kind kind) : screen(rows, columns) {
        testing_support::feed(screen, "\x1b[?7l\x1b[?25l");
        traits.rows = rows;
        traits.columns = columns;
        traits.truecolour = kind.truecolour;
        traits.erasesWithBackground = kind.erasesWithBackground;
        shown.cursorVisible = false;
    }
};

// Whether every erase in bytes is made in the terminal's default colours. The emulator
// erases in the pen's background, as "bce" terminals do; one without bce would show the
// cells it erases in its default colours, so a renderer for it may erase only with those set.
bool erasesOnlyInDefaultColours(std::string_view bytes) {
    bool defaultColours = false; // what an earlier update left is not known here
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E))
            ++end;
        if (end == bytes.size()) break;
        const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
        const char final = bytes[end];
        if (final == 'm') defaultColours = parameters.empty() || parameters == "0";
        if ((final == 'J' || final == 'K' || final == 'X') && !defaultColours) return false;
    }
    return true;
}

void render(Display& display, const ScreenView& view) {
    display.lastBytes.clear();
    platform::renderDifferences(display.shown, display.traits, view, display.lastBytes);
    testing_support::feed(display.screen, display.lastBytes);
    if (!display.traits.erasesWithBackground) {
        EXPECT_TRUE(erasesOnlyInDefaultColours(display.lastBytes)) << display.lastBytes;
    }
}

// Every visible cell as a user sees it, the cursor and its visibility must match the view;
// on a terminal of 24 rows the buffer's rows below leftOutRow one higher (0: none left out).
// Under a visible cursor the foreground counts too: many terminals draw the cursor in it.
void expectShows(const Display& display, const ScreenView& view, int leftOutRow = 0) {
    const VtermScreen& screen = display.screen;
    const platform::ScreenLayout layout{false, leftOutRow};
    const int cursorRow = std::min(platform::terminalRowOf(layout, view.cursorRow), screen.rows);
    const int cursorColumn = std::min(view.cursorColumn, screen.columns);
    int wrong = 0;
    for (int row = 1; row <= screen.rows && row <= console::screenRows; ++row) {
        for (int column = 1; column <= screen.columns && column <= console::screenColumns;
             ++column) {
            const ScreenCell& want =
                view.cells[console::cellIndex(platform::bufferRowOf(layout, row), column)];
            const testing_support::ShownCell got = testing_support::cell(screen, row, column);
            const bool underCursor =
                view.cursorVisible && row == cursorRow && column == cursorColumn;
            if (!testing_support::showsAs(got, want.character, want.attribute) ||
                (underCursor && testing_support::attributeOf(got) != want.attribute)) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "cell " << row << "," << column << ": code "
                                  << int{got.character} << " attribute "
                                  << testing_support::attributeOf(got) << ", want code "
                                  << int{want.character} << " attribute " << int{want.attribute}
                                  << (underCursor ? " (cursor)" : "");
            }
        }
    }
    EXPECT_EQ(screen.cursorVisible, view.cursorVisible);
    if (view.cursorVisible) {
        EXPECT_EQ(testing_support::cursorRow(screen), cursorRow);
        EXPECT_EQ(testing_support::cursorColumn(screen), cursorColumn);
    }
    if (wrong > 0 || testing::Test::HasFailure()) ADD_FAILURE() << testing_support::dump(screen);
}

class RendererProperty : public testing::TestWithParam<Kind> {};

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
        render(display, console::screenViewOf(console));
        console.pendingBells = 0;
        expectShows(display, console::screenViewOf(console));
    }
    EXPECT_EQ(display.screen.bells, bellsAsked);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RendererProperty, testing::ValuesIn(kinds), parameterName);

class RendererColours : public testing::TestWithParam<Kind> {};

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

INSTANTIATE_TEST_SUITE_P(Kinds, RendererColours, testing::ValuesIn(kinds), parameterName);

TEST(Renderer, SendsNothingWhenNothingChanged) {
    TextConsole console;
    console::clearScreen(console);
    console::putText(console, "Hello");
    Display display(console::screenRows, console::screenColumns, Kind{false, false});
    render(display, console::screenViewOf(console));
    render(display, console::screenViewOf(console));
    EXPECT_EQ(display.lastBytes, "");

    console::locate(console, 3, 4, 1);
    render(display, console::screenViewOf(console));
    render(display, console::screenViewOf(console));
    EXPECT_EQ(display.lastBytes, "");
}

// A long update is one synchronized update, so that a terminal (and the screen tests, which
// judge a screen only outside one) never shows it half drawn; a short one is left bare.
TEST(Renderer, LongUpdatesAreBracketedAsSynchronizedUpdates) {
    TextConsole console;
    console::clearScreen(console);
    console::putText(console, "Hello");
    Display display(console::screenRows, console::screenColumns, Kind{false, false});
    render(display, console::screenViewOf(console));
    EXPECT_TRUE(display.lastBytes.starts_with(platform::beginSynchronizedUpdate));
    EXPECT_TRUE(display.lastBytes.ends_with(platform::endSynchronizedUpdate));

    console::locate(console, 2, 1);
    console::putText(console, "a short change");
    render(display, console::screenViewOf(console));
    EXPECT_LE(display.lastBytes.size(), platform::synchronizedUpdateThreshold);
    EXPECT_EQ(display.lastBytes.find("\x1b[?2026"), std::string::npos) << display.lastBytes;
    expectShows(display, console::screenViewOf(console));
}

// The bottom-right cell, glyphs of control codes and the top half of code page 437.
TEST(Renderer, DrawsTheLastCellAndEveryGlyph) {
    console::ScreenCells cells{};
    for (int code = 0; code < 256; ++code)
        cells[console::cellIndex(10, 1) + static_cast<std::size_t>(code)] =
            ScreenCell{static_cast<std::uint8_t>(code), 0x1E};
    cells[console::cellIndex(25, 80)] = ScreenCell{219, 0x4F};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(nameOf(kind));
        Display display(console::screenRows, console::screenColumns, kind);
        const ScreenView view{cells, 25, 80, true, CursorShape::original, 0};
        render(display, view);
        expectShows(display, view);
        EXPECT_EQ(testing_support::cell(display.screen, 10, 18).character, 17); // left triangle
    }
}

// Text on every row of the screen but the empty ones given.
void fillRowsBut(TextConsole& console, std::initializer_list<int> emptyRows) {
    console::clearScreen(console);
    for (int row = 1; row <= 25; ++row) {
        console::locate(console, row, 1);
        const bool empty = std::find(emptyRows.begin(), emptyRows.end(), row) != emptyRows.end();
        // An empty row may have any background, so long as it is one.
        console::setColour(console, row % 16, empty ? 1 : row % 8);
        console::putText(console, std::string(80, empty ? ' ' : static_cast<char>('A' + row)));
    }
}

// On 24 rows one empty row is left out: row 25 where it is empty, else the lowest empty row
// above it (the loader's row 24, vorn's second notice row), never the row of a visible
// cursor, and the top row where none is empty. Later updates keep to the layout of their
// own buffer, and send the rows that moved.
TEST(Renderer, TwentyFourRowsShowEveryRowButAnEmptyOne) {
    struct Case {
        std::initializer_list<int> emptyRows;
        int cursorRow; // 0: hidden
        int leftOut;
    };
    const Case cases[] = {{{24}, 0, 24},       {{25}, 24, 25},   {{24, 25}, 0, 25},
                          {{23}, 25, 23},      {{24}, 24, 1},    {{7, 23}, 23, 7},
                          {{}, 0, 1},          {{}, 1, 25}};
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(nameOf(kind) + " left out " + std::to_string(c.leftOut));
            TextConsole console;
            fillRowsBut(console, c.emptyRows);
            console::locate(console, std::max(c.cursorRow, 1), 30, c.cursorRow > 0 ? 1 : 0);
            Display display(24, 80, kind);
            render(display, console::screenViewOf(console));
            EXPECT_EQ(display.shown.layout.leftOutRow, c.leftOut);
            expectShows(display, console::screenViewOf(console), c.leftOut);

            console::locate(console, 25, 1);
            console::putText(console, "bottom");
            render(display, console::screenViewOf(console));
            expectShows(display, console::screenViewOf(console), display.shown.layout.leftOutRow);
        }
    }
}

// Below 80 x 24 the terminal shows one line with the size needed, and nothing of the
// buffer, whatever it does meanwhile; the cursor is hidden.
TEST(Renderer, ATerminalTooSmallShowsTheSizeNeeded) {
    const std::pair<int, int> sizes[] = {{23, 80}, {25, 79}, {10, 40}, {1, 20}};
    for (const Kind& kind : kinds) {
        for (const auto& [rows, columns] : sizes) {
            SCOPED_TRACE(nameOf(kind) + " " + std::to_string(rows) + " x " +
                         std::to_string(columns));
            TextConsole console;
            fillRowsBut(console, {});
            console::locate(console, 5, 5, 1);
            Display display(rows, columns, kind);
            render(display, console::screenViewOf(console));
            const std::string notice = "80 x 24 needed; the terminal is " +
                                       std::to_string(columns) + " x " + std::to_string(rows);
            EXPECT_EQ(testing_support::rowText(display.screen, 1),
                      (notice + std::string(80, ' ')).substr(0, static_cast<std::size_t>(columns)));
            for (int row = 2; row <= rows; ++row)
                EXPECT_EQ(testing_support::rowText(display.screen, row),
                          std::string(static_cast<std::size_t>(columns), ' '));
            EXPECT_FALSE(display.screen.cursorVisible);

            console::locate(console, 1, 1);
            console::putText(console, "changed");
            render(display, console::screenViewOf(console));
            EXPECT_EQ(display.lastBytes, "") << "nothing of the buffer shows";
        }
    }
}

// Blanks of one background look alike whatever their code, foreground or blink.
TEST(Renderer, BlanksThatLookAlikeAreNotSentAgain) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(nameOf(kind));
        console::ScreenCells cells{};
        cells.fill(ScreenCell{' ', 0x07});
        Display display(console::screenRows, console::screenColumns, kind);
        render(display, ScreenView{cells, 1, 1, false, CursorShape::original, 0});
        for (std::size_t index = 0; index < cells.size(); ++index)
            cells[index] = index % 3 == 0   ? ScreenCell{0, 0x00}
                           : index % 3 == 1 ? ScreenCell{255, 0x0F}
                                            : ScreenCell{' ', 0x8C};
        const ScreenView view{cells, 1, 1, false, CursorShape::original, 0};
        render(display, view);
        EXPECT_EQ(display.lastBytes, "");
        expectShows(display, view);
    }
}

// On a terminal that erases in the background set, a full redraw erases in the background
// of most blanks and sends only the other cells; where the terminal is wider than the
// screen, it erases the runs of blanks on each row instead.
TEST(Renderer, AFullRedrawSendsNoBlankAnEraseShows) {
    struct Case {
        int rows;
        int columns;
        std::size_t bytesBelow;
    };
    const Case cases[] = {{25, 80, 80}, {30, 80, 100}, {25, 100, 400}};
    console::ScreenCells cells{};
    cells.fill(ScreenCell{' ', 0x17});
    cells[console::cellIndex(12, 40)] = ScreenCell{'A', 0x1E};
    cells[console::cellIndex(13, 40)] = ScreenCell{' ', 0x47};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        Display display(c.rows, c.columns, Kind{false, true});
        const ScreenView view{cells, 1, 1, false, CursorShape::original, 0};
        render(display, view);
        expectShows(display, view);
        EXPECT_EQ(std::count(display.lastBytes.begin(), display.lastBytes.end(), ' '), 1)
            << display.lastBytes;
        EXPECT_LT(display.lastBytes.size(), c.bytesBelow) << display.lastBytes;
    }
}

// Many terminals draw the cursor in the foreground of its cell, as the PC does: there a
// blank is sent in its own colours, also where an erase or another blank already shows it.
TEST(Renderer, TheCellUnderTheCursorHasItsOwnForeground) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(nameOf(kind));
        console::ScreenCells cells{};
        cells.fill(ScreenCell{' ', 0x07});
        cells[console::cellIndex(5, 10)] = ScreenCell{0, 0x0E};
        cells[console::cellIndex(5, 11)] = ScreenCell{' ', 0x8C};
        cells[console::cellIndex(6, 1)] = ScreenCell{255, 0x01};
        Display display(console::screenRows, console::screenColumns, kind);
        for (const auto& [row, column] : {std::pair{5, 10}, {5, 11}, {6, 1}, {5, 10}}) {
            const ScreenView view{cells, row, column, true, CursorShape::original, 0};
            render(display, view);
            expectShows(display, view);
        }
    }
}

// Runs of blanks are erased where that is shorter: to the end of a row, or a run inside
// one. Cells beyond the top-left 80 x 25 keep the terminal's default colours.
TEST(Renderer, ErasesShowTheBufferAndNothingBeyondIt) {
    struct Case {
        int rows;
        int columns;
        std::string_view control; // the erase the change of row 3 takes
    };
    const Case cases[] = {
        {25, 80, "\x1b[K"}, {30, 80, "\x1b[K"}, {25, 100, "\x1b[35X"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        TextConsole console;
        console::setColour(console, 14, 1);
        console::clearScreen(console);
        for (int row = 1; row <= 25; ++row) {
            console::locate(console, row, 1);
            console::putText(console, std::string(row == 25 ? 79 : 80, 'x'));
        }
        Display display(c.rows, c.columns, Kind{false, true});
        const auto expectShowsAlone = [&] {
            expectShows(display, console::screenViewOf(console));
            for (int row = 1; row <= c.rows; ++row)
                for (int column = 1; column <= c.columns; ++column)
                    if (row > console::screenRows || column > console::screenColumns) {
                        ASSERT_EQ(testing_support::cell(display.screen, row, column).background, -1)
                            << row << "," << column << "\n"
                            << testing_support::dump(display.screen);
                    }
        };
        render(display, console::screenViewOf(console));
        expectShowsAlone();

        console::locate(console, 3, 46);
        console::setColour(console, 7, 4);
        console::putText(console, std::string(35, ' '));
        console::locate(console, 4, 20);
        console::putText(console, std::string(20, ' '));
        render(display, console::screenViewOf(console));
        expectShowsAlone();
        EXPECT_NE(display.lastBytes.find(c.control), std::string::npos) << display.lastBytes;
        EXPECT_NE(display.lastBytes.find("\x1b[20X"), std::string::npos) << display.lastBytes;

        display.shown.known = false; // a full redraw
        render(display, console::screenViewOf(console));
        expectShowsAlone();
    }
}

TEST(Renderer, CursorShapesAndBells) {
    console::ScreenCells cells{};
    Display display(console::screenRows, console::screenColumns, Kind{false, false});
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
    Display display(console::screenRows, console::screenColumns, Kind{false, false});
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

namespace {

// On the Linux console a glyph that its font's Unicode map lacks would show as a replacement
// mark: such codes go as the ASCII character most like them, and the rest as they are.
TEST(Renderer, GlyphsTheFontLacksGoAsAsciiStandIns) {
    std::vector<char32_t> font;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        font.push_back(c);
    font.insert(font.end(), {0x2500, 0x2502, 0x250C, 0x00FC}); // ─ │ ┌ ü
    const platform::MissingGlyphs missing = platform::glyphsMissingFrom(font);
    for (const int code : {1, 24, 25, 26, 27, 127, 186, 205, 219, 225})
        EXPECT_TRUE(missing[static_cast<std::size_t>(code)]) << code;
    for (const int code : {0, 32, 65, 126, 196, 179, 218, 129, 255})
        EXPECT_FALSE(missing[static_cast<std::size_t>(code)]) << code;

    console::ScreenCells cells{};
    const std::string codes = "\x18\x19\x1a\x1b\xcd\xba\xc9\xdb\x81\xc4\xb3\x01\x7f\xe1";
    for (std::size_t i = 0; i < codes.size(); ++i)
        cells[i] = ScreenCell{static_cast<std::uint8_t>(codes[i]), 0x07};
    Display display(console::screenRows, console::screenColumns, Kind{false, true});
    display.traits.linuxConsole = true;
    display.traits.missingGlyphs = missing;
    render(display, ScreenView{cells, 2, 1, false, CursorShape::original, 0});
    EXPECT_EQ(testing_support::rowText(display.screen, 1).substr(0, 19),
              "^v><=|+#\xc3\xbc\xe2\x94\x80\xe2\x94\x82o^B");
}

} // namespace
