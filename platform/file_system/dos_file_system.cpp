/*
 * Turns paths and patterns typed in the DOS manner into host directories and entries, and searches
 * those directories as DOS programs do. resolvePattern works on the text alone, with the working
 * directory as the start of a relative path; hostDirectoryOf then walks the result on the disk,
 * one component at a time. findFirst opens the directory and fills the DirectorySearch that
 * findNext goes on from, so findFirst must come first. hostPathOf goes the other way for one
 * listed name, from DOS path to host path. Failures come back as an empty optional or a DosError.
 */
#include "platform/file_system/dos_file_system.h"

#include "platform/file_system/dos_names.h"
#include "platform/file_system/host_directory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Counted in characters of the DOS text, with the drive, colon and backslash but without the
// working directory's own folders.
constexpr std::size_t patternLimit = 128;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// getcwd reports ERANGE when the buffer is too small, so the buffer doubles from 256 until the
// path fits. Any other error, such as a working directory that has been deleted, gives nothing.
std::optional<std::string> workingDirectory() {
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

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty piece.
// The loop runs one past the end so that the last piece is closed too. The pieces are views, so
// the text must outlive them.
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

// The root directory gives an empty list, which is not the same as nothing: nothing means that
// there is no usable absolute path.
std::optional<std::vector<std::string>> workingDirectoryNames() {
    const auto directory = workingDirectory();
    if (!directory || directory->empty() || directory->front() != '/') return std::nullopt;
    std::vector<std::string> names;
    for (std::string_view piece : splitAt(*directory, [](char c) { return c == '/'; })) {
        if (!piece.empty()) names.emplace_back(piece);
    }
    return names;
}

// The root already ends with "/", so "/" and "mods" give "/mods", not "//mods".
std::string childPath(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// The type the directory reported settles most entries without a system call. A link, or an entry
// whose type the file system did not tell, needs fstatat, which follows the link with flag 0, so a
// link to a folder counts as a folder and a broken one does not.
bool isDirectoryEntry(int directoryFd, const NamedEntry& entry) {
    if (entry.type == DT_DIR) return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
    struct stat status {};
    return fstatat(directoryFd, std::string(entry.hostName).c_str(), &status, 0) == 0 &&
           S_ISDIR(status.st_mode);
}

// Nothing for a broken link or a directory that went away since the listing was read. Only
// directories are asked whether the user may write them: a listing shows "<DIR>" only for a
// directory with no other attribute, while a file shows no sign of it, and asking for each of
// many thousands of files would cost more than the rest of the listing. A file is read-only
// where its file system is mounted read-only, and so is a directory that is not to be asked.
std::optional<std::uint8_t> attributeOf(int directoryFd, const NamedEntry& entry,
                                        bool readOnlyFileSystem, bool askDirectories = true) {
    // For a link these two describe what it points to, since the call below follows it.
    bool directory = entry.type == DT_DIR;
    bool regular = entry.type == DT_REG;
    if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
        struct stat status {};
        if (fstatat(directoryFd, std::string(entry.hostName).c_str(), &status, 0) != 0)
            return std::nullopt;
        directory = S_ISDIR(status.st_mode);
        regular = S_ISREG(status.st_mode);
    }
    // A leading dot is the host's sign for a hidden file. The bit is set before the kinds are told
    // apart, so it goes with each of them.
    std::uint8_t attribute = entry.hostName.front() == '.' ? attributeHidden : 0;
    // What is neither a folder nor a regular file, such as a device, a socket or a pipe, counts as
    // a system file, which a search passes over unless its mask asks for such files.
    if (!directory && !regular) return attribute | attributeSystem;
    if (regular) return attribute | attributeArchive | (readOnlyFileSystem ? attributeReadOnly : 0);
    attribute |= attributeDirectory;
    if (!askDirectories) return attribute | (readOnlyFileSystem ? attributeReadOnly : 0);
    // An entry gone in the meantime is left out. Any other refusal means read-only, including the
    // one a read-only mount gives, so the mount flag is not looked at on this path.
    if (faccessat(directoryFd, std::string(entry.hostName).c_str(), W_OK, 0) != 0) {
        if (errno == ENOENT) return std::nullopt;
        attribute |= attributeReadOnly;
    }
    return attribute;
}

// When the question itself fails, the file system counts as writable.
bool onReadOnlyFileSystem(int directoryFd) {
    struct statvfs status {};
    return fstatvfs(directoryFd, &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

// The entry a name without wildcards stands for: the first accepted one with that DOS name,
// else the first accepted one whose own name resolves to it.
template <typename Accept>
std::optional<NamedEntry> chosenEntry(const NameSelection& names, Accept accept) {
    // Places are remembered instead of entries, and they are tried only after the whole pass,
    // because an acceptable DOS name further on must win over a long name met earlier.
    std::vector<EntryCursor> longNameMatches;
    for (EntryCursor cursor;;) {
        // Copied before nextEntry moves the cursor on, so that the same entry can be read again
        // from here.
        const EntryCursor at = cursor;
        auto entry = nextEntry(names, cursor);
        if (!entry) break;
        if (entry->dosNameMatch && accept(*entry)) return entry;
        if (entry->longNameMatch) longNameMatches.push_back(at);
    }
    for (EntryCursor at : longNameMatches) {
        auto entry = nextEntry(names, at);
        if (accept(*entry)) return entry;
    }
    return std::nullopt;
}

// component is the resolved form, used for matching, and typed is what the user wrote, used as a
// host name. Wildcards are refused, as a folder on the way must be one definite folder.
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
    const auto stream = readDirectory(directory, selection);
    if (!stream) return std::nullopt;
    // The descriptor belongs to the stream, which therefore has to stay open while the entries are
    // being tested.
    const int fd = directoryFd(*stream);
    const auto chosen =
        chosenEntry(selection, [fd](const NamedEntry& entry) { return isDirectoryEntry(fd, entry); });
    if (!chosen) return std::nullopt;
    return childPath(directory, chosen->hostName);
}

// The last component is the file pattern and is not walked: with components "MODS" and "*.MOD"
// only "MODS" is looked up, next to its typed form "mods". The host directories in front are real
// names already and are joined without matching.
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
    // The number in a generated name depends on the other names with the same extension, so that
    // whole group is read even though one name is wanted.
    NameSelection selection = extensionGroupOf(hostName);
    if (!readDirectory(hostDirectory, selection)) return std::nullopt;
    EntryCursor cursor;
    while (auto entry = nextEntry(selection, cursor)) {
        if (entry->hostName == hostName) return std::move(entry->dosName);
    }
    return std::nullopt;
}

// An entry with one of these bits is found only when the mask has that bit too. The read-only and
// archive bits never keep an entry out.
constexpr std::uint8_t searchedOnlyByMask = attributeHidden | attributeSystem | attributeDirectory;

// The attribute of an entry the search may hand out, or nothing.
std::optional<std::uint8_t> foundAttribute(const DirectorySearch& search, const NamedEntry& entry) {
    const auto attribute =
        attributeOf(directoryFd(search.directory), entry, search.readOnlyFileSystem,
                    search.askDirectories);
    // Each such bit must be allowed: a folder named ".old" is both hidden and a directory, so a
    // mask with the directory bit alone still leaves it out.
    if (!attribute || (*attribute & searchedOnlyByMask & ~search.attributeMask) != 0)
        return std::nullopt;
    return attribute;
}

} // namespace

