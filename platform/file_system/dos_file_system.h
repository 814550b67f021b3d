#pragma once
// The DOS file system over the host's: one drive, C:, whose root is "/" and whose current
// directory is the process's working directory; patterns resolved as DOS resolves them;
// directory searches in two steps, first and next; the free space of a directory's file
// system. Names are mapped by platform/file_system/dos_names.h.

#include "platform/file_system/host_directory.h"
#include "platform/file_system/name_selection.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char defaultDrive = 'C';

inline constexpr std::uint8_t attributeReadOnly = 0x01;
inline constexpr std::uint8_t attributeHidden = 0x02;
inline constexpr std::uint8_t attributeSystem = 0x04;
inline constexpr std::uint8_t attributeDirectory = 0x10;
inline constexpr std::uint8_t attributeArchive = 0x20;

// The current directory of a drive as DOS reports it: the components of the working
// directory in code page 437 and upper case, control codes as "_", joined by "\", without
// leading or trailing "\" (empty for the root). Nothing for a drive other than C: or a
// working directory that cannot be read (removed, for example).
std::optional<std::string> currentDirectory(char drive);
// Any host directory so, as the current directory would be reported were it that one.
std::string dosDirectoryText(std::string_view hostPath);

struct ResolvedPattern {
    char drive = defaultDrive;
    // The directories a relative pattern starts from: the working directory's host names as
    // they are, so that any working directory serves; ".." in the pattern can remove them.
    std::vector<std::string> hostDirectories;
    // The components the pattern names, resolved (upper case, at most one dot); the last is
    // the file-name pattern, "*.*" when the pattern ended with a separator or a drive.
    std::vector<std::string> components;
    // The directory components (all but the last) as the pattern spells them, for the host
    // directories they may name as they stand.
    std::vector<std::string> typedDirectories;
};

// Why a pattern cannot be resolved; its caller decides what each means to the user.
enum class DosError {
    none,
    badName,     // a rule of the resolving is broken
    noSuchDrive, // a drive other than C:, or a working directory that cannot be read
};

struct PatternResolution {
    DosError error = DosError::none;
    ResolvedPattern resolved;
};

// Resolves a pattern of any bytes. The 128-character limit counts the drive, ":\" and the
// components of the pattern's own text, not the working directory it is relative to.
PatternResolution resolvePattern(std::string_view pattern);

// The resolved pattern as DOS text, for example "C:\SOUND\*.MOD".
std::string patternText(const ResolvedPattern& pattern);

struct DirectoryEntry {
    std::string name; // the DOS name, code page 437
    std::uint8_t attribute = 0;
    std::string hostName;
};

// What a search goes on from; callers only pass it back to findNext and freeSpace.
struct DirectorySearch {
    std::string hostDirectory; // the directory searched, empty when it was not found
    NameSelection names;
    DirectoryStream directory; // open while entries are handed out: attributes are read in it
    std::uint8_t attributeMask = 0;
    bool readOnlyFileSystem = false;
    bool askDirectories = true; // whether each directory is asked if it may be written
    EntryCursor next;                     // where in names to go on from
    std::optional<DirectoryEntry> single; // the one entry a name without wildcards found
};

// Starts a search: the entries of the pattern's directory whose names match its last
// component, sorted by host name. Directories, hidden and system entries are found only
// when attributeMask holds their bit; broken links are never found. A last component
// without wildcards finds one entry at most: the one with that DOS name, else the first
// whose own name resolves to it. Nothing when nothing matches or the directory does not
// exist. The directory is read once, here; findNext hands out one entry after the other (a
// listing that starts further on skips entries with it). The search's memory is given back
// when findNext reports the end or the search goes. A regular file is read-only only where
// its file system is mounted read-only: only directories are asked about each entry, and
// not even they unless askDirectories (a caller that shows every directory alike saves a
// system call per directory).
std::optional<DirectoryEntry> findFirst(DirectorySearch& search, const ResolvedPattern& pattern,
                                        std::uint8_t attributeMask, bool askDirectories = true);
std::optional<DirectoryEntry> findNext(DirectorySearch& search);

// The bytes available to the user on the file system of the searched directory, in full;
// 0 when that cannot be read.
std::uint64_t freeSpace(const DirectorySearch& search);

// The host directory that a DOS directory names ("C:\MODS\", "mods/", "", a Linux path),
// resolved as a pattern's directories are; nothing when it breaks a rule or is not found.
std::optional<std::string> hostDirectoryOf(std::string_view dosDirectory);
// The host name of the entry of a host directory that has this DOS name, any attribute,
// blanks dropped and letters upper-cased first ("SONG    .MOD" finds the file listed so),
// or whose own name resolves to it; nothing for a name with wildcards or without a match.
std::optional<std::string> hostNameIn(const std::string& hostDirectory, std::string_view dosName);
// Where the name of a DOS path begins: behind the last "\", "/" or drive colon.
std::size_t nameStartOf(std::string_view dosPath);
// Both: the host path of a DOS path such as "C:\MODS\LONGNA~1.MOD" or
// "/home/a/mods/SONG    .MOD"; the name is what follows the last "\", "/" or drive colon.
std::optional<std::string> hostPathOf(std::string_view dosPath);

} // namespace platform
