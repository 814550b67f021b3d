// The answer editor of the configuration program, driven through askLine with keys put into
// the keyboard buffer of a detached console: the answer each key sequence gives and the cells
// it leaves on the screen; and the keys that ring the bell.

#include "config/answer_editor.h"
#include "config/ask_line.h"
#include "console/program_end.h"
#include "console/text_console.h"
#include "tests/support/console_rows.h"
#include "tests/support/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::extendedKey;
using testing_support::padded;
using testing_support::rowCodes;

const std::string prompt = "Enter path for Mod files ";
// The prompt has 25 characters and "? " makes 27 cells, so an answer starts in column 28.
const std::string shownPrompt = prompt + "? ";

// pushKeys knows these keys by their form, two characters with a NUL first. In another form a
// cursor key would go in as separate typed characters.
const std::string up = extendedKey(72), down = extendedKey(80), left = extendedKey(75),
                  right = extendedKey(77), home = extendedKey(71), end = extendedKey(79),
                  ins = extendedKey(82), del = extendedKey(83), ctrlLeft = extendedKey(115),
                  ctrlRight = extendedKey(116), ctrlEnd = extendedKey(117),
                  ctrlHome = extendedKey(119), ctrlPgDn = extendedKey(118), pgUp = extendedKey(73),
                  f1 = extendedKey(59), altA = extendedKey(30), altOne = extendedKey(120),
                  shiftF1 = extendedKey(84);

// Fills the keyboard buffer before askLine runs. An extended key becomes one entry, while a word
// such as "xy" becomes two.
void pushKeys(console::TextConsole& console, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (key.size() == 2 && key[0] == '\0') {
            console.keys.push_back(key);
            continue;
        }
        for (char c : key)
            console.keys.emplace_back(1, c); // a word is typed key by key
    }
    // Running out of keys ends the input, which breaks off the answer.
    console.terminal.inputEnded = true;
    // Byte 3 is Ctrl+C, so a key list without its closing Enter ends in a break and not in an
    // answer.
    console.keyAtInputEnd = "\x03";
}

std::string ask(console::TextConsole& console, const std::vector<std::string>& keys) {
    pushKeys(console, keys);
    return config::askLine(console, prompt);
}

std::string ask(const std::vector<std::string>& keys) {
    console::TextConsole console;
    return ask(console, keys);
}

