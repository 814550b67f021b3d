/*
 * Converts between the player's values and those of MPRIS, with functions that keep no state.
 * Names, URIs and volumes are read back as well as written, and input from the bus that makes no
 * sense gives nullopt or a limit value instead of an error. positionNow works out the current
 * position from a snapshot and a clock reading.
 */
#include "player/bus/mpris_values.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace player {

namespace {

struct LoopName {
    LoopStatus loop;
    const char* name;
};

// Serves both directions of the lookup; the first entry is also the answer for a value that is not
// in the table.
constexpr std::array<LoopName, 3> loopNames = {{
    {LoopStatus::none, "None"},
    {LoopStatus::track, "Track"},
    {LoopStatus::playlist, "Playlist"},
}};

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

const char* playbackStatusName(PlaybackStatus status) {
    switch (status) {
    case PlaybackStatus::playing: return "Playing";
    case PlaybackStatus::paused: return "Paused";
    case PlaybackStatus::stopped: break;
    }
    return "Stopped";
}

const char* loopStatusName(LoopStatus loop) {
    for (const LoopName& named : loopNames)
        if (named.loop == loop) return named.name;
    return loopNames.front().name;
}

std::optional<LoopStatus> loopStatusNamed(std::string_view name) {
    for (const LoopName& named : loopNames)
        if (name == named.name) return named.loop;
    return std::nullopt;
}

std::string trackId(std::uint64_t track) {
    return "/org/vorn/track/" + std::to_string(track);
}

std::string fileUrl(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        // Unsigned, because a negative char would index outside digits. A space (0x20) becomes
        // %20, and a two-byte UTF-8 letter becomes two escapes.
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            url += c;
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 0xF];
        }
    }
    return url;
}

std::optional<std::string> pathOfUri(std::string_view uri) {
    if (uri.starts_with('/')) return std::string(uri);
    constexpr std::string_view scheme = "file://";
    if (!uri.starts_with(scheme)) return std::nullopt;
    uri.remove_prefix(scheme.size());
    // file:///path, or file://localhost/path.
    if (uri.starts_with("localhost/")) uri.remove_prefix(std::string_view("localhost").size());
    if (!uri.starts_with('/')) return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, an "A", while a
        // trailing "%4" is refused.
        const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(uri[i + 2]) : -1;
        if (low < 0) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // An escaped zero byte (%00) would cut the path short wherever it is used as a C string.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

double volumeOfGain(int gainMillibel) {
    // A factor of ten in amplitude is 2000 millibel, so -2000 gives 0.1.
    return std::pow(10.0, gainMillibel / 2000.0);
}

int gainOfVolume(double volume) {
    // Written as a negation so that NaN lands here too, along with zero and below, which have no
    // usable logarithm.
    if (!(volume > 0)) return silentGainMillibel;
    const double millibel = std::round(2000.0 * std::log10(volume));
    // Clamped while still a double, since converting an infinite or too large value to int is
    // undefined. A volume of 0.5 gives -602.
    return static_cast<int>(std::clamp(millibel, double{silentGainMillibel}, -double{silentGainMillibel}));
}

std::int64_t microseconds(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * 1e6));
}

double secondsOf(std::int64_t microseconds) {
    return static_cast<double>(microseconds) / 1e6;
}

double positionNow(const PlayerSnapshot& snapshot, std::chrono::steady_clock::time_point now) {
    double position = snapshot.positionSeconds;
    if (snapshot.status == PlaybackStatus::playing && now > snapshot.takenAt)
        position += std::chrono::duration<double>(now - snapshot.takenAt).count();
    // A length of 0 sets no upper limit. At 10 s, playing, taken 2.5 s ago, the position is 12.5
    // s, or 12 s in a song of that length.
    if (snapshot.lengthSeconds > 0) position = std::min(position, snapshot.lengthSeconds);
    return std::max(position, 0.0);
}

} // namespace player
