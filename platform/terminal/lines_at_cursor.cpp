/*
 * Gathers a cursor move and the lines, cut to screen width and turned into UTF-8, in one string,
 * then sends it in one call.
 */
#include "platform/terminal/lines_at_cursor.h"

#include "platform/terminal/code_page_437.h"
#include "platform/terminal/screen_cells.h"
#include "platform/terminal/write_all.h"

#include <cstdint>

namespace platform {

void writeLinesAt(const Terminal& terminal, int row, int column,
                  const std::vector<std::string>& lines) {
    if (terminal.fd < 0) return;
    // The console's row where the terminal shows it, as the last update laid the screen out.
    const int shownRow = terminalRowOf(terminal.shown.layout, row);
    // A line break, unlike a cursor move, scrolls the terminal when the row is its last.
    std::string out = "\x1b[" + std::to_string(shownRow) + ";" + std::to_string(column) + "H" +
                      (column > 1 ? "\r\n" : "");
    // Testing at == 0 gives an empty line its own row; 80 characters fill one row, 81 take two.
    for (const std::string& line : lines)
        for (std::size_t at = 0; at == 0 || at < line.size(); at += screenColumns) {
            for (const char c : line.substr(at, screenColumns))
                appendUtf8(out, glyphShown(static_cast<std::uint8_t>(c),
                                           terminal.traits.missingGlyphs));
            out += "\r\n";
        }
    writeAllBestEffort(terminal.fd, out);
}

} // namespace platform
