/*
 * Finds where one value lies in a text and where scanning goes on; scanItem copies what scanBounds
 * locates, so both keep one rule.
 */
#include "settings/settings.h"

namespace settings {

ScannedBounds scanBounds(std::string_view text, std::size_t start) {
    std::size_t at = start < text.size() ? start : text.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n'))
        ++at;

    if (at < text.size() && text[at] == '"') {
        const std::size_t first = at + 1;
        const std::size_t closing = text.find('"', first);
        // An unclosed quote takes the rest of the text, trailing spaces included.
        if (closing == std::string_view::npos) return {first, text.size() - first, text.size()};
        return {first, closing - first, closing + 1};
    }

    std::size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    std::size_t last = comma;
    while (last > at && text[last - 1] == ' ')
        --last;
    // From 0, "  a ,b" gives first 2, length 1, next 4.
    return {at, last - at, comma};
}

ScannedItem scanItem(std::string_view text, std::size_t start) {
    const ScannedBounds bounds = scanBounds(text, start);
    return {std::string(text.substr(bounds.first, bounds.length)), bounds.next};
}

} // namespace settings
