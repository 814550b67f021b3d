#include "player/engine/engine.h"

#include "player/engine/device/sound_device.h"
#include "player/engine/level_steps.h"
#include "player/engine/list_steps.h"
#include "player/engine/resume_point.h"
#include "player/engine/thread_signals.h"
#include "player/engine/wake_fd.h"

#include <algorithm>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace player {

namespace {

constexpr auto silentLagLimit = std::chrono::milliseconds(200);
// How often the state that an ending signal writes is made again: the place it keeps is at
// most that old.
constexpr auto signalStateInterval = std::chrono::milliseconds(100);
// The device's buffer and the blocks waiting for it: once that much is handed over, the
// device has what it needs for a while, and the next song of the list may load.
constexpr std::size_t deviceFullFrames = bufferPeriods * periodFrames + 2 * handOverFrames;
static_assert(handOverFrames % renderBlockFrames == 0, "whole blocks, as openmpt123 renders");

int msUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count() + 1, 0));
}

// The sooner of two timeouts of the wait, -1 standing for none.
int sooner(int a, int b) {
    return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

bool silent(const EngineState& engine) {
    return engine.device != DeviceStatus::playing;
}

// Without a device, the clock the song keeps pace with starts again from now: after a jump,
// or once the device is gone.
void restartSilentClock(EngineState& engine) {
    engine.silentStart = Clock::now();
    engine.silentFrames = 0;
    engine.timeline.clear();
}

// A jump in the song: what the device still holds belongs to the old place.
void jumped(EngineState& engine) {
    if (!silent(engine)) silenceSound(*engine.sound);
    engine.framesHanded = 0;
    engine.heard = {};
    restartSilentClock(engine);
}

void followTimeline(EngineState& engine);

void takeCommand(EngineState& engine, const EngineCommand& command) {
    Song& song = engine.song;
    switch (command.kind) {
    case CommandKind::togglePause:
        engine.paused = !engine.paused;
        jumped(engine);
        break;
    case CommandKind::setPaused:
        if (engine.paused == (command.amount != 0)) break;
        engine.paused = command.amount != 0;
        jumped(engine);
        break;
    case CommandKind::seekBy:
        seekSeconds(song, songPosition(song).seconds + command.amount / 1000.0);
        ++engine.seeks;
        jumped(engine);
        break;
    case CommandKind::seekTo:
        seekSeconds(song, command.amount / 1000.0);
        ++engine.seeks;
        jumped(engine);
        break;
    case CommandKind::seekOrders:
        seekOrders(song, command.amount);
        ++engine.seeks;
        jumped(engine);
        break;
    case CommandKind::stepSubsong:
        goToSubsong(song, currentSubsong(song) + command.amount);
        ++engine.seeks;
        jumped(engine);
        break;
    case CommandKind::stepListSong:
        if (goToListSong(engine, command.amount)) jumped(engine);
        break;
    case CommandKind::playEntry:
        if (goToListEntry(engine, static_cast<std::size_t>(std::max(command.amount, 0))))
            jumped(engine);
        break;
    case CommandKind::stepGain:
        setGain(song, song.gainMillibel + command.amount);
        break;
    case CommandKind::setGain:
        setGain(song, command.amount);
        break;
    case CommandKind::toggleMute:
        toggleChannelMute(song, command.amount);
        break;
    case CommandKind::unmuteAll:
        unmuteAllChannels(song);
        break;
    case CommandKind::nextSongEnd:
        setSongEnd(engine, nextSongEnd(engine.songEnd));
        break;
    case CommandKind::setSongEnd:
        setSongEnd(engine, static_cast<SongEnd>(command.amount));
        break;
    case CommandKind::playFile:
        if (playNewEntry(engine, command.path)) jumped(engine);
        break;
    case CommandKind::showPattern:
        engine.patternLines = std::max(command.amount, 0);
        break;
    case CommandKind::toggleLevel:
        toggleLevel(engine);
        break;
    case CommandKind::setControl:
        setDecoderControl(song, command.control, command.amount);
        break;
    case CommandKind::stop:
        engine.stopped = true;
        followTimeline(engine); // the block heard as the session ends: where it is resumed
        if (!silent(engine)) stopSound(*engine.sound); // silent at once
        break;
    }
}

// Takes in what the sound thread says: the device there, gone, or never come.
void followSound(EngineState& engine, bool& news) {
    if (silent(engine)) return;
    giveUpStalledSound(*engine.sound);
    const SoundState state = soundState(*engine.sound);
    if (state != SoundState::noDevice && state != SoundState::lost) return;
    engine.device = state == SoundState::noDevice ? DeviceStatus::noDevice : DeviceStatus::lost;
    engine.deviceFailure = soundFailure(*engine.sound);
    restartSilentClock(engine);
    news = true;
}

// Renders whole blocks of renderBlockFrames into samples, up to frames, fewer at the song's
// end.
std::size_t renderBlocks(EngineState& engine, float* samples, std::size_t frames) {
    const std::uint64_t first = silent(engine) ? engine.silentFrames : engine.framesHanded;
    std::size_t done = 0;
    while (done < frames) {
        BlockFigures figures{first + done, songPosition(engine.song), channelLevels(engine.song),
                             {}};
        const std::size_t rendered =
            renderFrames(engine.song, samples + done * outputChannels, renderBlockFrames);
        if (rendered != 0) engine.timeline.push_back(std::move(figures));
        done += rendered;
        if (rendered < renderBlockFrames) break;
    }
    return done;
}

// The timeline from the block heard now on, with the pattern's cells of each when the screen
// shows them (the same cells as the block before while the row stays).
void followTimeline(EngineState& engine) {
    // Without a device the clock is heard: its first frame at the silent clock's start.
    engine.heard = silent(engine) ? SoundHeard{0, engine.silentStart} : soundHeard(*engine.sound);
    const std::uint64_t heard = frameHeardAt(engine.heard, engine.paused, Clock::now());
    std::vector<BlockFigures>& timeline = engine.timeline;
    std::size_t passed = 0;
    while (passed + 1 < timeline.size() && timeline[passed + 1].frame <= heard)
        ++passed;
    timeline.erase(timeline.begin(), timeline.begin() + static_cast<std::ptrdiff_t>(passed));
    const auto lines = static_cast<std::size_t>(engine.patternLines);
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        PatternCells& cells = timeline[i].pattern;
        if (cells.lines.size() == lines) continue;
        const SongPosition& at = timeline[i].position;
        const PatternCells* before = i > 0 ? &timeline[i - 1].pattern : nullptr;
        cells = before && cellsShow(*before, at, engine.patternLines)
                    ? *before
                    : patternCells(engine.song, at, engine.patternLines);
    }
}

