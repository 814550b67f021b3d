/*
 * Drives the 80-column, 25-row text screen through the free functions of the console namespace and
 * checks the cursor, cells, colours, key line and failure codes they leave in a TextConsole. The
 * console object holds the whole state, and a test or table case builds its own, so the cases do
 * not depend on each other. Rows and columns count from 1. Rows 1 to 24 are the window that
 * scrolls, while row 25 stays in place. After a character in column 80 the column field holds 81,
 * the pending wrap, and the move to the next row waits for more output.
 */
#include "console/text_console.h"
#include "tests/support/console_rows.h"
#include "tests/support/failure_of.h"
#include "tests/support/pc_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::TextConsole;
using testing_support::extendedKey;
using testing_support::failureOf;
using testing_support::rowCodes;

// Counts from 1, like the arguments of locate. It holds raw row and column fields in some tests
// and the reported cursor in others, and the two differ in the pending wrap.
struct Position {
    int row;
    int column;
};

// Gives the reported cursor, not the raw fields. After 80 characters on row 5 the fields hold row
// 5, column 81, while this gives row 6, column 1.
Position cursorOf(const TextConsole& console) {
    return {console::cursorRow(console), console::cursorColumn(console)};
}

TEST(TextConsoleWriting, EightyCharactersThenALineEndAdvanceOneRow) {
    TextConsole console;
    console::clearScreen(console);
    console::locate(console, 5, 1);
    console::putText(console, std::string(80, 'x'));
    EXPECT_EQ(console.column, console::pendingWrapColumn);
    EXPECT_EQ(console::cursorRow(console), 6);
    EXPECT_EQ(console::cursorColumn(console), 1);
    // The line end uses up the pending wrap instead of adding to it: the cursor goes to row 6, not
    // 7, so a full line leaves no empty row below it.
    console::putLine(console, "");
    EXPECT_EQ(console.row, 6);
    EXPECT_EQ(console.column, 1);
    EXPECT_EQ(rowCodes(console, 5), std::string(80, 'x'));
    EXPECT_EQ(rowCodes(console, 6), std::string(80, ' '));
}

// The reported row never points below the window here. From row 24 the next character would scroll
// and land on row 24 again, and from row 25 the wrap leads back into the window.
TEST(TextConsoleWriting, PendingWrapOnTheLastRowsReportsRowTwentyFour) {
    for (const int row : {24, 25}) {
        TextConsole console;
        console::clearScreen(console);
        console::locate(console, row, 1);
        console::putText(console, std::string(80, 'x'));
        EXPECT_EQ(console::cursorRow(console), 24) << "from row " << row;
        EXPECT_EQ(console::cursorColumn(console), 1);
    }
}

TEST(TextConsoleScrolling, TheEightyFirstCharacterOnRowTwentyFourScrollsOnce) {
    TextConsole console;
    console::clearScreen(console);
    console::locate(console, 1, 1);
    console::putText(console, "top");
    console::locate(console, 25, 1);
    console::putText(console, "bottom");
    console::locate(console, 24, 1);
    // 81 characters from column 1: the 80 "a" fill row 24, and only the "b" forces the scroll.
    // That one scroll lifts the "a" row to 23 and puts "b" in column 1 of the fresh row 24, so the
    // column ends at 2.
    console::putText(console, std::string(80, 'a') + "b");
    EXPECT_EQ(rowCodes(console, 23), std::string(80, 'a'));
    EXPECT_EQ(rowCodes(console, 24), "b" + std::string(79, ' '));
    EXPECT_EQ(rowCodes(console, 25).substr(0, 6), "bottom");
    EXPECT_EQ(rowCodes(console, 1).substr(0, 3), "   ") << "row 1 scrolled away";
    EXPECT_EQ(console.row, 24);
    EXPECT_EQ(console.column, 2);
}

