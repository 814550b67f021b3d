/*
 * Carries the place of listening from one run to the next. At the end of a run, and repeatedly
 * while it plays, the engine's state is folded into the state the run began with, the stop point
 * included. The next run matches entries against that point by path and moves the loaded song to
 * the same subsong and frame. Both sides spell paths through resumePath, so a change there makes
 * points kept earlier fail to match.
 */
#include "player/engine/resume_point.h"

#include "platform/file_system/whole_file.h"
#include "player/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

namespace player {

// Purely textual apart from the current directory: from /m, "a/../b.mod" gives "/m/b.mod", and
// links are not followed. When no absolute path can be had, the path as given is normalized
// instead.
std::string resumePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

namespace {

// The list's own entry nearest an opened one in the order it plays: the first after it, or
// the last before it when none comes after.
std::optional<std::size_t> ownEntryNear(const PlayList& list, std::size_t entry) {
    const auto place = std::find(list.order.begin(), list.order.end(), entry);
    const auto own = [&](std::size_t index) { return !list.entries[index].opened; };
    if (const auto after = std::find_if(place, list.order.end(), own); after != list.order.end())
        return *after;
    // A reverse iterator made from place starts at the element before it, so this goes backwards
    // from the entry. With order {2, 0, 3} and entry 0 opened, 3 is taken, or 2 if 3 is opened as
    // well.
    const auto before = std::find_if(std::make_reverse_iterator(place), list.order.rend(), own);
    if (before != list.order.rend()) return *before;
    return std::nullopt;
}

} // namespace

// An empty point stays empty, so a run that began without one leaves none.
void takeStopPoint(std::optional<ResumePoint>& point, const EngineState& state) {
    if (!point || !state.list || state.list->order.empty()) return;
    const PlayList& list = *state.list;
    std::size_t entry = list.order[std::min(list.at, list.order.size() - 1)];
    point->subsong = state.song.subsong;
    // The timeline's front is the position being heard; the decoder's own position serves only
    // when the timeline is empty.
    point->seconds = state.timeline.empty() ? songPosition(state.song).seconds
                                            : state.timeline.front().position.seconds;
    // The step is taken in the listing, not in the playing order: with three entries in order {2,
    // 0, 1}, entry 2 ending leaves no point, though 0 would play next.
    if (state.ending) {
        if (++entry >= list.entries.size()) {
            point.reset();
            return;
        }
        point->subsong = allSubsongs;
        point->seconds = 0;
    }
    // The subsong and time belonged to another song, so the entry put in its place begins from its
    // start.
    if (list.entries[entry].opened) {
        const std::optional<std::size_t> own = ownEntryNear(list, entry);
        if (!own) {
            point.reset();
            return;
        }
        entry = *own;
        point->subsong = allSubsongs;
        point->seconds = 0;
    }
    point->entry = entry;
    point->song = resumePath(entryPath(list.entries[entry]));
}

// Works on its own copy, so the fields not set here keep what the run began with.
PlayerState stateLeft(PlayerState started, const EngineState& state) {
    started.gainMillibel = state.song.gainMillibel;
    started.songEnd = state.songEnd;
    started.level = state.level;
    started.stereoPercent = state.song.controls.stereoPercent;
    started.interpolationTaps = state.song.controls.interpolationTaps;
    takeStopPoint(started.resume, state);
    return started;
}

// The text is made now, in full, from the current state; an empty path and text stand for nothing
// to write.
void keepStateAtSignalEnd(const EngineState* state) {
    if (!state || !state->keeping.keeping || state->keeping.keeping->path.empty()) {
        platform::writeWholeFileAtSignalEnd({}, {});
        return;
    }
    const StateKeeping& keeping = *state->keeping.keeping;
    platform::writeWholeFileAtSignalEnd(
        keeping.path.string(),
        playerStateText(stateToKeep(keeping, stateLeft(state->keeping.started, *state))));
}

bool stoppedIn(const ResumePoint& point, const PlayListEntry& entry) {
    return resumePath(entryPath(entry)) == point.song;
}

void goToResumePoint(Song& song, const ResumePoint& point) {
    if (point.subsong != allSubsongs) playOnlySubsong(song, point.subsong);
    if (point.seconds <= 0) return;
    // The decoder may land on the row after the time: earlier, until it lands before it.
    double seek = point.seconds;
    // For 10 s the tries are 10, 9.95, 9.9, 9.8 and so on, ending at 0 at the latest, so the loop
    // finishes even if each landing is late.
    for (double back = 0.05;; back *= 2) {
        seekSeconds(song, seek);
        if (seek <= 0 || songPosition(song).seconds <= point.seconds) break;
        seek = std::max(point.seconds - back, 0.0);
    }
    // Landing 0.1 s early leaves a tenth of sampleRate to render; a landing still late gives 0,
    // not a huge unsigned count.
    auto frames = static_cast<std::size_t>(
        std::max(std::lround((point.seconds - songPosition(song).seconds) * sampleRate), 0L));
    std::vector<float> away(renderBlockFrames * outputChannels);
    while (frames > 0) {
        const std::size_t rendered =
            renderFrames(song, away.data(), std::min(frames, renderBlockFrames));
        // At the song's end nothing more is rendered, and the loop would otherwise never finish.
        if (rendered == 0) break;
        frames -= rendered;
    }
}

} // namespace player