// The entries the list has gained since the last snapshot, for the view's list.
void publishNewEntries(EngineState& engine, PublishedSnapshot& published) {
    if (engine.list == nullptr) return;
    takeWalked(*engine.list);
    const std::vector<PlayListEntry>& entries = engine.list->entries;
    if (engine.entriesPublished == entries.size()) return;
    published.newEntries.insert(published.newEntries.end(),
                                entries.begin() +
                                    static_cast<std::ptrdiff_t>(engine.entriesPublished),
                                entries.end());
    engine.entriesPublished = entries.size();
}

void publish(Engine& engine, bool news) {
    PublishedSnapshot& published = engine.published;
    {
        std::lock_guard held(published.lock);
        takeEngineFigures(published.snapshot, engine.state);
        publishNewEntries(engine.state, published);
        ++published.serial;
    }
    if (news) sendWake(published.wakeFd);
}

// One step of the song: what is due rendered and handed over. Returns the longest wait
// before the next step (-1: until a command or the device's thread wakes the engine), or 0
// to go on at once.
int playStep(EngineState& engine, std::vector<float>& samples) {
    if (engine.paused || engine.ending) return -1;
    if (silent(engine)) {
        const Clock::time_point due =
            engine.silentStart +
            std::chrono::microseconds(engine.silentFrames * 1'000'000 / sampleRate);
        const Clock::time_point now = Clock::now();
        // Far behind the clock (vorn was stopped): the song goes on from where it is, as a
        // device would, instead of racing through the time it missed.
        if (now > due + silentLagLimit) restartSilentClock(engine);
        if (now < due) return msUntil(due);
        const std::size_t frames = renderBlocks(engine, samples.data(), handOverFrames);
        engine.silentFrames += frames;
        if (frames == 0) engine.ending = !songGoesOn(engine);
        return 0;
    }
    if (!soundHasRoom(*engine.sound)) return -1;
    const std::size_t frames = renderBlocks(engine, samples.data(), handOverFrames);
    if (frames == 0 && !songGoesOn(engine)) {
        engine.ending = true;
        drainSound(*engine.sound);
    } else if (frames != 0) {
        queueSound(*engine.sound, samples.data(), frames);
        engine.framesHanded += frames;
    }
    return 0;
}

void waitForWork(Engine& engine, int timeout) {
    const bool device = !silent(engine.state) && engine.state.sound->wakeFd >= 0;
    pollfd waits[2] = {{engine.commands.wakeFd, POLLIN, 0},
                       {device ? engine.state.sound->wakeFd : -1, POLLIN, 0}};
    ::poll(waits, 2, timeout);
    if (waits[1].revents != 0) takeSoundWake(*engine.state.sound);
}

