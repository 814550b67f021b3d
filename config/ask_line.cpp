/*
 * Asks one question over and over until its answer scans as a single value. Each pass prints the
 * prompt, and readAnswer then runs a loop of showing the cursor, waiting for a key, letting
 * editKey change the text and redrawing the result. Enter hands the text to scanItem, while a
 * break leaves by exception through both functions.
 */
#include "config/ask_line.h"

#include "config/answer_display.h"
#include "config/answer_editor.h"
#include "settings/settings.h"
#include "console/program_end.h"

namespace config {

namespace {

std::string readAnswer(console::TextConsole& console) {
    AnswerEditor editor;
    editor.startRow = console.row;
    editor.startColumn = console.column;
    for (;;) {
        showAnswerCursor(console, editor);
        const std::string key = console::drawScreenAndWaitForKey(console);
        // Copied before editKey changes the text, because redrawAnswer is given both the old and
        // the new answer.
        const std::string before = editor.text;
        switch (editKey(editor, key)) {
        case KeyEffect::none:
            break;
        case KeyEffect::bell:
            console::putText(console, "\a");
            break;
        case KeyEffect::keyLine:
            console::toggleKeyLine(console);
            break;
        case KeyEffect::enter:
            leaveAnswer(console, editor);
            return editor.text;
        case KeyEffect::userBreak:
            // The report goes right after the text typed so far, never over a part of it.
            editor.cursor = editor.text.size();
            showAnswerCursor(console, editor);
            console.cursorShape = console::CursorShape::original;
            console::discardKeys(console);
            // Throws, so control never reaches the redraw below.
            console::reportBreak();
        }
        redrawAnswer(console, editor, before);
    }
}

// Accepted when nothing but blanks follows the value.
bool isWholeAnswer(std::string_view answer, std::size_t behindValue) {
    // A value that ends the answer passes too: a search from the text's end finds nothing and
    // gives npos.
    return answer.find_first_not_of(' ', behindValue) == std::string_view::npos;
}

} // namespace

std::string askLine(console::TextConsole& console, std::string_view prompt) {
    for (;;) {
        console::putText(console, prompt);
        console::putText(console, "? ");
        const std::string answer = readAnswer(console);
        settings::ScannedItem item = settings::scanItem(answer, 0);
        if (isWholeAnswer(answer, item.next)) return std::move(item.value);
        console::putLine(console, "");
        console::putLine(console, "Redo from start");
    }
}

} // namespace config
