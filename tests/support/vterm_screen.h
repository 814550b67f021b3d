#pragma once
// A terminal emulator for tests: bytes a program sends go in, and the cells, colours and
// cursor a user would see come out, in the console's own terms (code page 437 codes and PC
// colour numbers).

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

struct VtermScreen {
    VTerm* vterm = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 25;
    int columns = 80;
    bool cursorVisible = true;
    int cursorShape = 1; // libvterm's numbers: 1 block, 2 underline, 3 bar
    bool cursorBlinking = true;
    int bells = 0;          // BEL bytes seen
    bool altScreen = false; // the alternate screen is the one shown
    int mouseReports = 0;   // libvterm's mouse mode: 0 when no mouse reports are asked for
    std::string answers;    // what the emulator sends back (cursor reports), not yet taken

    explicit VtermScreen(int rows = 25, int columns = 80);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;
};

// One cell as the user sees it.
struct ShownCell {
    std::uint8_t character = 32; // code page 437 code of the cell's first character; an
                                 // empty cell is 32, a character outside code page 437 is 63
    int foreground = -1;         // PC colour 0-15; -1 the terminal's default or another colour
    int background = -1;         // PC colour 0-15 (a bright background shows as 8-15); -1 as above
    bool blink = false;
};

void feed(VtermScreen& screen, std::string_view bytes);
// Takes what the emulator answered since the last call (for example ESC [ row ; col R).
std::string takeAnswers(VtermScreen& screen);

// Rows and columns count from 1.
ShownCell cell(const VtermScreen& screen, int row, int column);
// The cell's attribute byte as the console stores it, or -1 when a colour is not a PC one.
int attributeOf(const ShownCell& cell);
// The attribute as a user sees it. A blank (code 32 or 255) shows only its background: its
// foreground and blink do not show, so it is the background alone (foreground black, no
// blink). -1 when a colour that shows is not a PC one (a terminal's default background is
// not black).
int visibleAttributeOf(const ShownCell& cell);
// Whether a user sees the cell as a buffer cell of that code and attribute: a blank (code 0,
// 32 or 255) as a blank in the attribute's background.
bool showsAs(const ShownCell& cell, std::uint8_t code, int attribute);
int cursorRow(const VtermScreen& screen);
int cursorColumn(const VtermScreen& screen);

// One row as code page 437 codes, one byte per column, trailing blanks kept.
std::string rowCodes(const VtermScreen& screen, int row);
// One row as UTF-8 text, trailing blanks kept.
std::string rowText(const VtermScreen& screen, int row);
// Whether text (code page 437 bytes) appears on one row of the screen.
bool screenContains(const VtermScreen& screen, std::string_view text);
// For failure messages: every row as text, then every row as attributes (two hex digits a
// cell, "--" where a colour is not a PC one), then the cursor.
std::string dump(const VtermScreen& screen);

} // namespace testing_support