void runEngine(Engine& engine) {
    leaveSignalsToMainThread();
    EngineState& state = engine.state;
    std::vector<float> samples(handOverFrames * outputChannels);
    while (!state.stopped) {
        bool news = false;
        for (const EngineCommand& command : takeCommands(engine.commands)) {
            takeCommand(state, command);
            news = true;
            if (state.stopped) break;
        }
        if (state.stopped) break;
        // At the song's end a device that stops answering while it plays out is not news.
        if (state.ending && (silent(state) || soundState(*state.sound) != SoundState::playing)) {
            state.stopped = true;
            publish(engine, true);
            break;
        }
        const std::uint64_t song = state.songNumber;
        followSound(state, news);
        int timeout = playStep(state, samples);
        if (song != state.songNumber) {
            news = true;
            state.timeline.clear(); // the blocks of the song before go unseen
        }
        followTimeline(state);
        keepMeasuredLoudness(state);
        // Not before the device is full: at the start its first period would wait for it.
        if (timeout != 0 && !state.ending &&
            (silent(state) || state.framesHanded >= deviceFullFrames))
            prepareUpcoming(state);
        publish(engine, news);
        if (Clock::now() >= state.keeping.due) {
            keepStateAtSignalEnd(&state);
            state.keeping.due = Clock::now() + signalStateInterval;
        }
        if (timeout == 0) continue;
        if (!silent(state)) timeout = sooner(timeout, msUntilSoundDue(*state.sound));
        waitForWork(engine, timeout);
    }
}

} // namespace

PublishedSnapshot::PublishedSnapshot() : wakeFd(openWakeFd()) {}

PublishedSnapshot::~PublishedSnapshot() {
    if (wakeFd >= 0) ::close(wakeFd);
}

Engine::Engine(Song song, SoundThread& sound) {
    state.song = std::move(song);
    state.sound = &sound;
}

Engine::~Engine() {
    stopEngine(*this);
}

void prepareEngineState(EngineState& state, std::string shownName, std::string hostPath,
                        std::string skipped, PlayList* list, SongEnd songEnd) {
    state.shownName = std::move(shownName);
    state.hostPath = std::move(hostPath);
    state.skipped = std::move(skipped);
    state.list = list;
    state.songEnd = songEnd;
    state.info = std::make_shared<const SongInfo>(state.song.info);
    if (list) orderFor(*list, songEnd);
    if (!state.sound || !state.sound->thread.joinable()) state.device = DeviceStatus::none;
    levelSong(state);
}

void takeEngineFigures(EngineSnapshot& snapshot, const EngineState& state) {
    takeSongFigures(snapshot, state.song, state.patternLines);
    snapshot.songNumber = state.songNumber;
    snapshot.seeks = state.seeks;
    snapshot.info = state.info;
    snapshot.shownName = state.shownName;
    snapshot.hostPath = state.hostPath;
    snapshot.skipped = state.skipped;
    snapshot.paused = state.paused;
    snapshot.level = {state.level, state.levelMeasured, state.song.loudnessMillibel};
    snapshot.songEnd = state.songEnd;
    snapshot.device = state.device;
    snapshot.deviceFailure = state.deviceFailure;
    snapshot.timeline = state.timeline;
    snapshot.heard = state.heard;
    snapshot.ended = state.ending && state.stopped;
    snapshot.playingEntry =
        state.list && !state.list->order.empty() ? state.list->order[state.list->at] : 0;
}

void startEngine(Engine& engine) {
    // A device that failed while the song loaded is said on the first frame.
    bool news = false;
    followSound(engine.state, news);
    publish(engine, false);
    engine.thread = std::thread(runEngine, std::ref(engine));
}

void takeLatestSnapshot(Engine& engine, EngineSnapshot& snapshot, std::uint64_t& serial) {
    std::lock_guard held(engine.published.lock);
    if (engine.published.serial == serial) return;
    serial = engine.published.serial;
    snapshot = engine.published.snapshot;
}

std::vector<PlayListEntry> takeNewEntries(Engine& engine) {
    std::lock_guard held(engine.published.lock);
    return std::exchange(engine.published.newEntries, {});
}

void takeEngineWake(Engine& engine) {
    takeWakes(engine.published.wakeFd);
}

void stopEngine(Engine& engine) {
    if (!engine.thread.joinable()) return;
    pushCommand(engine.commands, {CommandKind::stop});
    engine.thread.join();
}

} // namespace player