TEST(TextConsoleScrolling, ALineEndOnRowTwentyFiveScrollsTheWindowAndKeepsRowTwentyFive) {
    TextConsole console;
    console::clearScreen(console);
    console::locate(console, 2, 1);
    console::putText(console, "second");
    console::locate(console, 25, 1);
    console::putText(console, "status");
    // One scroll moves "second" from row 2 to row 1. A second scroll would push it off the screen,
    // so finding it on row 1 shows that exactly one took place.
    console::putLine(console, "");
    EXPECT_EQ(cursorOf(console).row, 24);
    EXPECT_EQ(cursorOf(console).column, 1);
    EXPECT_EQ(rowCodes(console, 1).substr(0, 6), "second");
    EXPECT_EQ(rowCodes(console, 25).substr(0, 6), "status");
    EXPECT_EQ(rowCodes(console, 24), std::string(80, ' '));
}

TEST(TextConsoleScrolling, ScrolledInRowTakesTheCurrentAttribute) {
    TextConsole console;
    console::clearScreen(console);
    console::setColour(console, 14, 2);
    console::locate(console, 24, 1);
    console::putLine(console, "");
    // Colour 14 on 2 is 2 x 16 + 14 = 0x2E. Only the row that scrolled in has it: row 23 is the
    // former row 24, cleared before the colour was set, and keeps 0x07.
    EXPECT_EQ(console.cells[console::cellIndex(24, 80)].attribute, 0x2E);
    EXPECT_EQ(console.cells[console::cellIndex(23, 80)].attribute, 0x07);
}

TEST(TextConsoleWriting, PutTextStartsANewRowOnlyWhenTheTextDoesNotFit) {
    struct Case {
        int startColumn;
        std::size_t length;
        Position start; // where the first character lands
        int endColumn;  // console column afterwards
    };
    // Text longer than 81 minus the start column moves to a new row first, except from column 1.
    // The end column tells the two ways apart: 12 characters split at column 70 would end in
    // column 2, not 13. From column 2, 256 characters on a new row are three full rows and 16
    // more, so column 17; without the new row it would be 18.
    const Case cases[] = {
        {70, 12, {11, 1}, 13},  // 12 > 81 - 70: a new row first
        {69, 12, {10, 69}, 81}, // fits exactly and ends in the pending wrap
        {1, 300, {10, 1}, 61},  // long texts wrap by themselves from column 1
        {2, 256, {11, 1}, 17},  // 256 bytes or more always start a new row unless at column 1
    };
    for (const Case& c : cases) {
        TextConsole console;
        console::clearScreen(console);
        console::locate(console, 10, c.startColumn);
        console::putText(console, std::string(c.length, 'z'));
        EXPECT_EQ(console::readCell(console, c.start.row, c.start.column), 'z')
            << "column " << c.startColumn << ", length " << c.length;
        // A blank just before the start shows that the "z" found there is the first one. Column 1
        // has no cell before it, and readCell fails for column 0.
        if (c.start.column > 1) {
            EXPECT_EQ(console::readCell(console, c.start.row, c.start.column - 1), ' ');
        }
        EXPECT_EQ(console.column, c.endColumn);
    }
}

TEST(TextConsoleWriting, EmptyTextDoesNothingEvenInThePendingWrap) {
    TextConsole console;
    console::clearScreen(console);
    console::locate(console, 3, 80);
    console::putText(console, "x");
    console::putText(console, "");
    EXPECT_EQ(console.row, 3);
    EXPECT_EQ(console.column, console::pendingWrapColumn);
    // The wrap is still pending after the empty text, so this character takes it and lands at the
    // start of row 4.
    console::putText(console, "y");
    EXPECT_EQ(console::readCell(console, 4, 1), 'y');
}

