#include "player/engine/collection_walk.h"

#include "listing/listing_rules.h"
#include "player/engine/archive_file.h"
#include "player/engine/list_file.h"
#include "player/engine/thread_signals.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace player {

namespace {

// More than any play list holds: a longer file is read no further.
constexpr std::size_t listFileLimit = 16 * 1024 * 1024;
// The walker thread's nice value (Linux gives each thread its own).
constexpr int walkNice = 10;
// How often a list that comes through a pipe looks whether the walk is to stop.
constexpr int pipePollMs = 100;

struct Walking {
    CollectionWalk& walk;
    std::set<std::pair<dev_t, ino_t>> folders; // entered, so that a linked loop ends
};

void add(Walking& walking, PlayListEntry entry) {
    {
        const std::lock_guard lock(walking.walk.mutex);
        walking.walk.found.push_back(std::move(entry));
    }
    walking.walk.grown.notify_all();
}

bool stopping(const Walking& walking) {
    return walking.walk.stopWanted.load(std::memory_order_relaxed);
}

void addArchive(Walking& walking, const std::string& path) {
    const ArchiveReading reading = moduleMembers(path);
    if (reading.members.empty()) add(walking, {{}, path});
    for (const std::string& member : reading.members)
        add(walking, {{}, path, member});
}

// The names in a folder, in byte order; none when it cannot be read.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

void walkFolder(Walking& walking, const std::string& folder, const struct stat& info) {
    if (!walking.folders.insert({info.st_dev, info.st_ino}).second) return;
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (const std::string& name : folderNames(folder)) {
        if (stopping(walking)) return;
        const std::string path = prefix + name;
        struct stat entry {};
        if (::stat(path.c_str(), &entry) != 0) continue;
        if (S_ISDIR(entry.st_mode))
            walkFolder(walking, path, entry);
        else if (!S_ISREG(entry.st_mode))
            continue;
        else if (listing::archiveName(name))
            addArchive(walking, path);
        else if (listing::playableName(name))
            add(walking, {{}, path});
    }
}

// The list file's text, read as it comes, also from a pipe, until its writer is done or the
// walk is to stop.
std::string listText(Walking& walking, const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat info {};
    const bool pipe = ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
    char buffer[65536];
    bool writerSeen = !pipe;
    while (!stopping(walking) && text.size() < listFileLimit) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, pipePollMs) < 0 && errno != EINTR) break;
        if ((ready.revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count > 0) {
            writerSeen = true;
            text.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        // A pipe that no program has opened for writing yet reads as ended, too.
        if (count == 0 && (writerSeen || (ready.revents & POLLHUP) != 0)) break;
        if (count < 0) break;
    }
    ::close(fd);
    return text;
}

void walkPath(Walking& walking, const std::string& path, bool listsFollowed);

void walkList(Walking& walking, const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool pls = listing::lowerExtension(name) == "pls";
    for (const std::string& entry : listFilePaths(listText(walking, path), folder, pls)) {
        if (stopping(walking)) return;
        walkPath(walking, entry, false);
    }
}

void walkPath(Walking& walking, const std::string& path, bool listsFollowed) {
    const std::string name = path.substr(path.rfind('/') + 1);
    struct stat info {};
    const bool there = ::stat(path.c_str(), &info) == 0;
    if (there && S_ISDIR(info.st_mode))
        walkFolder(walking, path, info);
    else if (there && S_ISREG(info.st_mode) && listing::archiveName(name))
        addArchive(walking, path);
    else if (there && listsFollowed && listing::playListName(name))
        walkList(walking, path);
    else
        // Also what is not there: the play list says so when it comes to it.
        add(walking, {{}, path});
}

void walkAll(CollectionWalk& walk, const std::vector<std::string>& paths) {
    leaveSignalsToMainThread();
    // Behind the decoder and the sound on a busy machine: the walk is what can wait.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), walkNice);
    Walking walking{walk, {}};
    for (const std::string& path : paths) {
        if (stopping(walking)) break;
        walkPath(walking, path, true);
    }
    {
        const std::lock_guard lock(walk.mutex);
        walk.done = true;
    }
    walk.grown.notify_all();
}

} // namespace

CollectionWalk::~CollectionWalk() {
    stopWanted = true;
    if (thread.joinable()) thread.join();
}

std::unique_ptr<CollectionWalk> startWalk(std::vector<std::string> paths) {
    auto walk = std::make_unique<CollectionWalk>();
    walk->thread = std::thread([&walk = *walk, paths = std::move(paths)] { walkAll(walk, paths); });
    return walk;
}

std::vector<PlayListEntry> takeFound(CollectionWalk& walk, bool& done) {
    const std::lock_guard lock(walk.mutex);
    done = walk.done;
    return std::exchange(walk.found, {});
}

void waitForFound(CollectionWalk& walk, std::chrono::milliseconds most) {
    std::unique_lock lock(walk.mutex);
    walk.grown.wait_for(lock, most, [&] { return walk.done || !walk.found.empty(); });
}

} // namespace player
