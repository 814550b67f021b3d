/*
 * Answers DOS path and directory search requests from the host's file tree. resolvePattern turns
 * text into a ResolvedPattern without looking up the directories it names, and hostDirectoryOf
 * then walks that pattern on disk one component at a time, matching DOS names against listings.
 * findFirst lists the last directory, filters by attribute and stores the results in the
 * DirectorySearch; findNext only steps through that store, so findFirst has to come first.
 * hostPathOf uses the same walk for the directory and hostNameIn for the final name.
 */
#include "platform/dos_file_system.h"

#include "platform/dos_names.h"
#include "platform/host_directory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t patternLimit = 128;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

std::optional<std::string> workingDirectory() {
    // getcwd reports ERANGE when the path and its terminating null do not fit, so the buffer
    // doubles (256, 512, 1024) until they do. Any other error, such as a working directory that
    // was removed, gives nothing.
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(buffer.find('\0'));
            return buffer;
        }
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

// Empty pieces are kept: "A\B\" splits at the backslash into "A", "B" and "", and an empty text
// gives one empty piece. resolvePattern depends on this, since an empty last piece tells it that
// no file name follows. The pieces are views into text and must not outlive it.
std::vector<std::string_view> splitAt(std::string_view text, bool (*separator)(char)) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separator(text[i])) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

std::optional<std::vector<std::string>> workingDirectoryNames() {
    const auto directory = workingDirectory();
    if (!directory || directory->empty() || directory->front() != '/') return std::nullopt;
    std::vector<std::string> names;
    for (std::string_view piece : splitAt(*directory, [](char c) { return c == '/'; })) {
        if (!piece.empty()) names.emplace_back(piece);
    }
    return names;
}

