#pragma once
// The host file a program checked for one of its listed names just before it starts another
// program on that name: handed over in the child's environment beside the name, so that the
// child takes that very file and does not look the name up again, which a file added or
// removed in between could lead to another file. Through a shell script in between too.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// In the environment of the children started while it lives.
struct HandedOverFile {
    // Nothing is handed over for an empty hostPath.
    HandedOverFile(const std::string& name, const std::string& hostPath);
    ~HandedOverFile();
    HandedOverFile(const HandedOverFile&) = delete;
    HandedOverFile& operator=(const HandedOverFile&) = delete;
};

// The host file handed over to this program for name, when there is one for exactly that
// name. Taken out of the environment either way, so that it reaches no child of this one.
std::optional<std::string> takeHandedOverFile(std::string_view name);

} // namespace platform
