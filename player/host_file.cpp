#include "player/host_file.h"

#include "platform/file_system/dos_file_system.h"

#include <filesystem>
#include <sys/stat.h>

namespace player {

ModuleArgument splitArgument(std::string_view argument) {
    const std::size_t nameStart = platform::nameStartOf(argument);
    ModuleArgument split{std::string(argument.substr(0, nameStart)),
                         std::string(argument.substr(nameStart))};
    std::string& name = split.name;
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos) {
        std::size_t padding = dot;
        while (padding > 0 && name[padding - 1] == ' ')
            --padding;
        name.erase(padding, dot - padding);
    }
    name.erase(name.find_last_not_of(' ') + 1);
    return split;
}

bool hostFileExists(const std::string& path) {
    struct stat info {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0;
}

HostFile findHostFile(std::string_view argument, const std::string& checkedFile) {
    HostFile file;
    if (!checkedFile.empty()) {
        file.directoryFound = true;
        file.found = true;
        file.hostPath = checkedFile;
        file.hostDirectory = std::filesystem::path(file.hostPath).parent_path();
        return file;
    }
    // A host name typed by hand is that file, whatever the DOS names of its folder map to
    // (song.mod beside SONG.MOD is song.mod): a name with no DOS reading (a long name,
    // blanks, any case) is taken as it is too.
    const std::string literal(argument);
    if (hostFileExists(literal)) {
        const std::string parent = std::filesystem::path(literal).parent_path();
        file.directoryFound = true;
        file.found = true;
        file.literal = true;
        file.hostDirectory = parent.empty() ? "." : parent;
        file.hostPath = literal;
        return file;
    }
    // Only names that no host file has go through the DOS names: the listing's 12 cells.
    if (auto path = platform::hostPathOf(argument)) {
        file.directoryFound = true;
        file.found = true;
        file.hostPath = std::move(*path);
        file.hostDirectory = std::filesystem::path(file.hostPath).parent_path();
        return file;
    }
    // Only a file that is not there needs its folder on its own, for the message.
    if (const auto directory = platform::hostDirectoryOf(splitArgument(argument).directory)) {
        file.directoryFound = true;
        file.hostDirectory = *directory;
    }
    return file;
}

} // namespace player
