#include "platform/terminal/key_decoder.h"

#include "platform/terminal/code_page_437.h"
#include "platform/terminal/scan_codes.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace platform {
namespace {

constexpr char esc = '\x1b';

// Real key sequences are far shorter: one with more bytes than this before its final byte
// is garbage, however it arrives.
constexpr std::size_t maxSequenceBytes = 32;

// Laid out by hand as tables.
// clang-format off
enum Key : int {
    up, down, left, right, home, end, pageUp, pageDown, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12
};

struct PcCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

// F1 to F10 count up from F1 in each form.
constexpr PcCodes functionKey(int n) {
    return {static_cast<std::uint8_t>(scanF1 + n), static_cast<std::uint8_t>(scanShiftF1 + n),
            static_cast<std::uint8_t>(scanCtrlF1 + n), static_cast<std::uint8_t>(scanAltF1 + n)};
}

// The PC scan codes of each key, indexed by Key. Shift leaves the cursor keys as they are.
constexpr PcCodes pcCodes[] = {
    {scanUp, scanUp, scanCtrlUp, scanAltUp},
    {scanDown, scanDown, scanCtrlDown, scanAltDown},
    {scanLeft, scanLeft, scanCtrlLeft, scanAltLeft},
    {scanRight, scanRight, scanCtrlRight, scanAltRight},
    {scanHome, scanHome, scanCtrlHome, scanAltHome},
    {scanEnd, scanEnd, scanCtrlEnd, scanAltEnd},
    {scanPageUp, scanPageUp, scanCtrlPageUp, scanAltPageUp},
    {scanPageDown, scanPageDown, scanCtrlPageDown, scanAltPageDown},
    {scanInsert, scanInsert, scanCtrlInsert, scanAltInsert},
    {scanDelete, scanDelete, scanCtrlDelete, scanAltDelete},
    functionKey(0), functionKey(1), functionKey(2), functionKey(3), functionKey(4),
    functionKey(5), functionKey(6), functionKey(7), functionKey(8), functionKey(9),
    {scanF11, scanShiftF11, scanCtrlF11, scanAltF11},
    {scanF12, scanShiftF12, scanCtrlF12, scanAltF12},
};
// clang-format on

// Modifier bits as xterm counts them: its modifier parameter is 1 plus these.
constexpr unsigned shiftBit = 1;
constexpr unsigned altBit = 2;
constexpr unsigned ctrlBit = 4;
constexpr unsigned metaBit = 8;

struct Step {
    std::size_t length = 0; // bytes taken from the front
    std::string text;       // the key text; empty when the bytes are dropped
};

std::string extended(std::uint8_t code) {
    return std::string{'\0', static_cast<char>(code)};
}

// With several modifiers the PC keyboard lets Alt win over Ctrl, and Ctrl over Shift.
std::string keyText(int key, unsigned modifiers) {
    const PcCodes& codes = pcCodes[key];
    if (modifiers & (altBit | metaBit)) return extended(codes.alt);
    if (modifiers & ctrlBit) return extended(codes.ctrl);
    if (modifiers & shiftBit) return extended(codes.shift);
    return extended(codes.plain);
}

// Alt with a letter or digit, by the rows of the PC keyboard; other Alt combinations have
// no key text.
std::string altKey(unsigned char c) {
    struct Row {
        std::string_view keys;
        std::uint8_t firstCode;
    };
    static constexpr Row rows[] = {{"qwertyuiop", scanAltQ},
                                   {"asdfghjkl", scanAltA},
                                   {"zxcvbnm", scanAltZ},
                                   {"1234567890-=", scanAlt1}};
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    for (const Row& row : rows) {
        const std::size_t at = row.keys.find(static_cast<char>(c));
        if (at != std::string_view::npos)
            return extended(static_cast<std::uint8_t>(row.firstCode + at));
    }
    return {};
}

std::optional<unsigned> modifierBits(int parameter) {
    if (parameter <= 1) return 0u;
    if (parameter > 16) return std::nullopt;
    return static_cast<unsigned>(parameter - 1);
}

struct Params {
    int count = 0;          // "" is none, "1;5" and ";5" are two
    int values[2] = {0, 0}; // an empty parameter reads as 0
};

// Up to two numbers separated by ';'. Anything else (private markers, sub-parameters,
// intermediate bytes, more parameters) belongs to no key.
std::optional<Params> parseParams(std::string_view text) {
    Params params;
    if (text.empty()) return params;
    params.count = 1;
    for (const char c : text) {
        if (c == ';') {
            if (params.count == 2) return std::nullopt;
            ++params.count;
        } else if (c >= '0' && c <= '9') {
            int& value = params.values[params.count - 1];
            value = value * 10 + (c - '0');
            if (value > 999) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return params;
}

// Laid out by hand as tables.
// clang-format off
// Final bytes shared by CSI and SS3 sequences.
std::optional<int> cursorLikeKey(char final) {
    switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f1;
    case 'Q': return f2;
    case 'R': return f3;
    case 'S': return f4;
    default: return std::nullopt;
    }
}
// clang-format on

// xterm puts the modifier second ("1;5D"); its older forms put it first ("5D").
std::string cursorLikeText(int key, const Params& params, unsigned modifiers) {
    int modifier = 1;
    if (params.count == 1) modifier = params.values[0];
    if (params.count == 2) {
        if (params.values[0] > 1) return {};
        modifier = params.values[1];
    }
    const auto bits = modifierBits(modifier);
    return bits ? keyText(key, modifiers | *bits) : std::string{};
}

// Laid out by hand as tables.
// clang-format off
int rxvtArrow(char final) {
    switch (final) {
    case 'a': return up;
    case 'b': return down;
    case 'c': return right;
    default: return left;
    }
}
// clang-format on

struct NumberedKey {
    int key;
    unsigned modifiers;
};

// The VT220 numbering behind "CSI n ~", with rxvt's Home (7) and End (8). From 25 on the
// numbers are the shifted F3 to F10 of the Linux console and rxvt.
// Laid out by hand as tables.
// clang-format off
std::optional<NumberedKey> numberedKey(int number) {
    switch (number) {
    case 1: case 7: return NumberedKey{home, 0};
    case 2: return NumberedKey{insert, 0};
    case 3: return NumberedKey{del, 0};
    case 4: case 8: return NumberedKey{end, 0};
    case 5: return NumberedKey{pageUp, 0};
    case 6: return NumberedKey{pageDown, 0};
    case 11: case 12: case 13: case 14: case 15: return NumberedKey{f1 + number - 11, 0};
    case 17: case 18: case 19: case 20: case 21: return NumberedKey{f6 + number - 17, 0};
    case 23: return NumberedKey{f11, 0};
    case 24: return NumberedKey{f12, 0};
    case 25: case 26: return NumberedKey{f3 + number - 25, shiftBit};
    case 28: case 29: return NumberedKey{f5 + number - 28, shiftBit};
    case 31: case 32: case 33: case 34: return NumberedKey{f7 + number - 31, shiftBit};
    default: return std::nullopt;
    }
}
// clang-format on

std::string csiText(std::string_view paramText, char final, unsigned modifiers) {
    const auto params = parseParams(paramText);
    if (!params) return {};
    if (const auto key = cursorLikeKey(final)) return cursorLikeText(*key, *params, modifiers);
    switch (final) {
    case 'Z':
        return params->count == 0 ? extended(scanShiftTab) : std::string{};
    case 'a':
    case 'b':
    case 'c':
    case 'd': // rxvt's Shift with an arrow
        return params->count == 0 ? keyText(rxvtArrow(final), modifiers | shiftBit) : std::string{};
    case '~':
    case '$':
    case '^':
    case '@': {
        const auto numbered = numberedKey(params->values[0]);
        if (params->count == 0 || !numbered) return {};
        unsigned bits = numbered->modifiers | modifiers;
        if (final == '~') {
            const auto given = modifierBits(params->count == 2 ? params->values[1] : 1);
            if (!given) return {};
            bits |= *given;
        } else {
            // rxvt marks Shift with '$', Ctrl with '^' and both with '@'.
            if (params->count != 1) return {};
            bits |= final == '$' ? shiftBit : final == '^' ? ctrlBit : ctrlBit | shiftBit;
        }
        return keyText(numbered->key, bits);
    }
    default:
        return {};
    }
}

std::string ss3Text(std::string_view paramText, char final, unsigned modifiers) {
    const auto params = parseParams(paramText);
    if (!params) return {};
    if (const auto key = cursorLikeKey(final)) return cursorLikeText(*key, *params, modifiers);
    if (params->count != 0) return {};
    if (final >= 'a' && final <= 'd') return keyText(rxvtArrow(final), modifiers | ctrlBit); // rxvt
    // The numeric pad in application mode types what its keys show.
    if (final == 'M') return "\r";
    if (final == 'X') return "=";
    if (final >= 'j' && final <= 'y') return std::string(1, "*+,-./0123456789"[final - 'j']);
    return {};
}

bool isPrintableAscii(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

// bytes starts with ESC [.
std::optional<Step> csiStep(std::string_view bytes, unsigned modifiers) {
    if (bytes.size() < 3) return std::nullopt;
    if (bytes[2] == '[') { // the Linux console's F1 to F5: ESC [ [ A to ESC [ [ E
        if (bytes.size() < 4) return std::nullopt;
        const char c = bytes[3];
        if (c >= 'A' && c <= 'E') return Step{4, keyText(f1 + c - 'A', modifiers)};
        return Step{isPrintableAscii(static_cast<unsigned char>(c)) ? 4u : 3u, {}};
    }
    bool digitsOnly = true;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // '$' is an intermediate byte, except right after a number, where rxvt ends its
        // shifted keys with it.
        const bool final = (c >= 0x40 && c <= 0x7E) || (c == '$' && digitsOnly && i > 2);
        if (final && i > maxSequenceBytes) return Step{i + 1, {}};
        if (final)
            return Step{i + 1, csiText(bytes.substr(2, i - 2), static_cast<char>(c), modifiers)};
        if (c < 0x20 || c > 0x3F) return Step{i, {}}; // cut off by a control or non-ASCII byte
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    }
    return std::nullopt;
}

// bytes starts with ESC O.
std::optional<Step> ss3Step(std::string_view bytes, unsigned modifiers) {
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E && i > maxSequenceBytes) return Step{i + 1, {}};
        if (c >= 0x40 && c <= 0x7E)
            return Step{i + 1, ss3Text(bytes.substr(2, i - 2), static_cast<char>(c), modifiers)};
        if (c < 0x30 || c > 0x3F) return Step{i, i == 2 ? altKey('O') : std::string{}};
    }
    return std::nullopt;
}

