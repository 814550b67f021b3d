#include "config/answer_editor.h"

#include <cstdint>

namespace config {

namespace {

bool isWordCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Control characters that go into the text like printable ones; every code from 32 up does.
bool isTakenAsCharacter(std::uint8_t code) {
    switch (code) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        return true;
    default:
        return code >= 32;
    }
}

KeyEffect typeCharacter(AnswerEditor& editor, char c) {
    if (editor.cursor < editor.text.size() && !editor.insert) {
        editor.text[editor.cursor++] = c;
        return KeyEffect::none;
    }
    if (editor.text.size() >= answerLimit) return KeyEffect::bell;
    editor.text.insert(editor.cursor++, 1, c);
    return KeyEffect::none;
}

// Blanks up to the next multiple of 8 of the cursor index, at least one.
KeyEffect typeTab(AnswerEditor& editor) {
    do {
        if (typeCharacter(editor, ' ') == KeyEffect::bell) return KeyEffect::bell;
    } while (editor.cursor % 8 != 0);
    return KeyEffect::none;
}

void deleteLeft(AnswerEditor& editor) {
    if (editor.cursor > 0) {
        editor.text.erase(--editor.cursor, 1);
    } else if (!editor.text.empty()) {
        editor.text.erase(0, 1);
    }
}

void deleteUnder(AnswerEditor& editor) {
    if (editor.cursor < editor.text.size()) editor.text.erase(editor.cursor, 1);
}

// Every move below ends insert mode.
KeyEffect move(AnswerEditor& editor, std::size_t cursor) {
    editor.cursor = cursor;
    editor.insert = false;
    return KeyEffect::none;
}

KeyEffect moveRight(AnswerEditor& editor) {
    if (editor.cursor < editor.text.size()) return move(editor, editor.cursor + 1);
    editor.insert = false;
    return typeCharacter(editor, ' ');
}

std::size_t nextWordStart(const AnswerEditor& editor) {
    const std::string& text = editor.text;
    std::size_t at = editor.cursor;
    while (at < text.size() && isWordCharacter(text[at]))
        ++at;
    while (at < text.size() && !isWordCharacter(text[at]))
        ++at;
    return at;
}

std::size_t previousWordStart(const AnswerEditor& editor) {
    const std::string& text = editor.text;
    std::size_t at = editor.cursor;
    while (at > 0 && !isWordCharacter(text[at - 1]))
        --at;
    while (at > 0 && isWordCharacter(text[at - 1]))
        --at;
    return at;
}

KeyEffect deleteToEnd(AnswerEditor& editor) {
    editor.text.erase(editor.cursor);
    return move(editor, editor.cursor);
}

KeyEffect deleteAll(AnswerEditor& editor) {
    editor.text.clear();
    return move(editor, 0);
}

KeyEffect toggleInsert(AnswerEditor& editor) {
    editor.insert = !editor.insert;
    return KeyEffect::none;
}

// Alt with a letter, and Shift, Ctrl or Alt with a function key.
bool isRefusedCombination(std::uint8_t scan) {
    return (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50) ||
           (scan >= 84 && scan <= 113) || (scan >= 135 && scan <= 140);
}

KeyEffect editExtendedKey(AnswerEditor& editor, std::uint8_t scan) {
    switch (scan) {
    case 0: // Ctrl+Break
        return KeyEffect::userBreak;
    case 83:
        deleteUnder(editor);
        return KeyEffect::none;
    case 75:
        return move(editor, editor.cursor > 0 ? editor.cursor - 1 : 0);
    case 77:
        return moveRight(editor);
    case 71:
        return move(editor, 0);
    case 79:
        return move(editor, editor.text.size());
    case 115:
        return move(editor, previousWordStart(editor));
    case 116:
        return move(editor, nextWordStart(editor));
    case 117:
        return deleteToEnd(editor);
    case 82:
        return toggleInsert(editor);
    case 72:  // up
    case 80:  // down
    case 118: // Ctrl+PgDn
    case 119: // Ctrl+Home
        return KeyEffect::bell;
    default:
        // F1 to F12, PgUp, PgDn, Alt with a digit and the like do nothing.
        return isRefusedCombination(scan) ? KeyEffect::bell : KeyEffect::none;
    }
}

} // namespace

KeyEffect editKey(AnswerEditor& editor, std::string_view key) {
    if (key.size() == 2 && key[0] == '\0')
        return editExtendedKey(editor, static_cast<std::uint8_t>(key[1]));
    if (key.size() != 1) return KeyEffect::none;

    const auto code = static_cast<std::uint8_t>(key[0]);
    switch (code) {
    case 13:
        editor.insert = false;
        return KeyEffect::enter;
    case 8:
        deleteLeft(editor);
        return KeyEffect::none;
    case 29:
        return editExtendedKey(editor, 75);
    case 28:
        return editExtendedKey(editor, 77);
    case 11:
        return editExtendedKey(editor, 71);
    case 14:
        return editExtendedKey(editor, 79);
    case 2:
        return editExtendedKey(editor, 115);
    case 6:
        return editExtendedKey(editor, 116);
    case 5:
        return editExtendedKey(editor, 117);
    case 18:
        return editExtendedKey(editor, 82);
    case 27:
    case 21:
        return deleteAll(editor);
    case 9:
        return typeTab(editor);
    case 20:
        return KeyEffect::keyLine;
    case 10:
        editor.insert = false;
        return KeyEffect::none;
    case 3:
        return KeyEffect::userBreak;
    case 7:
    case 12:
    case 30:
    case 31:
        return KeyEffect::bell;
    default:
        return isTakenAsCharacter(code) ? typeCharacter(editor, static_cast<char>(code))
                                        : KeyEffect::none;
    }
}

} // namespace config
