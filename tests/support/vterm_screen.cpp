/*
 * Lets libvterm interpret a program's output and translates the result into code page 437 codes
 * and PC colours. Bytes enter through feed; during that call libvterm updates its own grid and
 * runs the callbacks, which record cursor look, bells, mouse mode and answers in the VtermScreen.
 * Cells are not copied: every query reads the grid afresh through rawCell, and the row, text and
 * dump functions build on that. Answers pile up until takeAnswers removes them.
 */
#include "tests/support/vterm_screen.h"

#include "platform/terminal/code_page_437.h"

#include <array>
#include <stdexcept>
#include <vterm.h>

namespace testing_support {
namespace {

// The colour tables here are written out again on purpose, not shared with the renderer: a
// wrong table there must show up as a wrong colour here.
constexpr std::array<int, 8> pcOfAnsi{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<std::array<std::uint8_t, 3>, 16> vgaColours{{{0x00, 0x00, 0x00},
                                                                  {0x00, 0x00, 0xAA},
                                                                  {0x00, 0xAA, 0x00},
                                                                  {0x00, 0xAA, 0xAA},
                                                                  {0xAA, 0x00, 0x00},
                                                                  {0xAA, 0x00, 0xAA},
                                                                  {0xAA, 0x55, 0x00},
                                                                  {0xAA, 0xAA, 0xAA},
                                                                  {0x55, 0x55, 0x55},
                                                                  {0x55, 0x55, 0xFF},
                                                                  {0x55, 0xFF, 0x55},
                                                                  {0x55, 0xFF, 0xFF},
                                                                  {0xFF, 0x55, 0x55},
                                                                  {0xFF, 0x55, 0xFF},
                                                                  {0xFF, 0xFF, 0x55},
                                                                  {0xFF, 0xFF, 0xFF}}};

// The default test comes first because a default colour also carries a concrete value that could
// match a PC colour. Palette colours keep their bright bit and have the low three bits reordered:
// index 9 is 8 + pcOfAnsi[1] = 12. Direct colours must match a table entry exactly.
int pcColourOf(const VTermColor& colour, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        const int index = colour.indexed.idx;
        if (index >= 16) return -1;
        return (index & 8) + pcOfAnsi[static_cast<std::size_t>(index & 7)];
    }
    for (std::size_t pc = 0; pc < vgaColours.size(); ++pc) {
        if (colour.rgb.red == vgaColours[pc][0] && colour.rgb.green == vgaColours[pc][1] &&
            colour.rgb.blue == vgaColours[pc][2])
            return static_cast<int>(pc);
    }
    return -1;
}

int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto& screen = *static_cast<VtermScreen*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        screen.cursorVisible = value->boolean != 0;
        break;
    case VTERM_PROP_CURSORSHAPE:
        screen.cursorShape = value->number;
        break;
    case VTERM_PROP_CURSORBLINK:
        screen.cursorBlinking = value->boolean != 0;
        break;
    case VTERM_PROP_ALTSCREEN:
        screen.altScreen = value->boolean != 0;
        break;
    case VTERM_PROP_MOUSE:
        screen.mouseReports = value->number;
        break;
    default:
        break;
    }
    // A nonzero result tells libvterm that the change is accepted, also for properties not
    // recorded here.
    return 1;
}

int onBell(void* user) {
    ++static_cast<VtermScreen*>(user)->bells;
    return 1;
}

void onOutput(const char* bytes, std::size_t size, void* user) {
    static_cast<VtermScreen*>(user)->answers.append(bytes, size);
}

// Callbacks not set stay null, and libvterm skips those. The table has static lifetime because
// libvterm keeps only a pointer to it.
const VTermScreenCallbacks screenCallbacks = [] {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = onTermProp;
    callbacks.bell = onBell;
    return callbacks;
}();

bool isBlank(std::uint8_t code) {
    return code == 0 || code == ' ' || code == 255;
}

// Turns positions counted from 1 into libvterm's, counted from 0. For a position off the grid
// libvterm fills in nothing, and the zeroed cell reads as empty.
VTermScreenCell rawCell(const VtermScreen& screen, int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen.screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
}

} // namespace

