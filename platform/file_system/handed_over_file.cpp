/*
 * Hands one name and its host file to child processes through two environment variables, set on
 * construction, removed on destruction, and consumed by the reader.
 */
#include "platform/file_system/handed_over_file.h"

#include <cstdlib>

namespace platform {

namespace {

constexpr const char* nameVariable = "VORN_LISTED_NAME";
constexpr const char* fileVariable = "VORN_LISTED_FILE";

void forget() {
    ::unsetenv(nameVariable);
    ::unsetenv(fileVariable);
}

} // namespace

HandedOverFile::HandedOverFile(const std::string& name, const std::string& hostPath) {
    // Comes before the empty check, so that a pair inherited from the parent is dropped even then.
    forget();
    if (hostPath.empty()) return;
    ::setenv(nameVariable, name.c_str(), 1);
    ::setenv(fileVariable, hostPath.c_str(), 1);
}

HandedOverFile::~HandedOverFile() {
    forget();
}

std::optional<std::string> takeHandedOverFile(std::string_view name) {
    const char* handedName = std::getenv(nameVariable);
    const char* handedFile = std::getenv(fileVariable);
    std::optional<std::string> file;
    if (handedName != nullptr && handedFile != nullptr && *handedFile != '\0' && name == handedName)
        file = handedFile;
    // Only after the copy into file: unsetenv may invalidate the pointers getenv returned.
    forget();
    return file;
}

} // namespace platform
