#pragma once
// The answer being typed at a question of the configuration program, and what each key does
// to it. The keys are the PC key texts: one byte, or 0 followed by a scan code.

#include <cstddef>
#include <string>
#include <string_view>

namespace config {

inline constexpr std::size_t answerLimit = 255;

struct AnswerEditor {
    std::string text;
    std::size_t cursor = 0; // 0 to the text's length: the character under the cursor
    bool insert = false;    // off: typing overwrites
    // Where the cell of the answer's first character would be if the row were endless: the
    // cell behind the question's blank; column 81 when the question ended in column 80.
    int startRow = 1;
    int startColumn = 1;
};

// What the program must do besides the change to the text.
enum class KeyEffect { none, bell, keyLine, enter, userBreak };

KeyEffect editKey(AnswerEditor& editor, std::string_view key);

} // namespace config
