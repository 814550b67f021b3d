#include "config/answer_display.h"

#include <algorithm>

namespace config {

namespace {

using console::screenColumns;
using console::windowRows;

int offsetOf(const AnswerEditor& editor, std::size_t index) {
    return editor.startColumn - 1 + static_cast<int>(index);
}
int rowOf(const AnswerEditor& editor, std::size_t index) {
    return editor.startRow + offsetOf(editor, index) / screenColumns;
}
int columnOf(const AnswerEditor& editor, std::size_t index) {
    return offsetOf(editor, index) % screenColumns + 1;
}

// Scrolls the text window until the cell of the index lies inside it.
void bringIntoWindow(console::TextConsole& console, AnswerEditor& editor, std::size_t index) {
    while (rowOf(editor, index) > windowRows) {
        console::locate(console, windowRows, 1);
        console::putLine(console, "");
        --editor.startRow;
    }
}

void putCharacter(console::TextConsole& console, char c) {
    console::putText(console, std::string_view(&c, 1));
}

} // namespace

void redrawAnswer(console::TextConsole& console, AnswerEditor& editor, std::string_view before) {
    const std::string& after = editor.text;
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t first = 0;
    while (first < common && before[first] == after[first])
        ++first;
    const std::size_t end = std::max(before.size(), after.size());
    if (first == end) return;

    bringIntoWindow(console, editor, end - 1);
    console::locate(console, rowOf(editor, first), columnOf(editor, first));
    // Written one by one, so the cells run on from row to row as typed text does.
    for (std::size_t index = first; index < end; ++index)
        putCharacter(console, index < after.size() ? after[index] : ' ');
}

void showAnswerCursor(console::TextConsole& console, AnswerEditor& editor) {
    bringIntoWindow(console, editor, editor.cursor);
    console::locate(console, rowOf(editor, editor.cursor), columnOf(editor, editor.cursor), 1);
    console.cursorShape =
        editor.insert ? console::CursorShape::block : console::CursorShape::underline;
}

void leaveAnswer(console::TextConsole& console, AnswerEditor& editor) {
    const int offset = offsetOf(editor, editor.cursor);
    if (editor.cursor == editor.text.size() && offset > 0 && offset % screenColumns == 0) {
        // The line ended in column 80: as after any text written up to there, the cursor
        // waits behind that cell, and the line end goes only to the row below.
        const int row = rowOf(editor, editor.cursor) - 1;
        console::locate(console, row, screenColumns);
        putCharacter(console, static_cast<char>(console::readCell(console, row, screenColumns)));
    } else {
        console::locate(console, rowOf(editor, editor.cursor), columnOf(editor, editor.cursor));
    }
    console.cursorVisible = false;
    console.cursorShape = console::CursorShape::original;
    console::putLine(console, "");
}

} // namespace config
