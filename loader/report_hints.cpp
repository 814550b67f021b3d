/*
 * Adds a line of advice to a failure by filling end.hint, and leaves the end untouched when no
 * cause is recognised. Both functions act only on a failure without a hint, so the first hint set
 * stays.
 */
#include "loader/report_hints.h"

#include "console/failure_numbers.h"
#include "settings/settings.h"

#include <string>
#include <sys/stat.h>

namespace loader {
namespace {

bool isFailure(const console::ProgramEnd& end) {
    return end.kind == console::EndKind::failure && end.hint.empty();
}

bool exists(const char* path) {
    struct stat status {};
    // lstat does not follow links: a link whose target is gone still counts as existing.
    return ::lstat(path, &status) == 0;
}

} // namespace

void hintAtSettingsFailure(console::ProgramEnd& end) {
    if (isFailure(end) && end.failure == console::fileNotFound &&
        !exists(settings::settingsFileName))
        end.hint = "Run vorncfg here to write it.";
}

void hintAtListingFailure(console::ProgramEnd& end, std::string_view modPath,
                          listing::ListingChoice choice) {
    if (!isFailure(end)) return;
    const bool closed = !modPath.empty() && (modPath.back() == '/' || modPath.back() == '\\');
    // Trying the path with "/" added tells a folder named without its closing mark, such as
    // "mods", from a path that leads nowhere.
    if (!closed && !modPath.empty() && platform::hostDirectoryOf(std::string(modPath) + "/")) {
        end.hint = "End the folder with /.";
        return;
    }
    if (end.failure != console::fileNotFound || choice.allModules) return;
    const std::size_t others = listing::filesOnlyAllLists(modPath);
    if (others == 1)
        end.hint = "1 other module file is here: vornload --all lists it";
    else if (others > 1)
        end.hint = std::to_string(others) + " other module files are here: vornload --all lists them";
}

} // namespace loader
