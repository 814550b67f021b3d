// The browser screen and its keys as a user sees them: the loader in a pseudo-terminal, its
// output replayed into a terminal emulator. A refused move is heard as one bell.

#include "console/program_end.h"
#include "console/text_console.h"
#include "loader/browser_keys.h"
#include "loader/browser_screen.h"
#include "tests/support/browser_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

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

// One row, cell by cell as a user sees it: the segments from column 1, then cells never
// written since the screen was cleared black on black.
void expectRow(const VtermScreen& screen, int row, const std::vector<Segment>& segments) {
    const auto expectCell = [&](int column, char c, int attribute) {
        const ShownCell shown = cell(screen, row, column);
        EXPECT_TRUE(showsAs(shown, static_cast<std::uint8_t>(c), attribute))
            << "row " << row << " column " << column << ": code " << int{shown.character}
            << " attribute " << attributeOf(shown) << ", want " << int{c} << " in " << attribute;
    };
    int column = 1;
    for (const Segment& segment : segments)
        for (const char c : segment.text)
            expectCell(column++, c, segment.attribute);
    for (; column <= 80; ++column)
        expectCell(column, ' ', 0x00);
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

// One row's characters and colours as a user sees them.
std::string snapshotRow(const VtermScreen& screen, int row) {
    std::string all = rowCodes(screen, row);
    for (int column = 1; column <= 80; ++column)
        all += std::to_string(visibleAttributeOf(cell(screen, row, column))) + ",";
    return all + "\n";
}

// Every row, to see that nothing changed.
std::string snapshot(const VtermScreen& screen) {
    std::string all;
    for (int row = 1; row <= 25; ++row)
        all += snapshotRow(screen, row);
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

    // Down from row 3 reaches the empty row 4 and steps straight back, without a tone and
    // without a trace a user could see: the 12 blanks it rewrites there in the listing's
    // colours look as the blanks of the clear did. The move left shows that the step is done.
    run.move(right, 2, 19, 0);
    run.move(down, 3, 19, 0);
    const std::string rowFour = snapshotRow(screen, 4);
    run.move(down + left, 3, 1, 0);
    EXPECT_EQ(snapshotRow(screen, 4), rowFour);
    expectRow(screen, 4, {});
    run.move(right + down + down + up + up, 2, 19, 1); // the third up is refused: a bell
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

    // Down from (3, 37) onto the empty (4, 37) and back, without a tone and without a trace a
    // user could see; the move left shows that the step is done.
    const std::string rowFour = snapshotRow(screen, 4);
    run.move(down + left, 3, 19, 2);
    EXPECT_EQ(snapshotRow(screen, 4), rowFour);

    run.move(down, 4, 19, 2);
    // Right from (4, 19) onto the empty (4, 37) and back; then down on row 4 is refused with
    // playTone(300, 4).
    run.move(right + down, 4, 19, 3);
    run.move(left, 4, 1, 3);
    run.move(up, 3, 1, 3);
    run.move(up, 2, 1, 3);
    run.move(up, 2, 1, 4);

    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(rowCodes(screen, row).substr(0, 72),
                  listing[static_cast<std::size_t>(row - 2)].substr(0, 72))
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
    // Blanks too keep their foreground: the cursor left on one is drawn in it.
    const auto colours = [](const VtermScreen& screen) {
        std::vector<int> attributes;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                attributes.push_back(attributeOf(cell(screen, row, column)));
        return attributes;
    };
    const std::vector<int> coloursBefore = colours(run.screen());
    EXPECT_EQ(run.pressEscAndWait(), 0);
    const VtermScreen& screen = run.screen();
    EXPECT_EQ(snapshot(screen), before) << dump(screen);
    EXPECT_EQ(colours(screen), coloursBefore);
    EXPECT_EQ(attributeOf(cell(screen, 10, 1)), 0x07) << "light grey on black under the cursor";
    EXPECT_EQ(cursorRow(screen), 10) << "savedRow, the row below the help text";
    EXPECT_EQ(cursorColumn(screen), 1);
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_TRUE(modeAsFound(*run.session));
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

std::string pageNumbers(int page, int pages) {
    return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

// Row 25, which a listing of several pages uses to tell which page it shows.
std::vector<Segment> pageLine(int page, int pages) {
    return {{"    ", 0x00}, {"  " + pageNumbers(page, pages) + "   ", 0x02},
            {"PgUp", 0x17}, {" previous page, ", 0x02},
            {"PgDn", 0x17}, {" next page", 0x02}};
}

// Every row of the screen as a listing of the page's own entries shows it, then the help
// text, with the highlight at (highlightRow, highlightColumn); row 25 names the page.
void expectPage(const VtermScreen& screen, const std::vector<std::string>& names, int page,
                int pages, int highlightRow, int highlightColumn) {
    SCOPED_TRACE(pageNumbers(page, pages));
    const std::size_t first = 64 * static_cast<std::size_t>(page - 1);
    const std::size_t count =
        pages == 1 ? names.size() : std::min<std::size_t>(64, names.size() - first);
    const std::vector<std::string> shown(names.begin() + static_cast<std::ptrdiff_t>(first),
                                         names.begin() +
                                             static_cast<std::ptrdiff_t>(first + count));
    EXPECT_TRUE(rowCodes(screen, 1).starts_with("C:\\")) << dump(screen);
    const int entryRows = static_cast<int>((count + 3) / 4);
    for (int i = 0; i < entryRows; ++i) {
        const int row = 2 + i;
        const std::string text = entryRow(shown, 4 * static_cast<std::size_t>(i));
        if (row != highlightRow) {
            expectRow(screen, row, {{text, 0x07}});
            continue;
        }
        const auto at = static_cast<std::size_t>(highlightColumn - 1);
        expectRow(screen, row,
                  {{text.substr(0, at), 0x07},
                   {text.substr(at, 12), 0x30},
                   {text.substr(at + 12), 0x07}});
    }
    const int freeRow = 3 + static_cast<int>(count / 4);
    if (count % 4 == 0) expectRow(screen, freeRow - 1, {});
    EXPECT_NE(rowCodes(screen, freeRow).find(" Bytes free"), std::string::npos) << dump(screen);
    expectRow(screen, freeRow + 1, {});
    expectHelpText(screen, freeRow + 2);
    for (int row = freeRow + 5; row <= 24; ++row)
        expectRow(screen, row, {});
    expectRow(screen, 25, pages == 1 ? std::vector<Segment>{} : pageLine(page, pages));
}

// Keys that turn to another page, ending with the highlight alone at (row, column).
void turn(BrowserRun& run, std::string_view keys, int page, int pages, int row, int column) {
    const std::string shows = pageNumbers(page, pages);
    run.press(
        keys,
        [&](const VtermScreen& s) {
            return rowText(s, 25).find(shows) != std::string::npos &&
                   onlyHighlightAt(s, row, column);
        },
        shows + ", highlight at " + std::to_string(row) + "," + std::to_string(column));
}

std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i)
        keys += key;
    return keys;
}

struct PagedCase {
    int entries;
    int pages;
    // Where PgDn from (17, 55) of page 1 ends on the last page: the nearest entry.
    int lastRow;
    int lastColumn;
    // Down on that last page: to the empty row and back (a full last row), or refused.
    bool lastDownRefused;
};

// Up to 67 entries one screen holds the listing as before; from 68 on page k shows entries
// 64(k-1)+1 to 64k as a listing of its own, PgDn, PgUp and the moves past a page's first or
// last entry row turn the pages, and the first and last page refuse with the tones of a
// refused move.
TEST(BrowserPages, RowsKeysAndRefusalsForEachListingLength) {
    for (const PagedCase c : {PagedCase{67, 1, 0, 0, false}, PagedCase{68, 2, 2, 55, false},
                              PagedCase{100, 2, 10, 55, false}, PagedCase{128, 2, 17, 55, false},
                              PagedCase{129, 3, 2, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries");
        BrowserRun run(numberedModules(c.entries));
        ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
        const VtermScreen& screen = run.screen();
        expectPage(screen, run.names, 1, c.pages, 2, 1);
        const std::string first = snapshot(screen);
        if (c.pages == 1) {
            run.move(pageDown + pageUp + pageDown + up, 2, 1, 1); // only the up is heard
            EXPECT_EQ(snapshot(screen), first);
            // Down from the last full row onto the three entries of row 18, and no further.
            run.move(repeated(down, 16), 18, 1, 1);
            run.move(down, 18, 1, 2);
            EXPECT_EQ(run.pressEscAndWait(), 0);
            continue;
        }
        run.move(pageUp, 2, 1, 1); // refused at the first page: playTone(600, 5)
        EXPECT_EQ(snapshot(screen), first);

        for (int page = 2; page <= c.pages; ++page) {
            turn(run, pageDown, page, c.pages, 2, 1);
            expectPage(screen, run.names, page, c.pages, 2, 1);
        }
        const std::string last = snapshot(screen);
        run.move(pageDown, 2, 1, 2); // refused at the last page: playTone(300, 4)
        EXPECT_EQ(snapshot(screen), last);
        turn(run, repeated(pageUp, c.pages - 1), 1, c.pages, 2, 1);
        expectPage(screen, run.names, 1, c.pages, 2, 1);

        // Down from the last entry row shows the next page, in the same column; Up from its
        // first row the previous page again, on its last entry row.
        run.move(repeated(right, 3) + repeated(down, 15), 17, 55, 2);
        turn(run, down, 2, c.pages, 2, 55);
        expectPage(screen, run.names, 2, c.pages, 2, 55);
        turn(run, up, 1, c.pages, 17, 55);
        expectPage(screen, run.names, 1, c.pages, 17, 55);

        // PgDn keeps the highlight's place as far as the last page has entries there.
        turn(run, repeated(pageDown, c.pages - 1), c.pages, c.pages, c.lastRow, c.lastColumn);
        expectPage(screen, run.names, c.pages, c.pages, c.lastRow, c.lastColumn);
        run.move(down, c.lastRow, c.lastColumn, c.lastDownRefused ? 3 : 2);
        run.move(repeated(up, c.lastRow - 2), 2, c.lastColumn, c.lastDownRefused ? 3 : 2);
        turn(run, up, c.pages - 1, c.pages, 17, c.lastColumn);
        expectPage(screen, run.names, c.pages - 1, c.pages, 17, c.lastColumn);

        EXPECT_EQ(run.pressEscAndWait(), 0);
        EXPECT_EQ(cursorRow(screen), 24) << "savedRow";
        EXPECT_EQ(cursorColumn(screen), 1);
    }
}

// Files removed while a page is shown: the page asked for next may be past the last one
// now, or the listing may fit one screen again, or nothing may match any more.
TEST(BrowserPages, FilesRemovedBeforeAPageTurn) {
    struct RemovalCase {
        int kept;
        std::string keys; // from (17, 55) of page 2 of 3
        int page;         // 0: the listing fits one screen again
        int pages;
        int row;
        int column;
    };
    for (const RemovalCase& c :
         {RemovalCase{70, pageDown, 2, 2, 3, 19}, RemovalCase{128, pageDown, 2, 2, 17, 55},
          RemovalCase{10, pageUp, 0, 1, 4, 19}, RemovalCase{10, down, 0, 1, 2, 55}}) {
        SCOPED_TRACE(std::to_string(c.kept) + " kept");
        BrowserRun run(numberedModules(129));
        ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
        turn(run, pageDown, 2, 3, 2, 1);
        run.move(repeated(right, 3) + repeated(down, 15), 17, 55, 0);
        for (std::size_t i = static_cast<std::size_t>(c.kept); i < run.names.size(); ++i)
            fs::remove(run.folder.path / "mods" / run.names[i]);
        run.names.resize(static_cast<std::size_t>(c.kept));
        if (c.page != 0) {
            turn(run, c.keys, c.page, c.pages, c.row, c.column);
        } else {
            run.press(
                c.keys,
                [&](const VtermScreen& s) {
                    return rowText(s, 25).find_first_not_of(' ') == std::string::npos &&
                           onlyHighlightAt(s, c.row, c.column);
                },
                "one page again");
        }
        expectPage(run.screen(), run.names, std::max(c.page, 1), c.pages, c.row, c.column);
        EXPECT_EQ(run.screen().bells, 0);
        EXPECT_EQ(run.pressEscAndWait(), 0);
    }
}

TEST(BrowserPages, AFolderEmptiedBeforeAPageTurnEndsWithFileNotFound) {
    BrowserRun run(numberedModules(129));
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    turn(run, pageDown + pageDown, 3, 3, 2, 1);
    for (const std::string& name : run.names)
        fs::remove(run.folder.path / "mods" / name);
    run.press(
        pageUp, [](const VtermScreen& s) { return screenContains(s, "Hit any key"); },
        "the failure report");
    EXPECT_TRUE(screenContains(run.screen(), "File not found in module VORNLOAD"))
        << dump(run.screen());
    pumpFor(*run.session, std::chrono::milliseconds(600)); // past the typed-ahead pause
    sendBytes(*run.session, "x");
    EXPECT_EQ(waitForExit(*run.session), 0);
    EXPECT_TRUE(modeAsFound(*run.session));
}

// Files come and go all the time while the pages are turned: every page drawn is a listing
// of one moment, with one highlight, and the page count its line shows.
TEST(BrowserPages, AFolderThatChangesWhilePagesAreDrawn) {
    BrowserRun run(numberedModules(150)); // 150 to 170 entries: always three pages
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.screen());
    const fs::path mods = run.folder.path / "mods";
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int i = 0; !stop; i = (i + 1) % 20) {
            const fs::path added = mods / ("C" + std::to_string(100 + i) + ".MOD");
            writeBytes(added, "");
            if (i % 2 == 1) fs::remove(added);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (const auto& [keys, page] : std::vector<std::pair<std::string, int>>{{pageDown, 2},
                                                                             {pageDown, 3},
                                                                             {pageUp, 2},
                                                                             {pageUp, 1},
                                                                             {pageDown, 2},
                                                                             {pageDown, 3}}) {
        turn(run, keys, page, 3, 2, 1);
        std::vector<std::string> shown;
        for (int row = 2; row <= 17 && rowCodes(run.screen(), row)[0] != ' '; ++row)
            for (const int column : {1, 19, 37, 55})
                if (entryAt(run.screen(), row, column)[0] != ' ')
                    shown.push_back(entryAt(run.screen(), row, column));
        if (page < 3)
            EXPECT_EQ(shown.size(), 64u) << dump(run.screen());
        else
            EXPECT_GE(shown.size(), 150u - 128u) << dump(run.screen());
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << dump(run.screen());
        EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end())
            << dump(run.screen());
    }
    stop = true;
    churn.join();
    EXPECT_FALSE(run.session->exited);
    EXPECT_EQ(run.pressEscAndWait(), 0);
}

// The record the key loop works on, on a detached console.
struct DetachedCase {
    int entries;
    float firstRow;
    float colStep;
    float savedRow;
    std::size_t pageCount;
    std::size_t pageEntries;
};

TEST(BrowserState, LayoutSavedRowAndNameBufferAfterTheScreenIsDrawn) {
    for (const DetachedCase& c :
         {DetachedCase{8, 2, 18, 10, 1, 8}, DetachedCase{10, 2, 18, 10, 1, 10},
          DetachedCase{67, 2, 18, 24, 1, 67}, DetachedCase{68, 2, 18, 24, 2, 64},
          DetachedCase{84, 2, 18, 24, 2, 64}, DetachedCase{129, 2, 18, 24, 3, 64}}) {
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
        EXPECT_EQ(state.nameBuffer, c.entries < 100 ? "M01     .MOD" : "M001    .MOD") << c.entries;
        EXPECT_EQ(state.page, 1u) << c.entries;
        EXPECT_EQ(state.pageCount, c.pageCount) << c.entries;
        EXPECT_EQ(state.pageEntries, c.pageEntries) << c.entries;

        // Esc: light grey on black (the help text left green), the end with exit code 0.
        EXPECT_EQ(console.foreground, 2);
        console.keys.push_back("\x1b");
        try {
            loader::browserKeyLoop(console, state, folder.path.string() + "/", "", colours, colours);
            ADD_FAILURE() << "Esc returned";
        } catch (const console::ProgramEnd& end) {
            EXPECT_EQ(end.kind, console::EndKind::normal);
            EXPECT_EQ(end.exitCode, 0);
        }
        EXPECT_EQ(console.foreground, 7);
        EXPECT_EQ(console.background, 0);
    }
}

// Without the maths library the rounding must stay what lroundf gives: halves away from 0,
// and the float just below a half not pushed over it by the addition.
TEST(BrowserState, WholeRoundsAsTheMathsLibraryDoes) {
    for (const float value : {0.0F, 0.5F, 0.49999997F, 1.0F, 1.5F, 2.5F, 2.4999998F, 24.0F, 54.0F,
                              -0.5F, -1.5F, -0.49999997F, 1e6F + 0.5F, 8388607.5F})
        EXPECT_EQ(loader::whole(value), std::lround(value)) << value;
}

} // namespace
