#pragma once
// From vorn's argument back to the host file: a host path typed by hand, or modPath followed
// by the 12 cells of the listing ("SONG    .MOD"), resolved by the file system's own DOS name
// rules, the ones the listing was made with (short names, any case, Linux or DOS
// separators), where the loader has not handed over the file it checked.

#include <string>
#include <string_view>

namespace player {

// The argument's two parts as the messages name them.
struct ModuleArgument {
    std::string directory; // up to the last "\" or "/" (or a leading drive "C:"), included
    std::string name;      // the rest, without the blanks that pad the listing's name field
};

ModuleArgument splitArgument(std::string_view argument);

// Whether a host file of any kind has this path, taken as it is (a path holding a NUL byte
// has none).
bool hostFileExists(const std::string& path);

struct HostFile {
    bool directoryFound = false;
    bool found = false;
    bool literal = false;      // found as a host path typed by hand, not through a DOS name
    std::string hostDirectory; // when directoryFound
    std::string hostPath;      // when found
};

// checkedFile when it is given: the host file the loader checked the argument's cells
// against just before it started vorn (platform/file_system/handed_over_file.h), taken
// without a look at the folder. Else the argument itself when a host file of any kind has
// that path (a hand-typed host name), else the host file its DOS name maps to.
HostFile findHostFile(std::string_view argument, const std::string& checkedFile = {});

} // namespace player
