/*
 * Applies one key at a time to an AnswerEditor, changing its text, cursor and insert mode, and
 * returns a KeyEffect telling the caller what else the key calls for. editKey first sends keys
 * that have a scan code to editExtendedKey; a single byte goes through its own switch, where
 * several control codes are passed on as scan codes so that both ways in share one action. The
 * editing functions need a cursor no greater than the text's length and leave it so. Nothing is
 * drawn here.
 */
#include "config/answer_editor.h"

#include "platform/terminal/scan_codes.h"

#include <cstdint>

namespace config {

namespace {

// Only ASCII digits and letters count, so bytes from 128 up separate words as blanks do.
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
    // Overwriting leaves the length as it is, so it still works on a full text; at the end of the
    // text a character is added in either mode, and the limit applies.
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
    // From cursor 5 this types three blanks, up to 8; from 8 it types eight, up to 16. Blanks
    // typed before the limit is met stay in the text.
    do {
        if (typeCharacter(editor, ' ') == KeyEffect::bell) return KeyEffect::bell;
    } while (editor.cursor % 8 != 0);
    return KeyEffect::none;
}

void deleteLeft(AnswerEditor& editor) {
    if (editor.cursor > 0) {
        editor.text.erase(--editor.cursor, 1);
    } else if (!editor.text.empty()) {
        // At the start there is nothing to the left, so the first character goes instead and the
        // cursor stays at 0.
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
    // At the end of the text the move types a blank, which rings the bell when the text is full.
    editor.insert = false;
    return typeCharacter(editor, ' ');
}

// In "ab, cd" the cursor goes from 0 past "ab" to 2, then past ", " to 4; with no further word it
// ends at the text's length.
std::size_t nextWordStart(const AnswerEditor& editor) {
    const std::string& text = editor.text;
    std::size_t at = editor.cursor;
    while (at < text.size() && isWordCharacter(text[at]))
        ++at;
    while (at < text.size() && !isWordCharacter(text[at]))
        ++at;
    return at;
}

// Looks at the character before the cursor: in "ab, cd" it goes from 6 to 4, and from 4 to 0.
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
    // The cursor stays put; the call is there to end insert mode.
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
    using namespace platform;
    return (scan >= scanAltQ && scan <= scanAltP) || (scan >= scanAltA && scan <= scanAltL) ||
           (scan >= scanAltZ && scan <= scanAltM) || (scan >= scanShiftF1 && scan <= scanAltF10) ||
           (scan >= scanShiftF11 && scan <= scanAltF12);
}

KeyEffect editExtendedKey(AnswerEditor& editor, std::uint8_t scan) {
    using namespace platform;
    switch (scan) {
    case scanBreak:
        return KeyEffect::userBreak;
    case scanDelete:
        deleteUnder(editor);
        return KeyEffect::none;
    case scanLeft:
        // The index is unsigned, so 0 must be held here or it would wrap round.
        return move(editor, editor.cursor > 0 ? editor.cursor - 1 : 0);
    case scanRight:
        return moveRight(editor);
    case scanHome:
        return move(editor, 0);
    case scanEnd:
        return move(editor, editor.text.size());
    case scanCtrlLeft:
        return move(editor, previousWordStart(editor));
    case scanCtrlRight:
        return move(editor, nextWordStart(editor));
    case scanCtrlEnd:
        return deleteToEnd(editor);
    case scanInsert:
        return toggleInsert(editor);
    case scanUp:
    case scanDown:
    case scanCtrlPageDown:
    case scanCtrlHome:
        return KeyEffect::bell;
    default:
        // F1 to F12, PgUp, PgDn, Alt with a digit and the like do nothing.
        return isRefusedCombination(scan) ? KeyEffect::bell : KeyEffect::none;
    }
}

} // namespace

KeyEffect editKey(AnswerEditor& editor, std::string_view key) {
    if (const std::optional<std::uint8_t> scan = platform::scanCodeOf(key))
        return editExtendedKey(editor, *scan);
    if (key.size() != 1) return KeyEffect::none;

    // Unsigned, so that bytes from 128 up pass the test for 32 and above and are typed as
    // characters.
    const auto code = static_cast<std::uint8_t>(key[0]);
    switch (code) {
    case 13:
        editor.insert = false;
        return KeyEffect::enter;
    case 8:
        deleteLeft(editor);
        return KeyEffect::none;
    case 29:
        return editExtendedKey(editor, platform::scanLeft);
    case 28:
        return editExtendedKey(editor, platform::scanRight);
    case 11:
        return editExtendedKey(editor, platform::scanHome);
    case 14:
        return editExtendedKey(editor, platform::scanEnd);
    case 2:
        return editExtendedKey(editor, platform::scanCtrlLeft);
    case 6:
        return editExtendedKey(editor, platform::scanCtrlRight);
    case 5:
        return editExtendedKey(editor, platform::scanCtrlEnd);
    case 18:
        return editExtendedKey(editor, platform::scanInsert);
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
