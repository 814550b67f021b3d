// Real files with fuzzed names in a folder of their own, listed as the loader lists them:
// every listed name is a unique, valid 8.3 name, and its 12 cells, looked up by the DOS name
// rules (as the loader checks them at Enter before it hands vorn the file), lead back to the
// listed file itself and never to another. vorn's own lookup takes a host name typed by hand
// first, so a host file named like another file's cells ("P" and 11 blanks) is not its case.

#include "console/text_console.h"
#include "loader/directory_listing.h"
#include "platform/file_system/dos_file_system.h"
#include "platform/file_system/dos_names.h"
#include "tests/fuzz/check.h"
#include "tests/support/files.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzzing::check;

// Room on the listing's screen for every entry without scrolling.
constexpr std::size_t maximumFiles = 16;
constexpr int fieldStep = 18;

std::vector<std::string> namesOf(std::string_view bytes) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= bytes.size() && names.size() < maximumFiles) {
        std::size_t end = bytes.find_first_of(std::string_view("/\0", 2), at);
        if (end == std::string_view::npos) end = bytes.size();
        std::string name(bytes.substr(at, std::min<std::size_t>(end - at, 40)));
        if (!name.empty() && name != "." && name != ".." && name.front() != '.') names.push_back(name);
        at = end + 1;
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A short folder name, so that the folder itself always has a DOS path.
    static const fs::path folder = "/tmp/vf" + std::to_string(::getpid() % 100000);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::set<std::string> created;
    for (const std::string& name :
         namesOf(std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::ofstream out(folder / name, std::ios::binary);
        if (out) {
            out << name; // each file holds its own name, to tell which one a lookup found
            created.insert(name);
        }
    }

    if (created.empty()) return 0; // an empty listing is a failure report, not a screen

    console::TextConsole console; // detached: only the cells
    loader::showDirectoryListing(console, folder.string() + "/*.*");
    std::set<std::string> listedNames;
    std::set<std::string> reached;
    for (int row = 2; row <= console::windowRows; ++row) {
        for (int column = 1; column + 11 <= 4 * fieldStep; column += fieldStep) {
            std::string cells;
            for (int i = 0; i < 12; ++i)
                cells += static_cast<char>(console::readCell(console, row, column + i));
            if (cells.find("Bytes free") != std::string::npos || cells == std::string(12, ' '))
                continue;
            // The 8.3 name without the padding of its two fields.
            std::string name = cells.substr(0, 8);
            name.erase(name.find_last_not_of(' ') + 1);
            std::string extension = cells.substr(9, 3);
            extension.erase(extension.find_last_not_of(' ') + 1);
            if (!extension.empty()) name += "." + extension;
            check(platform::isShortName(name));
            check(listedNames.insert(name).second);
            const auto hostPath = platform::hostPathOf(folder.string() + "/" + cells);
            check(hostPath.has_value());
            const std::string hostName = fs::path(*hostPath).filename().string();
            check(created.count(hostName) == 1);
            check(testing_support::fileBytes(*hostPath) == hostName);
            check(reached.insert(hostName).second);
        }
        if (listedNames.size() == created.size()) break;
    }
    check(reached.size() == created.size());
    fs::remove_all(folder);
    return 0;
}