// bytes starts with ESC ESC. rxvt sends Alt with a cursor or function key as Esc followed
// by that key's sequence; otherwise the first Esc is the Esc key.
std::optional<Step> doubleEscapeStep(std::string_view bytes) {
    if (bytes.size() < 3) return std::nullopt;
    if (bytes[2] == '[' || bytes[2] == 'O') {
        const auto inner =
            bytes[2] == '[' ? csiStep(bytes.substr(1), altBit) : ss3Step(bytes.substr(1), altBit);
        if (!inner) return std::nullopt;
        if (inner->text.size() == 2) return Step{inner->length + 1, inner->text};
    }
    return Step{1, std::string(1, esc)};
}

// bytes starts with ESC.
std::optional<Step> escapeStep(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto next = static_cast<unsigned char>(bytes[1]);
    if (next == '[') return csiStep(bytes, 0);
    if (next == 'O') return ss3Step(bytes, 0);
    if (next == esc) return doubleEscapeStep(bytes);
    if (next >= 0x80) { // Alt with a non-ASCII character has no key text
        const Utf8Char c = decodeUtf8(bytes.substr(1));
        if (c.length == 0) return std::nullopt;
        return Step{1 + c.length, {}};
    }
    return Step{2, altKey(next)};
}

// The key (or dropped bytes) at the front of bytes, or nothing while it is unfinished.
std::optional<Step> stepAt(std::string_view bytes) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == esc) return escapeStep(bytes);
    if (first == 0) return Step{1, {}}; // Ctrl+Space: no PC key text
    if (first == 127) return Step{1, "\b"};
    if (first < 0x80) return Step{1, std::string(1, static_cast<char>(first))};
    const Utf8Char c = decodeUtf8(bytes);
    if (c.length == 0) return std::nullopt;
    if (!c.valid) return Step{1, {}};
    const auto code = codeOf(c.character);
    return Step{c.length, code ? std::string(1, static_cast<char>(*code)) : std::string{}};
}

