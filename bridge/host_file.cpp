/*
 * Splits a module argument into directory and bare name, and finds the matching file on the host.
 * The lookup settles the directory first, so a caller can tell a missing directory from a missing
 * file.
 */
#include "bridge/host_file.h"

#include "platform/dos_file_system.h"

namespace bridge {

ModuleArgument splitArgument(std::string_view argument) {
    const std::size_t nameStart = platform::nameStartOf(argument);
    ModuleArgument split{std::string(argument.substr(0, nameStart)),
                         std::string(argument.substr(nameStart))};
    std::string& name = split.name;
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos) {
        std::size_t padding = dot;
        // "SONG  .MOD" has its dot at 6; padding stops at 4 and the name becomes "SONG.MOD".
        while (padding > 0 && name[padding - 1] == ' ')
            --padding;
        name.erase(padding, dot - padding);
    }
    // For a name of blanks only, npos + 1 wraps to 0 and everything is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return split;
}

HostFile findHostFile(std::string_view argument) {
    HostFile file;
    const auto directory = platform::hostDirectoryOf(splitArgument(argument).directory);
    if (!directory) return file;
    file.directoryFound = true;
    file.hostDirectory = *directory;
    if (auto path = platform::hostPathOf(argument)) {
        file.found = true;
        file.hostPath = std::move(*path);
    }
    return file;
}

} // namespace bridge
