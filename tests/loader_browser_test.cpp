// The browser screen and its keys as a user sees them: the loader in a pseudo-terminal, its
// output replayed into a terminal emulator. A refused move is heard as one bell.

#include "console/program_end.h"
#include "console/text_console.h"
#include "loader/browser_keys.h"
#include "loader/browser_screen.h"
#include "tests/support/browser_session.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::string up = "\x1b[A";
const std::string down = "\x1b[B";
const std::string right = "\x1b[C";
const std::string left = "\x1b[D";

// A loader on its browser screen over the given module files.
struct BrowserRun {
    ScratchDirectory folder;
    std::vector<std::string> names;
    std::unique_ptr<PtySession> session;

    explicit BrowserRun(std::vector<std::string> modules) : names(std::move(modules)) {
        makeModules(folder.path / "mods", names);
        writeLoaderSettings(folder.path, (folder.path / "mods").string() + "/",
                            (folder.path / "player").string() + "/");
        session = std::make_unique<PtySession>(loaderIn(folder.path));
    }

    const VtermScreen& screen() const { return session->screen; }

    // Sends keys and waits until the screen shows what they lead to.
    void press(std::string_view keys, const std::function<bool(const VtermScreen&)>& done,
               std::string_view what) {
        sendBytes(*session, keys);
        ASSERT_TRUE(pumpUntil(*session, done)) << what << "\n" << dump(screen());
    }

    // A move that ends with the highlight alone at (row, column), with `bells` rung so far.
    void move(std::string_view keys, int row, int column, int bells) {
        press(
            keys,
            [&](const VtermScreen& s) {
                return s.bells == bells && onlyHighlightAt(s, row, column);
            },
            "highlight at " + std::to_string(row) + "," + std::to_string(column) + " after " +
                std::to_string(bells) + " bells");
        EXPECT_EQ(screen().bells, bells);
    }

    int pressEscAndWait() {
        sendBytes(*session, "\x1b");
        return waitForExit(*session);
    }
};

struct Segment {
    std::string text;
    int attribute;
};

// One row, cell by cell: the segments from column 1, then cells never written since the
// screen was cleared black on black.
void expectRow(const VtermScreen& screen, int row, const std::vector<Segment>& segments) {
    int column = 1;
    for (const Segment& segment : segments)
        for (const char c : segment.text) {
            const ShownCell shown = cell(screen, row, column);
            EXPECT_EQ(shown.character, static_cast<std::uint8_t>(c))
                << "row " << row << " column " << column;
            EXPECT_EQ(attributeOf(shown), segment.attribute)
                << "row " << row << " column " << column;
            ++column;
        }
    for (; column <= 80; ++column) {
        EXPECT_EQ(cell(screen, row, column).character, ' ')
            << "row " << row << " column " << column;
        EXPECT_EQ(attributeOf(cell(screen, row, column)), 0x00)
            << "row " << row << " column " << column;
    }
}

std::string entry(const std::string& name) {
    const std::size_t dot = name.find('.');
    std::string text = name.substr(0, dot);
    text.resize(8, ' ');
    return text + name.substr(dot);
}

std::string entryRow(const std::vector<std::string>& names, std::size_t first) {
    std::string row;
    for (std::size_t i = first; i < names.size() && i < first + 4; ++i)
        row += entry(names[i]) + "      ";
    return row;
}

// The three help lines, starting on row `first`.
void expectHelpText(const VtermScreen& screen, int first) {
    const std::string enterSymbol{'\x11', '\xc4', '\xd9'};
    const std::string arrows{'\x18', ' ', '\x19', ' ', '\x1a', ' ', '\x1b'};
    expectRow(screen, first,
              {{"    ", 0x07},
               {"  Press ", 0x02},
               {"Enter " + enterSymbol, 0x57},
               {" to play ", 0x02},
               {"highlighted", 0x20},
               {"-file, or use ", 0x02},
               {arrows, 0x17}, // background 9 reaches the cell as 1, blue
               {" keys", 0x02}});
    expectRow(screen, first + 1,
              {{std::string(21, ' ') + "to move to a different file name.", 0x02}});
    expectRow(
        screen, first + 2,
        {{std::string(24, ' ') + "Press ", 0x02}, {"Esc", 0x30}, {" to exit Vorn Loader.", 0x02}});
}

