#pragma once
// A small tmpfs mounted on an existing directory while it lives, for file systems that are
// full or read-only; mounted stays false where the process may not mount (not root, or no
// permission in its container), and the test then skips.

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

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

// Fills the file system of a directory to its last byte, with a file named "filler" there.
inline void fillFileSystem(const std::string& directory) {
    const int fd = ::open((directory + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

// "big" (5 GiB, more than a 32-bit count of bytes holds) and "full" (64 KiB, to be filled
// once the test has put its files there) in parent, for the free-space figures.
struct BigAndFullFileSystems {
    static constexpr std::uint64_t bigBytes = std::uint64_t{5} << 30;
    TmpfsMount big;
    TmpfsMount full;

    explicit BigAndFullFileSystems(const std::filesystem::path& parent)
        : big(madeDirectory(parent / "big"), bigBytes),
          full(madeDirectory(parent / "full"), 64 << 10) {}
    bool mounted() const { return big.mounted && full.mounted; }

  private:
    static std::string madeDirectory(const std::filesystem::path& path) {
        std::filesystem::create_directories(path);
        return path.string();
    }
};

} // namespace testing_support
