// vorn's messages fit an 80-column terminal: long lines are broken between words, or
// inside a word (a long path) that is longer than a line.

#include "console/message_lines.h"

#include <gtest/gtest.h>

namespace {

std::string repeated(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST(MessageLines, LongLinesAreBrokenAtTheLastBlankThatFitsOrWhereTheyOverflow) {
    const std::string a79(79, 'a');
    const std::string a80(80, 'a');
    const struct {
        std::string text;
        std::string fitted;
    } cases[] = {
        {"", ""},
        {"short\n\nlines\n", "short\n\nlines\n"},
        {a79 + "\n", a79 + "\n"},
        {a79 + " next", a79 + "\nnext"},
        {a80, a79 + "\na"},
        {"x " + a80 + " y\n", "x\n" + a79 + "\na y\n"},
        {repeated("word ", 20) + "\nend",
         repeated("word ", 15) + "word\n" + repeated("word ", 4) + "\nend"},
        // Characters are counted, not bytes: a line of 79 "é" fits.
        {repeated("é", 79) + "\n" + repeated("é", 81),
         repeated("é", 79) + "\n" + repeated("é", 79) + "\néé"},
        {" " + a80, " " + std::string(78, 'a') + "\naa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::fitToColumns(c.text), c.fitted) << c.text;
}

} // namespace
