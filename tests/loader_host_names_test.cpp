// Row 25 of the browser names the highlighted file as the folder holds it, where its DOS name
// does not: long names, names in UTF-8, names too long for the row, folders, and paged
// listings whose page line then makes room for the name.

#include "tests/support/browser_session.h"
#include "tests/support/console_rows.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::string cut = "\xaf"; // », code page 437

// The browser on a folder of these files and folders (names ending in "/").
struct HostNameRun {
    ScratchDirectory folder;
    std::unique_ptr<PtySession> session;

    explicit HostNameRun(const std::vector<std::string>& names) {
        const fs::path mods = folder.path / "mods";
        fs::create_directories(mods);
        for (const std::string& name : names) {
            if (name.ends_with("/"))
                fs::create_directories(mods / name.substr(0, name.size() - 1));
            else
                writeBytes(mods / name, "");
        }
        writeLoaderSettings(folder.path, mods.string() + "/", "/nonexistent/");
        session = std::make_unique<PtySession>(loaderIn(folder.path));
    }

    // The highlight moved by these keys onto (row, column).
    void moveTo(const std::string& keys, int row, int column) {
        sendBytes(*session, keys);
        ASSERT_TRUE(pumpUntil(*session, [&](const VtermScreen& s) {
            return onlyHighlightAt(s, row, column);
        })) << dump(session->screen);
    }
};

struct RowCase {
    std::string label;
    std::vector<std::string> names; // the folder, in host order
    std::string keys;               // from the first entry
    int column;                     // where they put the highlight on row 2
    std::string row25;              // code page 437 cells
};

TEST(HostNameRow, ShowsTheHighlightedFilesOwnNameWhereItsDosNameDiffers) {
    const std::string eighty = std::string(76, 'e') + ".mod";
    const std::string twoHundred = std::string(196, 't') + ".mod";
    const std::vector<RowCase> cases{
        {"a long name", {"A.MOD", "my favourite song.mod"}, right, 19,
         padded("my favourite song.mod")},
        {"an 8.3 name in lower case shows nothing", {"A.MOD", "song.mod"}, right, 19,
         padded("")},
        {"UTF-8: letters of the code page as they are, the others as ?",
         {"A.MOD", "M\xc3\xbcller \xe6\x97\xa5\xe6\x9c\xac-003.mod"}, right, 19,
         padded("M\x81ller ?\?-003.mod")},
        {"a control code in the name as ?", {"A.MOD", "two\tparts.mod"}, right, 19,
         padded("two?parts.mod")},
        {"80 characters fill the row uncut", {"A.MOD", eighty}, right, 19, eighty},
        {"200 characters are cut to leave the last cell to the mark", {"A.MOD", twoHundred},
         right, 19, twoHundred.substr(0, 79) + cut},
        {"a folder", {"A.MOD", "Old Songs.mod/"}, right, 19, padded("Old Songs.mod")},
        {"back on an 8.3 name after a long one the row is blank again",
         {"A.MOD", "my favourite song.mod"}, right + left, 1, padded("")},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.label);
        HostNameRun run(c.names);
        ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.session->screen);
        run.moveTo(c.keys, 2, c.column);
        const VtermScreen& screen = run.session->screen;
        EXPECT_EQ(rowCodes(screen, 25), c.row25) << dump(screen);
        for (int column = 1; column <= 80; ++column) {
            const bool written = c.row25[static_cast<std::size_t>(column - 1)] != ' ';
            if (written) {
                EXPECT_EQ(visibleAttributeOf(cell(screen, 25, column)), 0x07);
            }
        }
    }
}