// There is no drive letter and no leading backslash in the answer, so the root gives an empty
// text, while another drive gives nothing.
std::optional<std::string> currentDirectory(char drive) {
    if (upperLetter(drive) != defaultDrive) return std::nullopt;
    const auto directory = workingDirectory();
    if (!directory || directory->empty() || directory->front() != '/') return std::nullopt;
    return dosDirectoryText(*directory);
}

// "/srv/mods" becomes "SRV\MODS". Long names are not shortened to 8.3 form here.
std::string dosDirectoryText(std::string_view hostPath) {
    std::string text;
    for (const std::string_view name : splitAt(hostPath, [](char c) { return c == '/'; })) {
        if (name.empty()) continue;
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
    // A path without a leading separator starts from the working directory, and only the default
    // drive has one.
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
        // Taken back in the text, without looking at the disk: first the folders typed so far,
        // then those of the working directory. Going above the root is an error. The two lists
        // must shrink together, as hostDirectoryOf reads them by the same index.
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
            // Only the last piece is the file pattern. After a closing separator the last piece is
            // empty, so fileName stays empty and the path means everything in that folder.
            if (last) {
                fileName = std::move(*component);
            } else {
                resolved.components.push_back(std::move(*component));
                resolved.typedDirectories.emplace_back(piece);
            }
        }
    }
    // 3 stands for the drive, the colon and the backslash, and each folder adds its separator:
    // "MODS" and "*.MOD" give 3 + 5 + 5 = 13, the length of the full text.
    std::size_t length = 3 + fileName.size();
    for (const std::string& component : resolved.components)
        length += component.size() + 1;
    if (length > patternLimit) return {DosError::badName, {}};
    // A successful resolution thus has at least one component, and the last one is the pattern
    // that findFirst matches.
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
                                        std::uint8_t attributeMask, bool askDirectories) {
    // Drops whatever an earlier search left: its open directory, its place and a single entry not
    // yet handed out.
    search = {};
    search.askDirectories = askDirectories;
    if (pattern.components.empty()) return std::nullopt;
    auto directory = hostDirectoryOf(pattern);
    if (!directory) return std::nullopt;
    search.hostDirectory = std::move(*directory);
    search.attributeMask = attributeMask;
    search.names = nameSelectionFor(pattern.components.back());
    auto stream = readDirectory(search.hostDirectory, search.names);
    if (!stream) return std::nullopt;
    search.directory = std::move(*stream);
    // Asked once for the directory and kept, because foundAttribute needs it for each entry. The
    // search's directory and mask must be set before that function is first called.
    search.readOnlyFileSystem = onReadOnlyFileSystem(directoryFd(search.directory));
    // A name without wildcards has at most one answer, so it is settled here and findNext only
    // hands it out.
    if (!search.names.pattern.wildcards) {
        std::uint8_t attribute = 0;
        const auto chosen = chosenEntry(search.names, [&](const NamedEntry& entry) {
            const auto found = foundAttribute(search, entry);
            // chosenEntry returns right after the first acceptance, so this ends up as the
            // attribute of the chosen entry.
            attribute = found.value_or(0);
            return found.has_value();
        });
        if (!chosen) return std::nullopt;
        DirectoryEntry found{chosen->dosName, attribute, std::string(chosen->hostName)};
        if (found.name.empty()) {
            // Found by its own name: its DOS name comes from its own extension group.
            auto name = dosNameIn(search.hostDirectory, found.hostName);
            if (!name) return std::nullopt;
            found.name = std::move(*name);
        }
        search.names = {};
        search.single = std::move(found);
    }
    return findNext(search);
}

