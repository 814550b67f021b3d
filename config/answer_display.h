#pragma once
// Showing the answer being typed: it runs on from the question over as many rows as it
// needs, and the text window scrolls when it reaches the bottom.

#include "config/answer_editor.h"
#include "console/text_console.h"

#include <string_view>

namespace config {

// The text changed from before to editor.text: redraws it from the first changed character
// and blanks the cells that a shorter text left over.
void redrawAnswer(console::TextConsole& console, AnswerEditor& editor, std::string_view before);

// Shows the cursor on the character under the editor cursor, in the shape of the mode.
void showAnswerCursor(console::TextConsole& console, AnswerEditor& editor);

// After Enter: the cursor hidden where it stood, then a line end.
void leaveAnswer(console::TextConsole& console, AnswerEditor& editor);

} // namespace config