// The expected values are what the rule of scanItem leaves of the typed line, not the raw line. So
// outer blanks vanish, and some cases type an opening quote first to keep the blanks they look
// for.
TEST(AskLine, KeySequencesGiveTheirAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string value;
    };
    // An opening quote takes index 0 and counts for the Tab stops: behind "ab the cursor is at 3,
    // so Tab types 5 blanks up to 8. In the insert-mode case x is inserted and erased, Del takes
    // a, Tab inserts 8 blanks before bcd, and after Home y overwrites the first of them, leaving
    // 7.
    const std::vector<Case> cases = {
        {"typed text", {"c:\\mods\\", "\r"}, "c:\\mods\\"},
        {"blanks around the path are dropped", {"   c:\\mods\\   ", "\r"}, "c:\\mods\\"},
        {"Enter alone", {"\r"}, ""},
        {"blanks only", {"    ", "\r"}, ""},
        {"Enter takes the whole text wherever the cursor is",
         {"abcdef", home, right, "\r"},
         "abcdef"},
        {"Home then typing overwrites", {"abc", home, "x", "\r"}, "xbc"},
        {"Ctrl+K is Home", {"abc", "\x0b", "x", "\r"}, "xbc"},
        {"after Ins typing inserts", {"abc", home, ins, "xy", "\r"}, "xyabc"},
        {"Ctrl+R is Ins", {"abc", home, "\x12", "x", "\r"}, "xabc"},
        {"Ins twice overwrites again", {"abc", home, ins, ins, "x", "\r"}, "xbc"},
        {"Home ends insert mode", {"abc", left, ins, home, "x", "\r"}, "xbc"},
        {"End goes to the end", {"abc", home, end, "d", "\r"}, "abcd"},
        {"Ctrl+N is End", {"abc", home, "\x0e", "d", "\r"}, "abcd"},
        {"Left ends insert mode", {"abc", ins, left, "x", "\r"}, "abx"},
        {"Ctrl+] is Left", {"abc", "\x1d", "x", "\r"}, "abx"},
        {"Right ends insert mode", {"abc", home, ins, right, "x", "\r"}, "axc"},
        {"Ctrl+\\ is Right", {"abc", home, "\x1c", "x", "\r"}, "axc"},
        {"Ctrl+J ends insert mode", {"abc", home, ins, "\n", "x", "\r"}, "xbc"},
        {"insert mode stays through typing, Backspace, Del and Tab",
         {"abcd", home, ins, "x", "\b", del, "\t", home, "y", "\r"},
         "y       bcd"},
        {"Backspace deletes left of the cursor", {"abcd", left, left, "\b", "\r"}, "acd"},
        {"Backspace at index 0 deletes the first character", {"abc", home, "\b", "\b", "\r"}, "c"},
        {"Backspace on an empty answer", {"\b", "\b", "a", "\r"}, "a"},
        {"Del deletes under the cursor", {"abc", home, del, "\r"}, "bc"},
        {"Del at the end does nothing", {"abc", del, "\r"}, "abc"},
        {"Left at index 0 does nothing", {"ab", home, left, "x", "\r"}, "xb"},
        {"Right at the end types a blank", {"\"a", right, "b", "\r"}, "a b"},
        {"a trailing blank from Right is dropped", {"ab", right, right, "\r"}, "ab"},
        {"Esc clears the answer", {"abc", "\x1b", "\r"}, ""},
        {"Ctrl+U clears the answer", {"abc", "\x15", "de", "\r"}, "de"},
        {"Ctrl+End deletes to the end", {"abcdef", home, right, right, ctrlEnd, "\r"}, "ab"},
        {"Ctrl+E is Ctrl+End", {"abcdef", left, left, "\x05", "\r"}, "abcd"},
        {"Tab from index 0 types 8 blanks", {"\t", home, "\"", "\r"}, "       "},
        {"Tab to the next multiple of 8", {"\"ab", "\t", "c", "\r"}, "ab     c"},
        {"Tab at a multiple of 8 types 8 blanks",
         {"\"abcdefg", "\t", "c", "\r"},
         "abcdefg        c"},
        {"Tab overwrites in overwrite mode", {"abcdefghijk", home, "\t", "\r"}, "ijk"},
        {"Ctrl+Left to the start of the word",
         {"one two three", ctrlLeft, "X", "\r"},
         "one two Xhree"},
        {"Ctrl+Left passes separators, then the word",
         {"one two..  ", ctrlLeft, "X", "\r"},
         "one Xwo.."},
        {"Ctrl+Left from inside a word", {"one two", left, ctrlLeft, "X", "\r"}, "one Xwo"},
        {"Ctrl+Left at the first word goes to index 0",
         {"  one", ctrlLeft, ctrlLeft, "X", "\r"},
         "X one"},
        {"Ctrl+B is Ctrl+Left", {"c:\\mods\\new", "\x02", "\x02", "X", "\r"}, "c:\\Xods\\new"},
        {"Ctrl+Right to the start of the next word",
         {"one two", home, ctrlRight, "X", "\r"},
         "one Xwo"},
        {"Ctrl+Right at the last word goes to the end",
         {"one two", home, ctrlRight, ctrlRight, "X", "\r"},
         "one twoX"},
        {"Ctrl+F is Ctrl+Right", {"c:\\mods", home, "\x06", "X", "\r"}, "c:\\Xods"},
        {"the moves end insert mode", {"one two", home, ins, ctrlRight, "X", "\r"}, "one Xwo"},
        {"refused keys ring the bell and change nothing",
         {"ab", home, up, down, ctrlHome, ctrlPgDn, "\x1e", "\x1f", "\x07", "\x0c", altA, shiftF1,
          "x", "\r"},
         "xb"},
        {"F1, PgUp and Alt with a digit do nothing", {"ab", f1, pgUp, altOne, "c", "\r"}, "abc"},
        {"keys taken as characters",
         {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f\xff", "\r"},
         "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\x7f\xff"},
        {"the 256th character is refused", {std::string(256, 'a'), "\r"}, std::string(255, 'a')},
        {"a full answer takes no insert",
         {std::string(255, 'a'), home, ins, "b", "\r"},
         std::string(255, 'a')},
        {"a full answer takes overwriting",
         {std::string(255, 'a'), home, "b", "\r"},
         "b" + std::string(254, 'a')},
        {"Right at the end of a full answer",
         {std::string(255, 'a'), right, "\r"},
         std::string(255, 'a')},
        {"Tab stops at the limit", {std::string(250, 'a'), "\t", "\r"}, std::string(250, 'a')},
        {"a quoted comma is accepted", {"\" c:\\a,b\\ \"", "\r"}, " c:\\a,b\\ "},
        {"a quote without its closing quote", {"  \"c:\\a, b ", "\r"}, "c:\\a, b "},
    };
    for (const Case& c : cases) {
        std::string value;
        // Where the expected answer is empty, this check alone tells an answer from a break, since
        // value is empty after a throw too.
        EXPECT_NO_THROW(value = ask(c.keys)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// Calls editKey without a console, because an answer can't show the effect: a refused key and an
// ignored one both leave the text as it was.
TEST(EditKey, RefusedKeysRingTheBell) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t cursor;
        bool insert;
        std::string key;
        config::KeyEffect effect;
    };
    using config::KeyEffect;
    // The longest answer. A character typed at 255 would be the 256th and an insert at 0 would
    // also make 256, but overwriting at 0 keeps the length.
    const std::string full(255, 'a');
    // KeyEffect::none stands for an ignored key such as F1 and also for an edit that was carried
    // out, such as overwriting. Tab from index 250 would have to reach 256, the next multiple of
    // 8, which is past the limit.
    const std::vector<Case> cases = {
        {"Up", "ab", 0, false, up, KeyEffect::bell},
        {"Down", "ab", 0, false, down, KeyEffect::bell},
        {"Ctrl+Home", "ab", 0, false, ctrlHome, KeyEffect::bell},
        {"Ctrl+PgDn", "ab", 0, false, ctrlPgDn, KeyEffect::bell},
        {"Ctrl+^", "ab", 0, false, "\x1e", KeyEffect::bell},
        {"Ctrl+_", "ab", 0, false, "\x1f", KeyEffect::bell},
        {"Ctrl+G", "ab", 0, false, "\x07", KeyEffect::bell},
        {"Ctrl+L", "ab", 0, false, "\x0c", KeyEffect::bell},
        {"Alt+A", "ab", 0, false, altA, KeyEffect::bell},
        {"Alt+M", "ab", 0, false, extendedKey(50), KeyEffect::bell},
        {"Shift+F1", "ab", 0, false, shiftF1, KeyEffect::bell},
        {"Alt+F10", "ab", 0, false, extendedKey(113), KeyEffect::bell},
        {"Alt+F12", "ab", 0, false, extendedKey(140), KeyEffect::bell},
        {"F1", "ab", 0, false, f1, KeyEffect::none},
        {"F12", "ab", 0, false, extendedKey(134), KeyEffect::none},
        {"PgUp", "ab", 0, false, pgUp, KeyEffect::none},
        {"Alt+1", "ab", 0, false, altOne, KeyEffect::none},
        {"Ctrl+T", "ab", 0, false, "\x14", KeyEffect::keyLine},
        {"Ctrl+C", "ab", 0, false, "\x03", KeyEffect::userBreak},
        {"Ctrl+Break", "ab", 0, false, extendedKey(0), KeyEffect::userBreak},
        {"Enter", "ab", 0, true, "\r", KeyEffect::enter},
        {"the 256th character", full, 255, false, "a", KeyEffect::bell},
        {"an insert into a full answer", full, 0, true, "a", KeyEffect::bell},
        {"overwriting a full answer", full, 0, false, "b", KeyEffect::none},
        {"Right at the end of a full answer", full, 255, false, right, KeyEffect::bell},
        {"Tab beyond the limit", std::string(250, 'a'), 250, false, "\t", KeyEffect::bell},
    };
    for (const Case& c : cases) {
        config::AnswerEditor editor{c.text, c.cursor, c.insert};
        EXPECT_EQ(config::editKey(editor, c.key), c.effect) << c.name;
    }
}

// In these lines something is left over behind the value. In the first, scanItem stops at the
// comma, index 4 of 7; in the second, an x follows the closing quote; in the third, a blank and a
// comma do.
TEST(AskLine, RefusedAnswersAskAgain) {
    for (const std::string refused : {"c:\\a,b\\", "\"c:\\a\\\"x", "\"a\" ,"}) {
        console::TextConsole console;
        // The second answer is already in the buffer when the first is refused, so a refusal must
        // keep the keys typed ahead.
        EXPECT_EQ(ask(console, {refused, "\r", "c:\\ok\\", "\r"}), "c:\\ok\\") << refused;
        EXPECT_EQ(rowCodes(console, 1), padded(shownPrompt + refused)) << refused;
        EXPECT_EQ(rowCodes(console, 2), padded("")) << refused;
        EXPECT_EQ(rowCodes(console, 3), padded("Redo from start")) << refused;
        EXPECT_EQ(rowCodes(console, 4), padded(shownPrompt + "c:\\ok\\")) << refused;
        EXPECT_EQ(console.row, 5);
        EXPECT_EQ(console.column, 1);
    }
}

TEST(AskLine, CtrlCBreaksOffAndDropsTheKeysTypedAhead) {
    // Ctrl+C comes as the single byte 3, Ctrl+Break as an extended key with code 0; both must end
    // the answer alike.
    for (const std::string& breakKey : {std::string("\x03"), extendedKey(0)}) {
        console::TextConsole console;
        // Were the break key passed over, the Enter behind def would give an ordinary answer and
        // broke would stay false.
        pushKeys(console, {"abc", breakKey, "def", "\r"});
        bool broke = false;
        try {
            config::askLine(console, prompt);
        } catch (const console::ProgramEnd& ending) {
            broke = ending.kind == console::EndKind::userBreak;
        }
        EXPECT_TRUE(broke);
        EXPECT_TRUE(console.keys.empty());
        // The break report goes right behind the three letters.
        EXPECT_EQ(console.row, 1);
        // Prompt and letters fill columns 1 to 30, so column 31 means that no line end has been
        // written yet.
        EXPECT_EQ(console.column, static_cast<int>(shownPrompt.size()) + 4);
    }
}

// Ctrl+T acts in the middle of an answer and leaves no character in it. The second ask uses the
// same console, so it finds the key line on and must switch it off and clear row 25.
TEST(AskLine, CtrlTSwitchesTheKeyLine) {
    console::TextConsole console;
    EXPECT_EQ(ask(console, {"a", "\x14", "b", "\r"}), "ab");
    EXPECT_TRUE(console.keyLineOn);
    EXPECT_EQ(console::readCell(console, 25, 1), '1');
    EXPECT_EQ(ask(console, {"\x14", "\r"}), "");
    EXPECT_FALSE(console.keyLineOn);
    EXPECT_EQ(rowCodes(console, 25), padded(""));
}

TEST(AskLine, RedrawsFromTheChangeAndBlanksWhatIsLeftOver) {
    console::TextConsole console;
    console::setColour(console, 15);
    // Backspace at index 5 removes e, giving abcdfgh. XY inserted at the front makes XYabcdfgh, 9
    // characters in columns 28 to 36, and Ctrl+End cuts off what stands behind XY.
    const std::vector<std::string> keys = {"abcdefgh", left, left, left,    "\b",
                                           home,       ins,  "XY", ctrlEnd, "\r"};
    EXPECT_EQ(ask(console, keys), "XY");
    EXPECT_EQ(rowCodes(console, 1), padded(shownPrompt + "XY"));
    // The blanks are written in the current colours.
    EXPECT_EQ(console.cells[console::cellIndex(1, 40)].attribute, 7);
    // Column 30 held a letter and was blanked in colour 15; the text never reached column 40,
    // which still has 7.
    EXPECT_EQ(console.cells[console::cellIndex(1, 30)].attribute, 15);
    EXPECT_EQ(console.row, 2);
    EXPECT_EQ(console.column, 1);
}

TEST(AskLine, AnAnswerEndingInColumn80EndsItsLineOnce) {
    console::TextConsole console;
    const std::string answer(80 - shownPrompt.size(), 'a');
    EXPECT_EQ(ask(console, {answer, "\r"}), answer);
    EXPECT_EQ(rowCodes(console, 1), shownPrompt + answer);
    // The 53 letters fill row 1 exactly. Reaching column 80 and pressing Enter must together move
    // down one row; counted as two line ends they would lead to row 3.
    EXPECT_EQ(console.row, 2);
    EXPECT_EQ(console.column, 1);
}

TEST(AskLine, LongAnswersRunOverRowsAndScrollTheWindow) {
    console::TextConsole console;
    // A mark above the prompt that shows how far the window has scrolled.
    console::locate(console, 23, 1);
    console::putText(console, "above");
    // The last row that scrolls, row 25 being the key line's, so the answer scrolls the window as
    // soon as it needs a second row.
    console::locate(console, 24, 1);
    std::string answer;
    // 80 is not a multiple of 26, so neighbouring rows begin with different letters and a row
    // drawn in the wrong place shows.
    for (int i = 0; i < 255; ++i)
        answer.push_back(static_cast<char>('a' + i % 26));
    // Typed, then edited near its start and near its end after the window scrolled.
    std::string edited = answer;
    // Mirrors the keys below: Home and three times Right lead to index 3, where X overwrites d,
    // and Backspace has taken the last letter.
    edited[3] = 'X';
    edited.pop_back();
    // When Home is pressed the prompt has moved from row 24 up to row 21, so X belongs in column
    // 31 of row 21. An editor that still counted from row 24 would draw it in the wrong place.
    EXPECT_EQ(ask(console, {answer, "\b", home, right, right, right, "X", end, "\r"}), edited);

    // Prompt and answer take 282 cells: four rows, ending on row 23 after the line end
    // scrolled once more.
    const std::string shown = shownPrompt + edited;
    EXPECT_EQ(rowCodes(console, 19), padded("above"));
    // The first 240 cells are three full rows; the 41 left after the Backspace are padded to a
    // whole row.
    EXPECT_EQ(rowCodes(console, 20) + rowCodes(console, 21) + rowCodes(console, 22) +
                  rowCodes(console, 23),
              shown.substr(0, 240) + padded(shown.substr(240)));
    EXPECT_EQ(rowCodes(console, 24), padded(""));
    EXPECT_EQ(console.row, 24);
    EXPECT_EQ(console.column, 1);
}

} // namespace