std::optional<DirectoryEntry> findNext(DirectorySearch& search) {
    // The exchange empties the slot, so the next call does not hand out the same entry again.
    if (search.single) return std::exchange(search.single, std::nullopt);
    while (auto named = nextEntry(search.names, search.next)) {
        // With wildcards only the DOS name counts; matching a host's long name is for definite
        // names.
        if (!named->dosNameMatch) continue;
        if (const auto attribute = foundAttribute(search, *named))
            return DirectoryEntry{std::move(named->dosName), *attribute, std::string(named->hostName)};
    }
    // The names go back to the system as soon as the last entry has been handed out.
    search.names = {};
    search.directory = {};
    return std::nullopt;
}

// f_bavail counts the blocks open to ordinary users, in units of f_frsize, and is widened first so
// that the product does not overflow 32 bits. The directory path outlasts the listing, so this
// also works after the last entry. A failed query gives 0.
std::uint64_t freeSpace(const DirectorySearch& search) {
    struct statvfs status {};
    const std::string path = search.hostDirectory.empty() ? "/" : search.hostDirectory;
    if (statvfs(path.c_str(), &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

// The text must end with a separator or a drive colon, or be empty for the current folder, as the
// last piece is taken for a file pattern: "mods/" gives the folder itself, "mods" the one that
// holds it.
std::optional<std::string> hostDirectoryOf(std::string_view dosDirectory) {
    const PatternResolution resolution = resolvePattern(dosDirectory);
    if (resolution.error != DosError::none) return std::nullopt;
    return hostDirectoryOf(resolution.resolved);
}

std::optional<std::string> hostNameIn(const std::string& hostDirectory, std::string_view dosName) {
    // A listing pads the base with blanks, so they are dropped: "SONG    .MOD" is looked up as
    // "SONG.MOD".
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
    const auto stream = readDirectory(hostDirectory, selection);
    if (!stream) return std::nullopt;
    const int fd = directoryFd(*stream);
    // Whatever still exists will do, hidden or not. Only the presence of an attribute matters, so
    // the read-only flag can be a plain false.
    const auto chosen = chosenEntry(selection, [fd](const NamedEntry& entry) {
        return attributeOf(fd, entry, false).has_value();
    });
    if (!chosen) return std::nullopt;
    return std::string(chosen->hostName);
}

// "mods/SONG.MOD" gives 5, "C:SONG.MOD" 2 and "SONG.MOD" 0, so the part before the name always has
// the form hostDirectoryOf needs.
std::size_t nameStartOf(std::string_view dosPath) {
    const std::size_t separator = dosPath.find_last_of("\\/");
    if (separator != std::string_view::npos) return separator + 1;
    return dosPath.size() >= 2 && dosPath[1] == ':' ? 2 : 0;
}

// The name is split off first because resolvePattern would refuse a listed name with codes above
// 127, while hostNameIn can match it.
std::optional<std::string> hostPathOf(std::string_view dosPath) {
    const std::size_t nameStart = nameStartOf(dosPath);
    const auto directory = hostDirectoryOf(dosPath.substr(0, nameStart));
    if (!directory) return std::nullopt;
    const auto name = hostNameIn(*directory, dosPath.substr(nameStart));
    if (!name) return std::nullopt;
    return childPath(*directory, *name);
}

} // namespace platform