TEST(TextConsoleWriting, TabTo) {
    struct Case {
        int startColumn;
        int target;
        Position end;
        int blanksWritten;
    };
    // Targets above 80 come round again: 161 counts as 1 and 90 as 10. Targets below 1 count as 1.
    // A target left of the cursor is reached on the next row, so 68 to 22 writes 21 blanks there
    // and none on the rest of row 10.
    const Case cases[] = {
        {68, 22, {11, 22}, 21}, {1, 5, {10, 5}, 4},  {5, 5, {10, 5}, 0},   {1, 0, {10, 1}, 0},
        {1, -3, {10, 1}, 0},    {3, 81, {11, 1}, 0}, {1, 161, {10, 1}, 0}, {10, 90, {10, 10}, 0},
    };
    for (const Case& c : cases) {
        TextConsole console;
        // The screen is cleared with attribute 0 and the colour then set to 7 on 4, which is 0x47.
        // Blanks look the same in both, so the attribute alone tells which cells tabTo wrote.
        console::setColour(console, 0, 0);
        console::clearScreen(console);
        console::setColour(console, 7, 4);
        console::locate(console, 10, c.startColumn);
        console::tabTo(console, c.target);
        EXPECT_EQ(console.row, c.end.row) << "tabTo(" << c.target << ") from " << c.startColumn;
        EXPECT_EQ(console.column, c.end.column)
            << "tabTo(" << c.target << ") from " << c.startColumn;
        int blanks = 0;
        for (const console::ScreenCell& cell : console.cells)
            blanks += cell.attribute == 0x47;
        EXPECT_EQ(blanks, c.blanksWritten);
    }
}

TEST(TextConsoleWriting, TabToFromThePendingWrapStartsTheNextRow) {
    TextConsole console;
    console::clearScreen(console);
    console::locate(console, 10, 80);
    console::putText(console, "x");
    // The cursor counts as being in column 81, which is past 80, so even the last column is
    // reached on the next row.
    console::tabTo(console, 80);
    EXPECT_EQ(console.row, 11);
    EXPECT_EQ(console.column, 80);
}

