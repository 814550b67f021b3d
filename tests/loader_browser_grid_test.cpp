// The whole browser screen of ten entries as a grid of text and colour letters, so that any
// change of layout or colour shows as a readable difference.

#include "tests/support/browser_session.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace testing_support;

// One letter a cell for the attributes the screen uses, as a user sees them; '?' for any
// other. A blank shows only its background, so a blank on black is '.' whatever colours it
// was written in, and a blank on another background has the letter of the text on it.
const std::map<int, char> attributeLetters = {
    {0x00, '.'}, // a blank on black
    {0x07, 'w'}, // light grey on black: the listing
    {0x30, 'h'}, // black on cyan: the highlight and "Esc", and blanks on cyan
    {0x02, 'g'}, // green on black: the help text
    {0x57, 'e'}, // light grey on magenta: "Enter"
    {0x50, 'e'}, //   and the blank in it
    {0x20, 'k'}, // black on green: "highlighted"
    {0x17, 'a'}, // light grey on blue: the arrows
    {0x10, 'a'}, //   and the blanks between them
};

// A row's colour letters without the trailing blanks on black. A row whose width depends on
// the machine (the header, the free space) must be of one colour: it is shown as that letter
// and "*".
std::string attributeRow(const VtermScreen& screen, int row, bool machineWidth) {
    std::string letters;
    for (int column = 1; column <= 80; ++column) {
        const auto found = attributeLetters.find(visibleAttributeOf(cell(screen, row, column)));
        letters += found == attributeLetters.end() ? '?' : found->second;
    }
    letters.erase(letters.find_last_not_of('.') + 1);
    const std::size_t first = letters.find_first_not_of('.');
    if (machineWidth && first != std::string::npos &&
        letters.find_first_not_of({letters[first], '.'}) == std::string::npos)
        letters = letters.substr(first, 1) + "*";
    return letters;
}

bool hasMachineWidth(const std::string& textRow) {
    return textRow.find("{folder}") != std::string::npos ||
           textRow.find("{free}") != std::string::npos;
}

// The rows as UTF-8 text without trailing blanks; the header's folder and the free space,
// which depend on the machine, as {folder} and {free}.
std::vector<std::string> textRows(const VtermScreen& screen, const std::string& folder) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
        std::string text = rowText(screen, row);
        text.erase(text.find_last_not_of(' ') + 1);
        if (const auto at = text.find(folder); row == 1 && at != std::string::npos)
            text.replace(at, folder.size(), "{folder}");
        if (const auto end = text.find(" Bytes free"); end != std::string::npos)
            text = " {free}" + text.substr(end);
        rows.push_back(text);
    }
    return rows;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& row : rows)
        all += row + "\n";
    return all;
}

std::string attributeGrid(const VtermScreen& screen, const std::vector<std::string>& text) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row)
        rows.push_back(
            attributeRow(screen, row, hasMachineWidth(text[static_cast<std::size_t>(row - 1)])));
    return joined(rows);
}

// The folder as the header shows it: C:\ and its components in upper case.
std::string dosFolder(const std::filesystem::path& path) {
    std::string text = "C:";
    for (const auto& part : path.relative_path())
        text += "\\" + part.string();
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Rows 1 to 25; rows 10 to 25 are empty (the line break after the opening quote is not one).
constexpr std::string_view expectedText = std::string_view(R"(
{folder}
M01     .MOD      M02     .MOD      M03     .MOD      M04     .MOD
M05     .MOD      M06     .MOD      M07     .MOD      M08     .MOD
M09     .MOD      M10     .MOD
 {free} Bytes free

      Press Enter ◄─┘ to play highlighted-file, or use ↑ ↓ → ← keys
                     to move to a different file name.
                        Press Esc to exit Vorn Loader.
















)").substr(1);

constexpr std::string_view expectedColours = std::string_view(R"(
w*
hhhhhhhhhhhh......www.....wwww......www.....wwww......www.....wwww
www.....wwww......www.....wwww......www.....wwww......www.....wwww
www.....wwww......www.....wwww
w*

......ggggg.eeeeeeeee.gg.gggg.kkkkkkkkkkkgggggg.gg.ggg.aaaaaaa.gggg
.....................gg.gggg.gg.g.ggggggggg.gggg.ggggg
........................ggggg.hhh.gg.gggg.gggg.ggggggg
















)").substr(1);

TEST(BrowserScreenGrid, TenEntriesAsTextAndColours) {
    ScratchDirectory folder;
    makeModules(folder.path / "mods", numberedModules(10));
    writeLoaderSettings(folder.path, (folder.path / "mods").string() + "/",
                        (folder.path / "player").string() + "/");
    PtySession session(loaderIn(folder.path));
    ASSERT_TRUE(reachBrowser(session)) << dump(session.screen);

    const std::vector<std::string> text = textRows(session.screen, dosFolder(folder.path));
    EXPECT_EQ(joined(text), expectedText) << dump(session.screen);
    EXPECT_EQ(attributeGrid(session.screen, text), expectedColours);
}

} // namespace
