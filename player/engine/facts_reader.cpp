#include "player/engine/facts_reader.h"

#include "player/engine/thread_signals.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace player {

namespace {

// Below the walk (nice 10), where SCHED_IDLE is refused.
constexpr int readerNice = 19;

void readEntries(FactsReader& reader) {
    leaveSignalsToMainThread();
    // Only when a core has nothing else to do: never a wait for the sound or the keys.
    const sched_param idle{};
    if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) != 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), readerNice);
    for (;;) {
        std::size_t at = 0;
        PlayListEntry entry;
        {
            std::unique_lock lock(reader.mutex);
            reader.added.wait(
                lock, [&] { return reader.stopWanted || reader.next < reader.entries.size(); });
            if (reader.stopWanted) return;
            at = reader.next++;
            entry = reader.entries[at];
        }
        EntryFacts facts = readEntryFacts(entry);
        {
            const std::lock_guard lock(reader.mutex);
            reader.read.emplace_back(at, std::move(facts));
        }
        if (reader.wakeFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(reader.wakeFd, &one, sizeof one);
        }
    }
}

} // namespace

FactsReader::~FactsReader() {
    {
        const std::lock_guard lock(mutex);
        stopWanted = true;
    }
    added.notify_all();
    if (thread.joinable()) thread.join();
}

void startFactsReader(FactsReader& reader, int wakeFd) {
    reader.wakeFd = wakeFd;
    reader.thread = std::thread(readEntries, std::ref(reader));
}

void addEntriesToRead(FactsReader& reader, const std::vector<PlayListEntry>& entries) {
    if (entries.empty()) return;
    {
        const std::lock_guard lock(reader.mutex);
        reader.entries.insert(reader.entries.end(), entries.begin(), entries.end());
    }
    reader.added.notify_all();
}

std::vector<std::pair<std::size_t, EntryFacts>> takeReadFacts(FactsReader& reader) {
    const std::lock_guard lock(reader.mutex);
    return std::exchange(reader.read, {});
}

} // namespace player