// Keeps an overlong unfinished sequence (ESC [ or ESC O and parameter bytes, perhaps after
// an Esc of its own) from growing: it is cut back to its introducer and one parameter byte
// that ends it where the whole would end (a digit while it holds only digits, since rxvt's
// '$' ends only those), and marked overlong, so that it gives no key.
void cutBack(KeyDecoder& decoder) {
    std::string& pending = decoder.pending;
    const std::size_t introducer = pending.starts_with("\x1b\x1b") ? 1 : 0;
    const bool digitsOnly = pending[introducer + 1] == '[' &&
                            pending.find_first_not_of("0123456789", introducer + 2) ==
                                std::string::npos;
    pending.resize(introducer + 2);
    pending += digitsOnly ? '0' : '<';
    decoder.overlong = true;
}

// What an unfinished front means once nothing more has come for loneEscapeMs: a lone Esc is
// the Esc key, ESC O is Alt+O, anything else is dropped.
Step resolveUnfinished(std::string_view bytes) {
    if (bytes[0] == esc && (bytes.size() == 1 || bytes[1] == esc))
        return Step{1, std::string(1, esc)};
    if (bytes == "\x1bO") return Step{2, altKey('O')};
    return Step{bytes.size(), {}};
}

} // namespace

void pushBytes(KeyDecoder& decoder, std::string_view bytes, std::int64_t nowMs) {
    if (bytes.empty()) return;
    decoder.pending.append(bytes);
    decoder.lastByteMs = nowMs;
}