// Every row's characters and colours, to see that nothing changed.
std::string snapshot(const VtermScreen& screen) {
    std::string all;
    for (int row = 1; row <= 25; ++row) {
        all += rowCodes(screen, row);
        for (int column = 1; column <= 80; ++column)
            all += std::to_string(attributeOf(cell(screen, row, column))) + ",";
        all += "\n";
    }
    return all;
}

TEST(BrowserScreen, TenEntriesShowTheListingThenTheHelpTextWithItsColours) {
    BrowserRun run(numberedModules(10));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    const VtermScreen& screen = run.screen();

    EXPECT_TRUE(rowCodes(screen, 1).starts_with("C:\\")) << dump(screen);
    EXPECT_EQ(attributeOf(cell(screen, 1, 1)), 0x07);
    expectRow(screen, 2, {{entry("M01.MOD"), 0x30}, {entryRow(run.names, 0).substr(12), 0x07}});
    expectRow(screen, 3, {{entryRow(run.names, 4), 0x07}});
    expectRow(screen, 4, {{entryRow(run.names, 8), 0x07}});
    EXPECT_TRUE(rowCodes(screen, 5).find(" Bytes free") != std::string::npos) << dump(screen);
    expectRow(screen, 6, {});
    expectHelpText(screen, 7);
    expectRow(screen, 10, {});
    EXPECT_TRUE(onlyHighlightAt(screen, 2, 1));
    EXPECT_FALSE(screen.cursorVisible);
    EXPECT_EQ(screen.bells, 0);
}

TEST(BrowserScreen, EightEntriesGiveTheSameRowsWithAnEmptyRowBeforeTheFreeSpace) {
    BrowserRun run(numberedModules(8));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    const VtermScreen& screen = run.screen();
    expectRow(screen, 3, {{entryRow(run.names, 4), 0x07}});
    expectRow(screen, 4, {});
    EXPECT_TRUE(rowCodes(screen, 5).find(" Bytes free") != std::string::npos) << dump(screen);
    expectRow(screen, 6, {});
    expectHelpText(screen, 7);

    // Down from row 3 reaches the empty row 4 and steps straight back, without a tone: the
    // only trace is the 12 blanks rewritten there in the listing's colours.
    run.move(right, 2, 19, 0);
    run.move(down, 3, 19, 0);
    run.press(
        down, [](const VtermScreen& s) { return attributeOf(cell(s, 4, 19)) == 0x07; },
        "the step onto row 4");
    for (int column = 19; column < 31; ++column)
        EXPECT_EQ(attributeOf(cell(screen, 4, column)), 0x07) << column;
    EXPECT_EQ(attributeOf(cell(screen, 4, 31)), 0x00);
    run.move(down + down + up + up, 2, 19, 1); // the third up is refused: the first bell
    EXPECT_EQ(run.pressEscAndWait(), 0);
    EXPECT_EQ(cursorRow(screen), 10) << "savedRow";
    EXPECT_EQ(cursorColumn(screen), 1);
}

