// Any bytes as a settings file: the reader gives two values or fails with "Input past end of
// file", and values that the file can hold exactly read back as written.

#include "settings/settings.h"
#include "console/program_end.h"
#include "tests/fuzz/check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzzing::check;

// Neither stage of the reader changes such a value.
bool readsBackExactly(std::string_view value) {
    if (value.find_first_of(std::string_view(",\0\n\r\x1a", 5)) != std::string_view::npos)
        return false;
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == '"'))
        return false;
    return value.empty() || value.back() != ' ';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    settings::Settings settings;
    try {
        settings = settings::readSettingsFrom({-1, bytes});
    } catch (const console::ProgramEnd& end) {
        check(end.kind == console::EndKind::failure && end.failure == 62);
        return 0;
    }
    // The values are made of the file's bytes: never more, never a NUL or an end-of-file mark.
    check(settings.modPath.size() + settings.playerPath.size() <= size);
    for (const std::string* value : {&settings.modPath, &settings.playerPath})
        check(value->find_first_of(std::string_view("\0\x1a", 2)) == std::string::npos);

    if (readsBackExactly(settings.modPath) && readsBackExactly(settings.playerPath)) {
        const std::string written = settings.modPath + "\r\n" + settings.playerPath + "\r\n";
        check(settings::readSettingsFrom({-1, written}) == settings);
    }
    return 0;
}