std::string takeKey(KeyDecoder& decoder, std::int64_t nowMs) {
    while (!decoder.pending.empty()) {
        auto step = stepAt(decoder.pending);
        if (!step) {
            if (nowMs - decoder.lastByteMs < loneEscapeMs) {
                // Everything before the unfinished front is taken, so it is the whole
                // buffer; only a run of parameter bytes can make it this long.
                if (decoder.pending.size() > maxSequenceBytes + 1) cutBack(decoder);
                return {};
            }
            step = resolveUnfinished(decoder.pending);
        }
        if (decoder.overlong) {
            // An Esc in front of the cut sequence is still the Esc key, as it is when the
            // whole sequence arrives in one read; the sequence itself gives nothing.
            if (decoder.pending.starts_with("\x1b\x1b")) {
                step = Step{1, std::string(1, esc)};
            } else {
                step->text.clear();
                decoder.overlong = false;
            }
        }
        decoder.pending.erase(0, step->length);
        if (!step->text.empty()) return std::move(step->text);
    }
    return {};
}

std::int64_t msUntilKeyDue(const KeyDecoder& decoder, std::int64_t nowMs) {
    if (decoder.pending.empty()) return -1;
    if (stepAt(decoder.pending)) return 0;
    return std::max<std::int64_t>(0, decoder.lastByteMs + loneEscapeMs - nowMs);
}

} // namespace platform