TEST(BrowserKeys, EveryMoveOfTheTenEntryExample) {
    BrowserRun run(numberedModules(10));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    const VtermScreen& screen = run.screen();
    std::vector<std::string> listing;
    for (int row = 2; row <= 4; ++row)
        listing.push_back(rowCodes(screen, row));

    run.move(left + right, 2, 19, 0); // left at column 1: silent, nothing moves
    run.move(left + up, 2, 1, 1);     // up on the first row: playTone(600, 5)
    run.move(right, 2, 19, 1);
    run.move(right, 2, 37, 1);
    run.move(right, 2, 55, 1);
    run.move(right, 2, 55, 2); // right at column 55: playTone(500, 5)
    run.move(down, 3, 55, 2);
    run.move(left, 3, 37, 2);

    // Down from (3, 37) onto the empty (4, 37) and back.
    EXPECT_EQ(attributeOf(cell(screen, 4, 37)), 0x00);
    run.press(
        down, [](const VtermScreen& s) { return attributeOf(cell(s, 4, 48)) == 0x07; },
        "the step onto (4, 37)");
    EXPECT_TRUE(onlyHighlightAt(screen, 3, 37)) << dump(screen);
    EXPECT_EQ(screen.bells, 2);

    run.move(left, 3, 19, 2);
    run.move(down, 4, 19, 2);
    // Right from (4, 19) onto the empty (4, 37) and back; then down on row 4 is refused with
    // playTone(300, 4).
    run.move(right + down, 4, 19, 3);
    run.move(left, 4, 1, 3);
    run.move(up, 3, 1, 3);
    run.move(up, 2, 1, 3);
    run.move(up, 2, 1, 4);

    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(rowCodes(screen, row).substr(0, 72), listing[row - 2].substr(0, 72))
            << "the names stay as listed, row " << row;
    pumpFor(*run.session, std::chrono::milliseconds(50));
    EXPECT_EQ(screen.bells, 4);
}

TEST(BrowserKeys, LettersFunctionKeysAndHomeDoNothing) {
    BrowserRun run(numberedModules(10));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    const std::string before = snapshot(run.screen());
    // K, M, P and H carry the arrows' scan codes as ordinary keys; then F1, Home, End, Page
    // Up, Delete, a Tab, a digit and Ctrl+C. Up then shows that all of them were handled.
    run.move("KMPHkmph\x1bOP\x1b[H\x1b[F\x1b[5~\x1b[3~\t7\x03" + up, 2, 1, 1);
    EXPECT_EQ(snapshot(run.screen()), before);
    EXPECT_FALSE(run.session->exited);
}

// The title's key wait takes any key, Esc and the arrows included, and leaves the keys typed
// after it to the browser.
TEST(BrowserKeys, KeysTypedAtTheTitleAfterItsKeyReachTheBrowser) {
    for (const std::string& titleKey : {std::string("\x1b"), down}) {
        BrowserRun run(numberedModules(10));
        ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
            return screenContains(s, "<KEY>");
        })) << dump(run.screen());
        sendBytes(*run.session, titleKey);
        // A lone Esc is one only once no more bytes follow it: the arrows wait for the browser.
        if (titleKey == "\x1b") {
            ASSERT_TRUE(pumpUntil(*run.session, showsHelpText));
        }
        run.move(right + down, 3, 19, 0);
        EXPECT_FALSE(run.session->exited) << "Esc at the title does not end the loader";
        EXPECT_EQ(run.pressEscAndWait(), 0);
    }
}

TEST(BrowserKeys, EscEndsWithCodeZeroAndClearsNothing) {
    BrowserRun run(numberedModules(10));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    run.move(right + down, 3, 19, 0);
    const std::string before = snapshot(run.screen());
    EXPECT_EQ(run.pressEscAndWait(), 0);
    const VtermScreen& screen = run.screen();
    EXPECT_EQ(snapshot(screen), before) << dump(screen);
    EXPECT_EQ(cursorRow(screen), 10) << "savedRow, the row below the help text";
    EXPECT_EQ(cursorColumn(screen), 1);
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_TRUE(sameMode(run.session->startMode, terminalMode(*run.session)));
}

TEST(BrowserScreen, SixtySevenEntriesFillTheScreenWithoutScrolling) {
    BrowserRun run(numberedModules(67));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    const VtermScreen& screen = run.screen();
    EXPECT_TRUE(rowCodes(screen, 1).starts_with("C:\\")) << dump(screen);
    expectRow(screen, 18, {{entryRow(run.names, 64), 0x07}});
    expectRow(screen, 20, {});
    expectHelpText(screen, 21);
    EXPECT_TRUE(onlyHighlightAt(screen, 2, 1));
    run.move(down, 3, 1, 0);
    EXPECT_EQ(run.pressEscAndWait(), 0);
    EXPECT_EQ(cursorRow(screen), 24);
    EXPECT_EQ(cursorColumn(screen), 1);
}

