// The module's words in the text rows: every name whole however long the format lets it be,
// in as many columns as fit, every one reached by paging, and Tab through the texts the
// module has.

#include "player/engine/song.h"
#include "player/view/song_text.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

namespace {

using player::SongText;

// Pages through the text view of a module's sample names, instrument names and message, and checks
// the returned rows and scroll positions. Each test gets a SongInfo, either loaded from generated
// module bytes or filled in by hand, and asks songTextPage for a page of textRows by textWidth.
// Where a test must prove that nothing is lost, allPages gathers the rows of the pages and
// shownWhole looks for each name in them. The last test covers the choice of text instead, through
// songTextsOf and nextSongText.
constexpr int textRows = 8;
constexpr int textWidth = 79;

// Every page from the first, PgDn after PgDn until the scroll stays where it is.
std::vector<std::string> allPages(const player::SongInfo& info, SongText text) {
    // The next request starts from the scroll the page reports, not the one asked for, so a
    // clamped value is carried on. The 50-page cap ends the loop even if the last scroll is never
    // reached; the longest list here, 120 names at 16 a page, needs 8. The checks are EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value.
    std::vector<std::string> rows;
    int scroll = 0;
    for (int page = 0; page < 50; ++page) {
        const player::SongTextPage shown = player::songTextPage(info, text, scroll, textRows, textWidth);
        EXPECT_LE(shown.rows.size(), static_cast<std::size_t>(textRows));
        for (const std::string& row : shown.rows) {
            EXPECT_LE(row.size(), static_cast<std::size_t>(textWidth)) << row;
            rows.push_back(row);
        }
        if (shown.scroll == shown.lastScroll) break;
        scroll = shown.scroll + textRows;
    }
    return rows;
}

// The search stays within one row, so a name cut at the edge or wrapped onto the next row counts
// as not shown.
bool shownWhole(const std::vector<std::string>& rows, const std::string& entry) {
    for (const std::string& row : rows)
        if (row.find(entry) != std::string::npos) return true;
    return false;
}

// The filler letters shift with the number, so neighbouring names differ beyond their digits. A
// length shorter than the "name N " prefix cuts the prefix.
std::string nameOfLength(std::size_t length, int number) {
    std::string name = "name " + std::to_string(number) + " ";
    while (name.size() < length)
        name += static_cast<char>('a' + (name.size() + static_cast<std::size_t>(number)) % 26);
    return name.substr(0, length);
}

TEST(SongText, TheSampleNamesOfAModuleShowWholeAndEveryOneIsReachedByPaging) {
    std::vector<std::string> names;
    for (int i = 1; i <= 31; ++i)
        names.push_back(nameOfLength(22, i));
    tools::ModuleVariant named;
    named.sampleNames = names;
    player::SongLoad load = player::loadSong(tools::moduleBytes(tools::demoTunes()[0], named));
    ASSERT_TRUE(load.song.module);
    const player::SongInfo& info = load.song.info;
    ASSERT_EQ(info.sampleNames.size(), 31u);
    EXPECT_EQ(player::songTextsOf(info), std::vector<SongText>{SongText::samples});

    const player::SongTextPage first = player::songTextPage(info, SongText::samples, 0, textRows, textWidth);
    // Fatal, because rows[0] is read next.
    ASSERT_EQ(first.rows.size(), 8u);
    // A cell is 3 characters of number plus 22 of name, with one space between cells: three take
    // 77 of the 79 columns, a fourth would need 103.
    EXPECT_EQ(first.rows[0], " 1 " + names[0] + "  9 " + names[8] + " 17 " + names[16])
        << "three columns of 22-character names, numbered down the columns";
    EXPECT_EQ(first.lastScroll, textRows) << "a second page";

    const std::vector<std::string> rows = allPages(info, SongText::samples);
    for (std::size_t i = 0; i < names.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%2zu ", i + 1);
        EXPECT_TRUE(shownWhole(rows, number + names[i])) << names[i];
    }
    // 24 names fill the first page, so 7 remain, and three columns hold them in 3 rows. The scroll
    // of 99 is clamped to 8, and -8 below to 0.
    const player::SongTextPage past = player::songTextPage(info, SongText::samples, 99, textRows, textWidth);
    EXPECT_EQ(past.scroll, textRows) << "PgDn on the last page stays there";
    EXPECT_EQ(past.rows.size(), 3u) << "the last 7 names in short columns";
    EXPECT_EQ(player::songTextPage(info, SongText::samples, -8, textRows, textWidth).scroll, 0);
}

TEST(SongText, NamesAsLongAsAnyFormatGivesStayWholeInFewerColumns) {
    struct Case {
        std::size_t length; // of every name
        int count;
        std::size_t columns;
    };
    // The 120-name case brings in three-digit numbers, which must still leave room for two columns
    // of 28.
    for (const Case& names : {Case{22, 31, 3}, Case{25, 99, 2}, Case{28, 40, 2}, Case{28, 120, 2},
                              Case{70, 5, 1}}) {
        SCOPED_TRACE(std::to_string(names.length) + " x " + std::to_string(names.count));
        player::SongInfo info;
        for (int i = 1; i <= names.count; ++i)
            info.instrumentNames.push_back(nameOfLength(names.length, i));
        const player::SongTextPage first =
            player::songTextPage(info, SongText::instruments, 0, textRows, textWidth);
        const std::size_t perPage = textRows * names.columns;
        // Page count rounded up, less one, times the rows: 99 names at 16 a page give 114 / 16 = 7
        // pages, so the last scroll is 48.
        EXPECT_EQ(first.lastScroll,
                  static_cast<int>((static_cast<std::size_t>(names.count) + perPage - 1) / perPage - 1) * textRows);
        const std::vector<std::string> rows = allPages(info, SongText::instruments);
        for (int i = 1; i <= names.count; ++i)
            EXPECT_TRUE(shownWhole(rows, " " + nameOfLength(names.length, i))) << i;
    }
}

TEST(SongText, BlankNamesAtTheEndAreNotListedAndOnesBetweenKeepTheirNumber) {
    player::SongInfo info;
    info.sampleNames = {"kick", "", "snare", " ", ""};
    const player::SongTextPage page = player::songTextPage(info, SongText::samples, 0, textRows, textWidth);
    // Names are padded to the longest one listed, "snare", so the empty second cell still takes
    // its full width. The fourth name, a lone space, counts as blank and is dropped with the
    // fifth.
    EXPECT_EQ(page.rows, (std::vector<std::string>{" 1 kick   2        3 snare"}));
    EXPECT_EQ(page.lastScroll, 0);
}

TEST(SongText, TheMessageShowsEveryLineWholeAndScrollsByRows) {
    player::SongInfo info;
    std::string message;
    for (int i = 1; i <= 12; ++i)
        message += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    // At 79 columns the 100 characters wrap into rows of 79 and 21, making 14 rows in all.
    message += std::string(100, 'w') + "\r\n\r\n";
    info.message = message;
    const player::SongTextPage first = player::songTextPage(info, SongText::message, 0, textRows, textWidth);
    EXPECT_EQ(first.rows.front(), "line 1");
    EXPECT_EQ(first.rows[1], "line 2") << "a CR LF ends one line, not two";
    EXPECT_EQ(first.lastScroll, 14 - textRows) << "12 lines, one of two rows, no blank end";
    // Unlike the name lists, the message's last scroll needn't be a multiple of the page height: 8
    // is pulled back to 6, so the last page is still full.
    const player::SongTextPage last = player::songTextPage(info, SongText::message, 8, textRows, textWidth);
    EXPECT_EQ(last.scroll, 6);
    EXPECT_EQ(last.rows.back(), std::string(21, 'w'));
    EXPECT_EQ(last.rows[last.rows.size() - 2], std::string(79, 'w'));

    // Each control character becomes one space, so the bell and the space after it leave two.
    info.message = "bell\a and a tab\there";
    EXPECT_EQ(player::songTextPage(info, SongText::message, 0, textRows, textWidth).rows,
              std::vector<std::string>{"bell  and a tab here"});
}

TEST(SongText, TabGoesThroughTheTextsTheModuleHas) {
    struct Case {
        std::string message;
        std::vector<std::string> instruments;
        std::vector<std::string> samples;
        std::vector<SongText> texts;
    };
    for (const Case& module : {
             Case{"hello", {"piano"}, {"s1"}, {SongText::message, SongText::instruments, SongText::samples}},
             Case{"", {"piano"}, {"s1"}, {SongText::instruments, SongText::samples}},
             Case{"hello\n \n", {"", " "}, {"s1"}, {SongText::message, SongText::samples}},
             Case{"\n\n", {}, {"", ""}, {}},
         }) {
        SCOPED_TRACE(module.texts.size());
        player::SongInfo info;
        info.message = module.message;
        info.instrumentNames = module.instruments;
        info.sampleNames = module.samples;
        EXPECT_EQ(player::songTextsOf(info), module.texts);
        // With no texts there is no front() to start from.
        if (module.texts.empty()) continue;
        SongText shown = module.texts.front();
        std::vector<SongText> visited;
        // One step more than there are texts, so that the wrap back to the first is visited too.
        for (std::size_t i = 0; i <= module.texts.size(); ++i) {
            visited.push_back(shown);
            shown = player::nextSongText(info, shown);
        }
        std::vector<SongText> expected = module.texts;
        expected.push_back(module.texts.front());
        EXPECT_EQ(visited, expected) << "round again after the last";
    }
}

} // namespace