TEST(TextConsoleWriting, ControlCodesActAndEveryOtherCodeIsAGlyph) {
    TextConsole console;
    console::clearScreen(console);
    console::locate(console, 5, 10);
    // The length is given because the text holds a 0 byte, where a plain C string would end. The
    // cell keeps code 0 itself; only readCell turns it into 32.
    console::putText(console, std::string("\x08\x11\x18\x19\x1a\x1b\x00\xff", 8));
    const int glyphs[] = {8, 17, 24, 25, 26, 27, 0, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(console.cells[console::cellIndex(5, 10 + i)].character, glyphs[i]);
    EXPECT_EQ(console::readCell(console, 5, 16), 32) << "code 0 reads as a blank";

    console::putText(console, "\x07");
    EXPECT_EQ(console.column, 18) << "the bell does not move the cursor";
    EXPECT_EQ(console.pendingBells, 1);
    // Tab stops are 8 columns apart, at 9, 17, 25 and so on, so from column 18 the next one is 25.
    console::putText(console, "\x09");
    EXPECT_EQ(console.column, 25);
    console::putText(console, "\x1e\x1d");
    EXPECT_EQ(console.row, 4);
    EXPECT_EQ(console.column, 24);
    console::putText(console, "\x0b");
    EXPECT_EQ(console.row, 1);
    EXPECT_EQ(console.column, 1);
}

TEST(TextConsoleWriting, CursorCodesMoveOneCellAndStopAtTheEdges) {
    struct Case {
        char code;
        Position from, to;
    };
    // Down stays in the text window and never leaves row 25.
    const Case cases[] = {
        {'\x1f', {23, 5}, {24, 5}}, {'\x1f', {24, 5}, {24, 5}}, {'\x1f', {25, 5}, {25, 5}},
        {'\x1e', {25, 5}, {24, 5}}, {'\x1e', {1, 5}, {1, 5}},   {'\x1c', {3, 79}, {3, 80}},
        {'\x1c', {3, 80}, {3, 80}}, {'\x1d', {3, 2}, {3, 1}},   {'\x1d', {3, 1}, {3, 1}},
    };
    for (const Case& c : cases) {
        TextConsole console;
        console::locate(console, c.from.row, c.from.column);
        console::putText(console, std::string(1, c.code));
        // Asking for the reported cursor also catches a move right from column 80 that enters the
        // pending wrap: it would show as row 4, column 1 instead of staying at 3, 80.
        const Position to = cursorOf(console);
        EXPECT_TRUE(to.row == c.to.row && to.column == c.to.column)
            << "code " << int(c.code) << " from " << c.from.row << "," << c.from.column << " to "
            << to.row << "," << to.column;
    }
}

TEST(TextConsoleColours, AttributeBits) {
    struct Case {
        int foreground;
        int background;
        std::uint8_t attribute;
    };
    // The low four bits are the foreground, the next three the background modulo 8, and the top
    // bit is set by a foreground of 16 or more. So 31 on 7 is 15 + 7 x 16 + 128 = 0xFF, and
    // background 9 gives the same bits as 1.
    const Case cases[] = {
        {7, 0, 0x07}, {15, 0, 0x0F}, {3, 1, 0x13},  {0, 3, 0x30},
        {7, 9, 0x17}, {16, 0, 0x80}, {31, 7, 0xFF}, {0, 0, 0x00},
    };
    for (const Case& c : cases) {
        TextConsole console;
        console::setColour(console, c.foreground, c.background);
        console::putText(console, "a");
        EXPECT_EQ(console.cells[console::cellIndex(1, 1)].attribute, c.attribute)
            << c.foreground << " on " << c.background;
    }
}

TEST(TextConsoleColours, LeftOutArgumentsKeepTheirValues) {
    TextConsole console;
    console::setColour(console, 7, 9);
    console::setColour(console, 14);
    EXPECT_EQ(console.background, 9);
    EXPECT_EQ(console.attribute, 0x1E) << "background 9 shows as blue";
    // Leaving out both colours is accepted because a border is given. With no argument at all the
    // call fails, as the bounds test below shows.
    console::setColour(console, std::nullopt, std::nullopt, 3);
    EXPECT_EQ(console.attribute, 0x1E);
    EXPECT_EQ(console.border, 3);
}

TEST(TextConsoleColours, BlackOnBlackClearsToBlanksThatReadAsBlanks) {
    TextConsole console;
    // Fills cells with code 0, which readCell would report as 32 anyway. The loop below therefore
    // looks at the cells directly, to see that clearing really stored 32.
    console::putText(console, std::string(500, '\0'));
    console::setColour(console, 0, 0, 0);
    console::clearScreen(console);
    for (const console::ScreenCell& cell : console.cells) {
        EXPECT_EQ(cell.character, 32);
        EXPECT_EQ(cell.attribute, 0);
    }
    EXPECT_EQ(console.row, 1);
    EXPECT_EQ(console.column, 1);
}

TEST(TextConsoleKeyLine, ShowsTenNumberedFieldsOnRowTwentyFive) {
    TextConsole console;
    console::clearScreen(console);
    console::locate(console, 7, 9);
    console::toggleKeyLine(console);
    std::string expected;
    // Ten fields of 8 columns fill the row exactly. The padding shrinks with the number: seven
    // blanks after "1", six after "10".
    for (int key = 1; key <= 10; ++key) {
        const std::string number = std::to_string(key);
        expected += number + std::string(8 - number.size(), ' ');
    }
    EXPECT_EQ(rowCodes(console, 25), expected);
    EXPECT_EQ(console.row, 7) << "the cursor stays";
    EXPECT_EQ(console.column, 9);
    console::clearScreen(console);
    EXPECT_EQ(rowCodes(console, 25), expected) << "clearing redraws the key line";
    console::toggleKeyLine(console);
    EXPECT_EQ(rowCodes(console, 25), std::string(80, ' '));
    // The key line is already off here, so hiding it must leave it off rather than toggle it.
    console::hideKeyLine(console);
    EXPECT_FALSE(console.keyLineOn);
}

TEST(TextConsoleBounds, EveryOutOfBoundsArgumentRaisesIllegalFunctionCall) {
    struct Case {
        const char* name;
        void (*call)(TextConsole&);
    };
    const Case cases[] = {
        {"locate(0, 1)", [](TextConsole& c) { console::locate(c, 0, 1); }},
        {"locate(1, 0)", [](TextConsole& c) { console::locate(c, 1, 0); }},
        {"locate(1, 81)", [](TextConsole& c) { console::locate(c, 1, 81); }},
        {"locate(26, 1)", [](TextConsole& c) { console::locate(c, 26, 1); }},
        {"locate(1, 1, 2)", [](TextConsole& c) { console::locate(c, 1, 1, 2); }},
        {"locate(25, 1) with the key line on",
         [](TextConsole& c) {
             // Row 25 is a valid target while the key line is off, so it is the toggle that makes
             // this call fail.
             console::toggleKeyLine(c);
             console::locate(c, 25, 1);
         }},
        {"setColour()", [](TextConsole& c) { console::setColour(c, std::nullopt); }},
        {"setColour(32)", [](TextConsole& c) { console::setColour(c, 32); }},
        {"setColour(-1)", [](TextConsole& c) { console::setColour(c, -1); }},
        {"setColour(7, 16)", [](TextConsole& c) { console::setColour(c, 7, 16); }},
        {"setColour(7, 0, 16)", [](TextConsole& c) { console::setColour(c, 7, 0, 16); }},
        {"readCell(26, 1)", [](TextConsole& c) { console::readCell(c, 26, 1); }},
        {"readCell(1, 0)", [](TextConsole& c) { console::readCell(c, 1, 0); }},
        {"readCell(1, 81)", [](TextConsole& c) { console::readCell(c, 1, 81); }},
        {"readCell(0, 1)", [](TextConsole& c) { console::readCell(c, 0, 1); }},
    };
    for (const Case& c : cases) {
        // A fresh console for each case, since a key line left on by one would change what the
        // next may do.
        TextConsole console;
        EXPECT_EQ(failureOf([&] { c.call(console); }), 5) << c.name;
    }
}

TEST(TextConsoleBounds, TheEdgesAreAccepted) {
    TextConsole console;
    EXPECT_EQ(failureOf([&] {
                  console::locate(console, 25, 80, 0);
                  console::readCell(console, 25, 80);
                  // The order matters: locate on row 25 has to come before the key line is shown.
                  // Reading row 25 stays allowed afterwards.
                  console::toggleKeyLine(console);
                  console::readCell(console, 25, 1);
                  console::setColour(console, 31, 15, 15);
                  console::setColour(console, 0, 0, 0);
              }),
              0);
}

TEST(TextConsoleLocate, OnlyAColumnEndsThePendingWrap) {
    TextConsole console;
    console::locate(console, 4, 80);
    console::putText(console, "x");
    // Changes the row and leaves column 81 as it is, so the wrap now waits on row 6. Naming a
    // column is what ends it.
    console::locate(console, 6, std::nullopt);
    EXPECT_EQ(console.column, console::pendingWrapColumn);
    console::locate(console, std::nullopt, 3);
    EXPECT_EQ(console.row, 6);
    EXPECT_EQ(console.column, 3);
}

TEST(TextConsoleKeys, KeysComeOutOneAtATimeInTheOrderTyped) {
    TextConsole console;
    // pollKey and the waiting call take from the front of this same queue. A key text may be
    // longer than one byte, and an empty text means that no key is left.
    console.keys = {"a", extendedKey(72), "\x1b"};
    EXPECT_EQ(console::pollKey(console), "a");
    EXPECT_EQ(console::drawScreenAndWaitForKey(console), extendedKey(72));
    EXPECT_EQ(console::pollKey(console), "\x1b");
    EXPECT_EQ(console::pollKey(console), "");
}

TEST(TextConsoleKeys, AWaitOnEndedInputReturnsTheEndKey) {
    TextConsole console;
    // With no key queued and the input ended, a wait could never be satisfied, so the key set here
    // is returned in its place.
    console.terminal.inputEnded = true;
    console.keyAtInputEnd = "\x03";
    EXPECT_EQ(console::drawScreenAndWaitForKey(console), "\x03");
}

} // namespace
