/*
 * Breaks message text into lines of limited width and writes them straight to a file descriptor,
 * bypassing the console's cell buffer. Both writers go through fitToColumns, and detached decides
 * between the terminal and standard error.
 */
#include "console/message_lines.h"

#include "console/text_console.h"
#include "platform/terminal/write_all.h"

#include <unistd.h>

namespace console {
namespace {

// Where the character behind the first messageColumns of the line starts; npos when the
// line fits.
std::size_t overflowOf(std::string_view line) {
    // Continuation bytes (10xxxxxx) are not counted, so the index returned is the first byte of a
    // character and a cut there never splits one.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && characters++ == messageColumns)
            return i;
    return std::string_view::npos;
}

} // namespace

std::string fitToColumns(std::string_view text) {
    std::string fitted;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        for (std::size_t cut; (cut = overflowOf(line)) != std::string_view::npos;) {
            // The search includes cut itself: after a word of exactly 79 characters the blank at
            // index 79 is found, and the full word stays on its line. A blank at index 0 is
            // refused, as it would give an empty line.
            const std::size_t blank = line.rfind(' ', cut);
            const bool atBlank = blank != std::string_view::npos && blank > 0;
            fitted.append(line.substr(0, atBlank ? blank : cut)) += '\n';
            line.remove_prefix(atBlank ? blank + 1 : cut);
        }
        fitted.append(line);
        if (end == std::string_view::npos) return fitted;
        fitted += '\n';
        text.remove_prefix(end + 1);
    }
}

void writeMessage(const TextConsole& console, std::string_view text) {
    const std::string fitted = fitToColumns(text);
    if (detached(console)) {
        platform::writeAllBestEffort(STDERR_FILENO, fitted);
        return;
    }
    std::string lines;
    for (char c : fitted) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    platform::writeAllBestEffort(console.terminal.fd, lines);
}

void awaitKeyAfterMessage(TextConsole& console, std::string_view prompt) {
    if (detached(console)) return;
    writeMessage(console, prompt);
    waitForKeyPastScreen(console);
    writeMessage(console, "\n");
}

} // namespace console
