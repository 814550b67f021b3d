#pragma once
// Songs levelled to one loudness: each song's integrated loudness (EBU R128) and sample
// peak, measured once by rendering it whole at full speed on a decoder of its own, and the
// gain that brings it to the target without its peak going above the ceiling.

#include "player/engine/list_entry.h"
#include "player/engine/song.h"

#include <atomic>
#include <optional>
#include <string>

namespace player {

inline constexpr double levelTargetLufs = -18.0;
inline constexpr double levelPeakCeilingDbfs = -1.0;

struct Loudness {
    double lufs = 0;   // integrated loudness of the whole song at 0 dB
    double peakDb = 0; // its highest sample, dBFS
};

// What the screen says of the levelling.
struct LevelShown {
    bool on = false;
    bool measured = false; // else the song plays at 0 dB until it is
    int millibel = 0;      // the gain levelling gives the song
    friend bool operator==(const LevelShown&, const LevelShown&) = default;
};

// Renders what song plays from where it is to its end, at 0 dB; none for a song that is
// silent throughout (nothing to level), or once abandon is set.
std::optional<Loudness> measureLoudness(Song& song, const std::atomic<bool>* abandon = nullptr);

// Loads the entry on a decoder of its own (only subsong when it is not allSubsongs), sets
// the play controls it plays with (the stereo separation above all changes its loudness) and
// measures it; none when it does not load or is silent.
std::optional<Loudness> measureEntryLoudness(const PlayListEntry& entry, int subsong,
                                             const PlayControls& controls,
                                             const std::atomic<bool>* abandon = nullptr);

// The gain in millibel that brings the loudness to levelTargetLufs, lowered where the peak
// would go above levelPeakCeilingDbfs.
int levelGainMillibel(const Loudness& loudness);

// What a measure is kept under: the entry's path, and the subsong when only one plays.
std::string loudnessKey(const PlayListEntry& entry, int subsong);

} // namespace player