// 69 entries make two pages: the long names first, then M01.MOD and on.
TEST(HostNameRow, OnAPagedListingTheNameAndThePageLineShareTheRow) {
    const std::string sixty = "B" + std::string(55, 'b') + ".mod";
    const std::string hundred = "C" + std::string(95, 'c') + ".mod";
    std::vector<std::string> names{"A long name.mod", sixty, hundred};
    for (const std::string& name : numberedModules(66))
        names.push_back(name);
    HostNameRun run(names);
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.session->screen);
    const std::string fullLine = "Page 1 of 2   PgUp previous page, PgDn next page";
    const std::string today = padded("      " + fullLine);
    struct Step {
        std::string keys;
        int column;
        std::string row25;
    };
    for (const Step& step : {
             Step{"", 1, padded("A long name.mod").substr(0, 80 - fullLine.size()) + fullLine},
             Step{right, 19, padded(sixty).substr(0, 68) + " Page 1 of 2"},
             Step{right, 37, hundred.substr(0, 67) + cut + " Page 1 of 2"},
             Step{right, 55, today},
         }) {
        SCOPED_TRACE(step.column);
        run.moveTo(step.keys, 2, step.column);
        const VtermScreen& screen = run.session->screen;
        EXPECT_EQ(rowCodes(screen, 25), step.row25) << dump(screen);
        EXPECT_EQ(visibleAttributeOf(cell(screen, 25, 1)), step.column == 55 ? 0x00 : 0x07);
        const int pgUp = static_cast<int>(rowCodes(screen, 25).find("PgUp")) + 1;
        if (pgUp > 0) {
            EXPECT_EQ(visibleAttributeOf(cell(screen, 25, pgUp)), 0x17);
        }
    }

    // Between two 8.3 names row 25 is left alone: a move writes nothing there.
    const std::size_t before = run.session->output.size();
    run.moveTo(down, 3, 55);
    EXPECT_EQ(run.session->output.find("\x1b[25;", before), std::string::npos);
    EXPECT_EQ(rowCodes(run.session->screen, 25), today);
}

// On a terminal of 24 rows, the default window of most terminals, row 25 with the long name
// and the page line shows on row 24, which the browser leaves empty: cell for cell the screen
// of 25 rows without its row 24 (the free space aside, which may change between the two), at
// every step.
TEST(HostNameRow, OnTwentyFourRowsRow25TakesTheEmptyRow24) {
    std::vector<std::string> names{"A long name.mod", "B" + std::string(95, 'b') + ".mod"};
    for (const std::string& name : numberedModules(67))
        names.push_back(name);
    HostNameRun full(names);
    PtyProgram loader = loaderIn(full.folder.path);
    loader.rows = 24;
    PtySession short24(loader);
    ASSERT_TRUE(reachBrowser(*full.session)) << dump(full.session->screen);
    ASSERT_TRUE(reachBrowser(short24)) << dump(short24.screen);
    const auto moved = [](PtySession& session, const std::string& keys, int column,
                          const std::string& bottom) {
        sendBytes(session, keys);
        EXPECT_TRUE(pumpUntil(session, [&](const VtermScreen& s) {
            return onlyHighlightAt(s, 2, column) &&
                   rowCodes(s, s.rows).find(bottom) != std::string::npos;
        })) << dump(session.screen);
    };
    for (const auto& [keys, column, bottom] :
         {std::tuple{std::string(), 1, std::string("A long name.mod")},
          {right, 19, "B" + std::string(66, 'b')},
          {right, 37, std::string("Page 1 of 2   PgUp")},
          {pageDown, 37, std::string("Page 2 of 2   PgUp")}}) {
        SCOPED_TRACE(column);
        moved(*full.session, keys, column, bottom);
        moved(short24, keys, column, bottom);
        const VtermScreen& want = full.session->screen;
        const VtermScreen& got = short24.screen;
        ASSERT_EQ(rowCodes(want, 24), std::string(80, ' '));
        for (int shown = 1; shown <= 24; ++shown) {
            const int wanted = shown == 24 ? 25 : shown;
            if (rowCodes(want, wanted).find("Bytes free") != std::string::npos) continue;
            EXPECT_EQ(rowCodes(got, shown), rowCodes(want, wanted)) << dump(got);
            for (int c = 1; c <= 80; ++c)
                EXPECT_EQ(visibleAttributeOf(cell(got, shown, c)),
                          visibleAttributeOf(cell(want, wanted, c)))
                    << shown << "," << c;
        }
    }
}

} // namespace
