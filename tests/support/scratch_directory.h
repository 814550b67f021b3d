#pragma once
// A fresh empty directory for a test, removed again at its end; enter() makes it the working
// directory until then, for code that uses files of the current directory.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace testing_support {

struct ScratchDirectory {
    std::filesystem::path path;
    std::filesystem::path previous; // the working directory to go back to, once entered

    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!previous.empty()) std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

inline void enter(ScratchDirectory& directory, const std::filesystem::path& inside = {}) {
    if (directory.previous.empty()) directory.previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path / inside);
}

// A link in the directory to a file of the build: VORN_PLAYER and LD_PRELOAD split their
// values at blanks, and the checkout's own path may hold some.
inline std::string linkInside(const ScratchDirectory& directory, const std::string& target) {
    const std::filesystem::path link = directory.path / std::filesystem::path(target).filename();
    std::filesystem::create_symlink(target, link);
    return link.string();
}

} // namespace testing_support