std::string childPath(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

bool isDirectoryEntry(int directoryFd, const NamedEntry& entry) {
    if (entry.type == DT_DIR) return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
    struct stat status {};
    return fstatat(directoryFd, entry.hostName.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// Nothing for a broken link or an entry that went away since the directory was read.
std::optional<std::uint8_t> attributeOf(int directoryFd, const NamedEntry& entry) {
    const char* name = entry.hostName.c_str();
    bool directory = entry.type == DT_DIR;
    bool regular = entry.type == DT_REG;
    if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
        struct stat status {};
        if (fstatat(directoryFd, name, &status, 0) != 0) return std::nullopt;
        directory = S_ISDIR(status.st_mode);
        regular = S_ISREG(status.st_mode);
    }
    std::uint8_t attribute = entry.hostName.front() == '.' ? attributeHidden : 0;
    // Devices, pipes and sockets end here as system entries, with no archive bit and no write
    // test.
    if (!directory && !regular) return attribute | attributeSystem;
    attribute |= directory ? attributeDirectory : attributeArchive;
    if (faccessat(directoryFd, name, W_OK, 0) != 0) {
        if (errno == ENOENT) return std::nullopt;
        attribute |= attributeReadOnly;
    }
    return attribute;
}

// The entry a name without wildcards stands for: the one with that DOS name, else the first
// whose own name resolves to it.
template <typename Entries, typename Accept>
auto chosenEntry(Entries& entries, Accept accept) -> decltype(&entries.front()) {
    // Two passes are needed because a DOS name match later in the list must win over an earlier
    // long name match. The result points into entries, so it is valid only while that container is
    // unchanged.
    for (auto& entry : entries) {
        if (entry.dosNameMatch && accept(entry)) return &entry;
    }
    for (auto& entry : entries) {
        if (entry.longNameMatch && accept(entry)) return &entry;
    }
    return nullptr;
}

std::optional<std::string> childDirectory(const std::string& directory, std::string_view component,
                                          std::string_view typed) {
    NameSelection selection = nameSelectionFor(component);
    if (selection.pattern.wildcards) return std::nullopt;
    // A host directory named as it stands needs no listing of its parent, which the user may
    // be allowed to pass through but not to read (a home folder of mode 0711). Only a name
    // that must be matched as a DOS name makes the parent be read.
    std::string asTyped = childPath(directory, typed);
    struct stat status {};
    if (::stat(asTyped.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return asTyped;
    const auto listed = listDirectory(directory, selection);
    if (!listed) return std::nullopt;
    const int fd = directoryFd(*listed);
    const NamedEntry* chosen = chosenEntry(
        listed->entries, [fd](const NamedEntry& entry) { return isDirectoryEntry(fd, entry); });
    if (chosen == nullptr) return std::nullopt;
    return childPath(directory, chosen->hostName);
}

// The last component is the file pattern and is left out of the walk. typedDirectories has one
// element for each component before it, which keeps index i valid in both lists. hostDirectories
// are real host names and are joined without matching.
std::optional<std::string> hostDirectoryOf(const ResolvedPattern& pattern) {
    std::string path = "/";
    for (const std::string& name : pattern.hostDirectories)
        path = childPath(path, name);
    for (std::size_t i = 0; i + 1 < pattern.components.size(); ++i) {
        auto child = childDirectory(path, pattern.components[i], pattern.typedDirectories[i]);
        if (!child) return std::nullopt;
        path = std::move(*child);
    }
    return path;
}

// The DOS name of one entry of a directory, or nothing when the directory does not hold it.
std::optional<std::string> dosNameIn(const std::string& hostDirectory, std::string_view hostName) {
    // The whole extension group has to be listed, since the N in a generated "~N" name depends on
    // the other names in the group.
    NameSelection selection = extensionGroupOf(hostName);
    const auto listed = listDirectory(hostDirectory, selection);
    if (!listed) return std::nullopt;
    for (const NamedEntry& entry : listed->entries) {
        if (entry.hostName == hostName) return entry.dosName;
    }
    return std::nullopt;
}

struct FoundEntry {
    DirectoryEntry entry;
    bool dosNameMatch = false;
    bool longNameMatch = false;
};

} // namespace

std::optional<std::string> currentDirectory(char drive) {
    if (upperLetter(drive) != defaultDrive) return std::nullopt;
    const auto names = workingDirectoryNames();
    if (!names) return std::nullopt;
    std::string text;
    for (const std::string& name : *names) {
        if (!text.empty()) text.push_back('\\');
        // A control code would act on the console instead of showing in the header.
        for (char c : upperCase(codePageName(name))) {
            const auto code = static_cast<unsigned char>(c);
            text.push_back(code < 32 || code == 127 ? '_' : c);
        }
    }
    return text;
}

PatternResolution resolvePattern(std::string_view pattern) {
    PatternResolution result;
    ResolvedPattern& resolved = result.resolved;
    std::string_view rest = pattern;
    if (pattern.size() >= 2 && pattern[1] == ':') {
        resolved.drive = upperLetter(pattern[0]);
        rest = pattern.substr(2);
    }
    const bool absolute = !rest.empty() && isSeparator(rest.front());
    if (!absolute) {
        auto names = resolved.drive == defaultDrive ? workingDirectoryNames() : std::nullopt;
        if (!names) return {DosError::noSuchDrive, {}};
        resolved.hostDirectories = std::move(*names);
    }
    const auto pieces = splitAt(absolute ? rest.substr(1) : rest, isSeparator);
    std::string fileName;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        const bool last = i + 1 == pieces.size();
        // Typed components are removed first and the working directory's names after them; going
        // above the root is an error. From /srv/data, "..\X" leaves "srv" as the host directory
        // and X as the file name. components and typedDirectories must shrink together, because
        // hostDirectoryOf reads them by the same index.
        if (piece == "..") {
            if (!resolved.components.empty()) {
                resolved.components.pop_back();
                resolved.typedDirectories.pop_back();
            } else if (!resolved.hostDirectories.empty()) {
                resolved.hostDirectories.pop_back();
            } else {
                return {DosError::badName, {}};
            }
        } else if (!piece.empty() && piece != ".") {
            auto component = resolveComponent(piece);
            if (!component) return {DosError::badName, {}};
            if (last) {
                fileName = std::move(*component);
            } else {
                resolved.components.push_back(std::move(*component));
                resolved.typedDirectories.emplace_back(piece);
            }
        }
    }
    // The 3 stands for the drive, colon and backslash, and each directory adds its own backslash:
    // C:\GAMES\*.TXT counts 3 + 5 + 6 = 14. The working directory's names are not counted, so a
    // deep one does not make a short relative pattern fail.
    std::size_t length = 3 + fileName.size();
    for (const std::string& component : resolved.components)
        length += component.size() + 1;
    if (length > patternLimit) return {DosError::badName, {}};
    // A pattern that is empty or ends in a separator, "." or ".." means everything in that
    // directory.
    resolved.components.push_back(fileName.empty() ? "*.*" : std::move(fileName));
    return result;
}

std::string patternText(const ResolvedPattern& pattern) {
    std::string text{pattern.drive, ':', '\\'};
    for (const std::string& name : pattern.hostDirectories) {
        text += upperCase(codePageName(name)) + "\\";
    }
    for (std::size_t i = 0; i < pattern.components.size(); ++i) {
        if (i != 0) text.push_back('\\');
        text += pattern.components[i];
    }
    return text;
}

std::optional<DirectoryEntry> findFirst(DirectorySearch& search, const ResolvedPattern& pattern,
                                        std::uint8_t attributeMask) {
    // Clearing the old state first means that after a failure findNext has nothing to hand out.
    search = {};
    if (pattern.components.empty()) return std::nullopt;
    auto directory = hostDirectoryOf(pattern);
    if (!directory) return std::nullopt;
    search.hostDirectory = std::move(*directory);
    NameSelection selection = nameSelectionFor(pattern.components.back());
    auto listed = listDirectory(search.hostDirectory, selection);
    if (!listed) return std::nullopt;
    const int fd = directoryFd(*listed);
    const std::uint8_t wanted = attributeHidden | attributeSystem | attributeDirectory;
    std::vector<FoundEntry> found;
    for (NamedEntry& named : listed->entries) {
        const auto attribute = attributeOf(fd, named);
        // Hidden, system and directory entries appear only when the mask asks for them, while
        // read-only and archive never exclude an entry. With a mask of 0, an ordinary file passes
        // and a directory does not.
        if (!attribute || (*attribute & wanted & ~attributeMask) != 0) continue;
        found.push_back({{std::move(named.dosName), *attribute, std::move(named.hostName)},
                         named.dosNameMatch,
                         named.longNameMatch});
    }
    if (selection.pattern.wildcards) {
        for (FoundEntry& entry : found)
            search.entries.push_back(std::move(entry.entry));
    } else if (FoundEntry* chosen = chosenEntry(found, [](const FoundEntry&) { return true; })) {
        // "longfilename" resolves to "LONGFILE.NAME", whose extension field is "NAM", but its own
        // DOS name has no extension. It was therefore listed outside its group with an empty DOS
        // name, and a second listing is needed to learn a name such as LONGFI~1.
        if (chosen->entry.name.empty()) {
            // Found by its own name: its DOS name comes from its own extension group.
            auto name = dosNameIn(search.hostDirectory, chosen->entry.hostName);
            if (!name) return std::nullopt;
            chosen->entry.name = std::move(*name);
        }
        search.entries.push_back(std::move(chosen->entry));
    }
    return findNext(search);
}

std::optional<DirectoryEntry> findNext(DirectorySearch& search) {
    if (search.next >= search.entries.size()) return std::nullopt;
    return search.entries[search.next++];
}

std::uint64_t freeSpace(const DirectorySearch& search) {
    struct statvfs status {};
    const std::string path = search.hostDirectory.empty() ? "/" : search.hostDirectory;
    if (statvfs(path.c_str(), &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

// The walk leaves out the last component, so the text has to end in a separator to include its
// last name: "C:\GAMES\" gives the GAMES directory, "C:\GAMES" its parent. An empty text gives the
// working directory.
std::optional<std::string> hostDirectoryOf(std::string_view dosDirectory) {
    const PatternResolution resolution = resolvePattern(dosDirectory);
    if (resolution.error != DosError::none) return std::nullopt;
    return hostDirectoryOf(resolution.resolved);
}

std::optional<std::string> hostNameIn(const std::string& hostDirectory, std::string_view dosName) {
    std::string name;
    for (char c : dosName) {
        if (c != ' ') name.push_back(c);
    }
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("*?") != std::string::npos) {
        return std::nullopt;
    }
    // A listed name may hold codes the resolving rule refuses (128-255): compare it as it is.
    NameSelection selection = nameSelectionFor(resolveComponent(name).value_or(upperCase(name)));
    const auto listed = listDirectory(hostDirectory, selection);
    if (!listed) return std::nullopt;
    const int fd = directoryFd(*listed);
    // Any kind of entry is accepted as long as its attributes can be read, which passes over
    // broken links.
    const NamedEntry* chosen = chosenEntry(listed->entries, [fd](const NamedEntry& entry) {
        return attributeOf(fd, entry).has_value();
    });
    if (chosen == nullptr) return std::nullopt;
    return chosen->hostName;
}

// For C:\A\B.TXT the name starts at 5, for C:B.TXT at 2 and for B.TXT at 0.
std::size_t nameStartOf(std::string_view dosPath) {
    const std::size_t separator = dosPath.find_last_of("\\/");
    if (separator != std::string_view::npos) return separator + 1;
    return dosPath.size() >= 2 && dosPath[1] == ':' ? 2 : 0;
}

// Splitting right after the separator keeps it on the directory part, as the directory walk needs.
// The name must belong to an existing entry; a file yet to be created gives nothing.
std::optional<std::string> hostPathOf(std::string_view dosPath) {
    const std::size_t nameStart = nameStartOf(dosPath);
    const auto directory = hostDirectoryOf(dosPath.substr(0, nameStart));
    if (!directory) return std::nullopt;
    const auto name = hostNameIn(*directory, dosPath.substr(nameStart));
    if (!name) return std::nullopt;
    return childPath(*directory, *name);
}

} // namespace platform
