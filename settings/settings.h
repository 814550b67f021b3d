#pragma once
// The settings file "vornload.cfg" in the current directory: the two directory prefixes that
// the configuration program writes and the loader reads, and the value-scanning rule that the
// reader and the answer input share.

#include <cstddef>
#include <string>
#include <string_view>

namespace settings {

inline constexpr const char* settingsFileName = "vornload.cfg";

// Byte strings in code page 437, used verbatim as prefixes.
struct Settings {
    std::string modPath;
    std::string playerPath;
    friend bool operator==(const Settings&, const Settings&) = default;
};

struct ScannedItem {
    std::string value;
    std::size_t next =
        0; // just behind the value: at the comma, behind the closing quote, or the end
};

// Blanks, tabs and line feeds are skipped; a value in double quotes is taken between the
// quotes, any other value up to the first comma without its trailing spaces.
ScannedItem scanItem(std::string_view text, std::size_t start);

// The same rule, giving where the value lies in text instead of a copy of it.
struct ScannedBounds {
    std::size_t first = 0;  // the value's first byte
    std::size_t length = 0; // its length
    std::size_t next = 0;   // as ScannedItem::next
};
ScannedBounds scanBounds(std::string_view text, std::size_t start);

// Where the reader takes its bytes from: an open file, or, with fd -1, bytes in memory (for
// tests and the fuzzer). Either way they are taken in blocks of 512.
struct SettingsSource {
    int fd = -1;
    std::string_view bytes;
};

// Reads modPath and then playerPath. A rejected read or a file that ends before a value
// starts raises its failure (62 for the end of the file).
Settings readSettingsFrom(SettingsSource source);

// Opens "vornload.cfg" in the current directory, reads it and closes it; every refusal of the
// system raises its failure (53 for a missing file, 75 for a refused access, ...).
Settings readSettings();

// Replaces "vornload.cfg" in the current directory with the two values, each followed by
// CR LF. The new content goes to a temporary file first and takes the old file's place only
// once it is on disk, so a failure leaves the old settings as they were.
void writeSettings(const Settings& settings);

} // namespace settings
