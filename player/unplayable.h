#pragma once
// The messages for each way the module argument cannot be played, with vorn's exit status
// for each.

#include <cstdint>
#include <string>

namespace player {

struct ModuleFile;

// Exit statuses of vorn's own failures; with VORN_PLAYER's player vorn exits with its status
// (128 + the signal's number when a signal ended it).
inline constexpr int exitUsage = 2;
inline constexpr int exitBadFile = 1; // missing, a folder, unreadable, not a module, unwritable
inline constexpr int exitPlayerNotStarted = 126;
inline constexpr int exitStopped = 3; // a WAV file stopped before the song's end: not written

enum class Unplayable : std::uint8_t {
    noModuleGiven,
    folderNotFound,
    fileNotFound,
    folder,
    notRegularFile,
    readDenied,
    readFailed,
    tooLarge,
    notAModule,
    archiveBroken,
    archiveEncrypted,
    noModulesInside,  // an archive or a folder
    unpacksTooLarge,  // an archive's member
    memberNotFound,   // gone from its archive since it was listed
    nothingPlays,     // of several things named, none
    subsongNotANumber,
    noSuchSubsong,
};

// What the messages name, each as it is shown (display texts).
struct UnplayableNames {
    std::string argument;      // the whole argument
    std::string directory;     // its folder part
    std::string name;          // its name part
    std::string hostDirectory; // the host folder it was looked for in
    std::string path;          // the host file
    std::string reason;        // the system's, the decoder's or the archive library's words
    std::string subsong;       // --subsong's value as typed
    int subsongs = 0;          // how many subsongs the module has
};

struct UnplayableMessage {
    std::string text; // lines ended by "\n"
    int status = exitBadFile;
    std::string brief; // a few words, for a file that a list passes over; empty where none
};

UnplayableMessage unplayableMessage(Unplayable why, const UnplayableNames& names);

// Why the file's bytes are not there to be played (why is set); false when they are.
bool unreadable(const ModuleFile& file, Unplayable& why);

} // namespace player
