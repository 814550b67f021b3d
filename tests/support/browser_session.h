#pragma once
// The loader brought to its browser screen in a pseudo-terminal: its settings file, its
// module files, and where the highlight stands as a user sees it.

#include "tests/support/files.h"
#include "tests/support/pty_session.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// "vornload.cfg" in folder, as the configuration program writes it.
inline void writeLoaderSettings(const std::filesystem::path& folder, std::string_view modPath,
                                std::string_view playerPath) {
    writeBytes(folder / "vornload.cfg",
               std::string(modPath) + "\r\n" + std::string(playerPath) + "\r\n");
}

inline void makeModules(const std::filesystem::path& folder,
                        const std::vector<std::string>& names) {
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) { // a name may lead through folders
        std::filesystem::create_directories((folder / name).parent_path());
        writeBytes(folder / name, "");
    }
}

// Module names that sort as they are numbered: M01.MOD, M02.MOD, ..., or M001.MOD, ... for
// a hundred or more.
inline std::vector<std::string> numberedModules(int count) {
    const std::size_t digits = std::max<std::size_t>(2, std::to_string(count).size());
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        const std::string number = std::to_string(i);
        // Appended piece by piece: GCC 12 warns of a false overlap in "M" + std::string(...).
        std::string name = "M";
        name.append(digits - number.size(), '0');
        name += number;
        name += ".MOD";
        names.push_back(std::move(name));
    }
    return names;
}

// The loader in folder, with COMSPEC unset unless environment sets it.
inline PtyProgram loaderIn(const std::filesystem::path& folder,
                           std::vector<std::string> environment = {}) {
    environment.insert(environment.begin(), "COMSPEC");
    return PtyProgram{.path = VORNLOAD_PATH,
                      .arguments = {},
                      .environment = std::move(environment),
                      .workingDirectory = folder.string()};
}

inline constexpr std::string_view helpTextEnd = " to exit Vorn Loader.";

inline bool showsHelpText(const VtermScreen& screen) {
    return screenContains(screen, helpTextEnd);
}

// Past the title screen to the finished browser screen.
inline bool reachBrowser(PtySession& session) {
    if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }))
        return false;
    sendBytes(session, " ");
    return pumpUntil(session, showsHelpText);
}

// Black on cyan over the 12 cells of an entry.
inline bool highlightedAt(const VtermScreen& screen, int row, int column) {
    for (int i = 0; i < 12; ++i)
        if (attributeOf(cell(screen, row, column + i)) != 0x30) return false;
    return true;
}

// Every entry position of the 18-column layout that shows the highlight colours.
inline std::vector<std::pair<int, int>> highlightedEntries(const VtermScreen& screen) {
    std::vector<std::pair<int, int>> found;
    for (int row = 1; row <= 24; ++row)
        for (const int column : {1, 19, 37, 55})
            if (highlightedAt(screen, row, column)) found.emplace_back(row, column);
    return found;
}

inline bool onlyHighlightAt(const VtermScreen& screen, int row, int column) {
    return highlightedEntries(screen) == std::vector<std::pair<int, int>>{{row, column}};
}

// The 12 cells of an entry as code page 437 bytes.
inline std::string entryAt(const VtermScreen& screen, int row, int column) {
    return rowCodes(screen, row).substr(static_cast<std::size_t>(column - 1), 12);
}

} // namespace testing_support
