#pragma once
// A small tmpfs mounted on an existing directory while it lives, for file systems that are
// full or read-only; mounted stays false where the process may not mount (not root, or no
// permission in its container), and the test then skips.

#include <cstddef>
#include <string>
#include <sys/mount.h>

namespace testing_support {

struct TmpfsMount {
    std::string path;
    bool mounted = false;

    TmpfsMount(std::string where, std::size_t bytes) : path(std::move(where)) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount() {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
};

inline bool remountReadOnly(const TmpfsMount& mount) {
    return mount.mounted &&
           ::mount(nullptr, mount.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace testing_support