TEST(BrowserScreen, SixtyEightEntriesScrollOnceAndTheBrowserKeepsItsRecordedRows) {
    BrowserRun run(numberedModules(68));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    const VtermScreen& screen = run.screen();
    // The help text's last line end scrolled the header away; the first highlight, drawn on
    // row 2, now stands on row 1.
    expectRow(screen, 1, {{entry("M01.MOD"), 0x30}, {entryRow(run.names, 0).substr(12), 0x07}});
    expectRow(screen, 2, {{entryRow(run.names, 4), 0x07}});
    expectRow(screen, 18, {});
    EXPECT_TRUE(rowCodes(screen, 19).find(" Bytes free") != std::string::npos) << dump(screen);
    expectRow(screen, 20, {});
    expectHelpText(screen, 21);
    expectRow(screen, 24, {{std::string(80, ' '), 0x02}}); // scrolled in, in the help colours

    // A move works on the recorded row 2: M01's name goes back there in the listing's
    // colours, over M05, and what row 2 shows at column 19 is highlighted.
    sendBytes(*run.session, right);
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
        return highlightedAt(s, 2, 19);
    })) << dump(screen);
    EXPECT_EQ(entryAt(screen, 2, 1), entry("M01.MOD"));
    EXPECT_EQ(attributeOf(cell(screen, 2, 1)), 0x07);
    EXPECT_EQ(entryAt(screen, 2, 19), entry("M06.MOD"));
    EXPECT_TRUE(highlightedAt(screen, 1, 1)) << "nothing removes the scrolled highlight";
    EXPECT_EQ(run.pressEscAndWait(), 0);
    EXPECT_EQ(cursorRow(screen), 24);
    EXPECT_EQ(cursorColumn(screen), 1);
}

// The record the key loop works on, on a detached console.
struct DetachedCase {
    int entries;
    float firstRow;
    float colStep;
    float savedRow;
};

TEST(BrowserState, LayoutSavedRowAndNameBufferAfterTheScreenIsDrawn) {
    for (const DetachedCase& c :
         {DetachedCase{8, 2, 18, 10}, DetachedCase{10, 2, 18, 10}, DetachedCase{67, 2, 18, 24},
          DetachedCase{68, 2, 18, 24}, DetachedCase{84, 1, 13, 24}}) {
        ScratchDirectory folder;
        makeModules(folder.path, numberedModules(c.entries));
        console::TextConsole console;
        loader::ColourTable colours{};
        for (int i = 1; i <= 20; ++i)
            colours[static_cast<std::size_t>(i)] = static_cast<float>(i);
        loader::BrowserState state;
        loader::drawBrowserScreen(console, state, folder.path.string() + "/", colours, colours);
        EXPECT_EQ(state.firstRow, c.firstRow) << c.entries;
        EXPECT_EQ(state.colStep, c.colStep) << c.entries;
        EXPECT_EQ(state.highlightRow, c.firstRow) << c.entries;
        EXPECT_EQ(state.highlightCol, 1) << c.entries;
        EXPECT_EQ(state.savedRow, c.savedRow) << c.entries;
        EXPECT_EQ(state.savedCol, 1) << c.entries;
        EXPECT_EQ(state.nameBuffer, "M01     .MOD") << c.entries;

        // Esc: light grey on black (the help text left green), the end with exit code 0.
        EXPECT_EQ(console.foreground, 2);
        console.keys.push_back("\x1b");
        try {
            loader::browserKeyLoop(console, state, folder.path.string() + "/", "", colours);
            ADD_FAILURE() << "Esc returned";
        } catch (const console::ProgramEnd& end) {
            EXPECT_EQ(end.kind, console::EndKind::normal);
            EXPECT_EQ(end.exitCode, 0);
        }
        EXPECT_EQ(console.foreground, 7);
        EXPECT_EQ(console.background, 0);
    }
}

} // namespace