// libvterm keeps this object's address for its callbacks, which is one reason the type cannot be
// copied. The reset comes last: it starts the terminal with UTF-8 already chosen, and the cursor
// properties it sets already reach onTermProp.
VtermScreen::VtermScreen(int rows_, int columns_) : rows(rows_), columns(columns_) {
    vterm = vterm_new(rows, columns);
    if (vterm == nullptr) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vterm, 1);
    vterm_output_set_callback(vterm, onOutput, this);
    screen = vterm_obtain_screen(vterm);
    vterm_screen_set_callbacks(screen, &screenCallbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() {
    vterm_free(vterm);
}

// libvterm keeps its parser state between calls, so an escape sequence or UTF-8 character may be
// split across two of them.
void feed(VtermScreen& screen, std::string_view bytes) {
    vterm_input_write(screen.vterm, bytes.data(), bytes.size());
}

std::string takeAnswers(VtermScreen& screen) {
    std::string answers;
    answers.swap(screen.answers);
    return answers;
}

ShownCell cell(const VtermScreen& screen, int row, int column) {
    const VTermScreenCell raw = rawCell(screen, row, column);
    ShownCell shown;
    if (raw.chars[0] != 0) shown.character = platform::codeOf(raw.chars[0]).value_or('?');
    shown.foreground = pcColourOf(raw.fg, false);
    shown.background = pcColourOf(raw.bg, true);
    shown.blink = raw.attrs.blink != 0;
    return shown;
}

// Bit 7 is blink, bits 4 to 6 the background, bits 0 to 3 the foreground: 14 on 1 gives 0x1E,
// blinking 0x9E. A background above 7 does not fit its three bits, hence -1.
int attributeOf(const ShownCell& cell) {
    if (cell.foreground < 0 || cell.background < 0 || cell.background > 7) return -1;
    return (cell.blink ? 0x80 : 0) | cell.background << 4 | cell.foreground;
}

// A blank with background 1 and the default foreground gives 0x10 here, where attributeOf gives
// -1.
int visibleAttributeOf(const ShownCell& cell) {
    if (!isBlank(cell.character)) return attributeOf(cell);
    return cell.background >= 0 && cell.background <= 7 ? cell.background << 4 : -1;
}

bool showsAs(const ShownCell& cell, std::uint8_t code, int attribute) {
    // The mask drops blink and foreground from the expected attribute as well, so 0x9E is compared
    // as 0x10.
    if (isBlank(code))
        return isBlank(cell.character) && visibleAttributeOf(cell) == (attribute & 0x70);
    return cell.character == code && attributeOf(cell) == attribute;
}

int cursorRow(const VtermScreen& screen) {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(screen.vterm), &position);
    return position.row + 1;
}

int cursorColumn(const VtermScreen& screen) {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(screen.vterm), &position);
    return position.col + 1;
}

// Byte i belongs to column i + 1, which does not hold for rowText, where a character may take
// several bytes.
std::string rowCodes(const VtermScreen& screen, int row) {
    std::string codes;
    for (int column = 1; column <= screen.columns; ++column)
        codes += static_cast<char>(cell(screen, row, column).character);
    return codes;
}

std::string rowText(const VtermScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= screen.columns; ++column) {
        const VTermScreenCell raw = rawCell(screen, row, column);
        platform::appendUtf8(text, raw.chars[0] != 0 ? raw.chars[0] : U' ');
    }
    return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool screenContains(const VtermScreen& screen, std::string_view text) {
    for (int row = 1; row <= screen.rows; ++row)
        if (rowCodes(screen, row).find(text) != std::string::npos) return true;
    return false;
}

std::string dump(const VtermScreen& screen) {
    std::string out;
    for (int row = 1; row <= screen.rows; ++row)
        out += rowText(screen, row) + "|\n";
    for (int row = 1; row <= screen.rows; ++row) {
        for (int column = 1; column <= screen.columns; ++column) {
            static constexpr char digits[] = "0123456789abcdef";
            // The sign is tested before the digits are picked, since -1 would index outside the
            // table. 0x1E prints as "1e".
            const int attribute = attributeOf(cell(screen, row, column));
            out += attribute < 0 ? '-' : digits[attribute >> 4];
            out += attribute < 0 ? '-' : digits[attribute & 15];
        }
        out += '\n';
    }
    out += "cursor " + std::to_string(cursorRow(screen)) + "," +
           std::to_string(cursorColumn(screen)) + (screen.cursorVisible ? " shown" : " hidden") +
           "\n";
    return out;
}

} // namespace testing_support
