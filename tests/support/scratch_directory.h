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

} // namespace testing_support
