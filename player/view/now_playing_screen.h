#pragma once
// The now-playing screen: what is playing, where the song is, a level meter per channel and
// the keys, drawn into the console's cells; the console sends the terminal only the cells
// that changed.

#include "player/engine/loudness.h"
#include "player/files/player_state.h"
#include "player/engine/song.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace console {
struct TextConsole;
}

namespace player {

inline constexpr int meterCount = 32; // more channels are folded onto these
// The rows between the song's fields and its figures: its words or its pattern.
inline constexpr int textRowCount = 8;
inline constexpr int textRowWidth = 79;

struct NowPlaying {
    std::string shownName;   // the song's own name (code page 437): its file's, or its archive's and its path inside
    std::string hostPath;    // the host file, as bytes of its name
    const SongInfo* info = nullptr;
    SongPosition position;
    std::vector<float> levels; // one a channel, 0 to 1
    std::vector<bool> muted;   // one a channel
    std::string subsong;       // "subsong 2 of 3", empty for a module of one song
    std::string textTitle;     // what the text rows show
    std::vector<std::string> textRows; // code page 437, at most textRowWidth cells each
    int markedTextRow = -1;    // the pattern's playing row or the list's cursor, -1 for none
    int gainMillibel = 0;
    PlayControls controls; // those not at their defaults are shown
    bool paused = false;
    LevelShown level;
    std::string outputPath; // the WAV file being written, empty when playing
    // Up to two lines for the user (no device, a device lost): code page 437 text.
    std::vector<std::string> notice;
    SongEnd songEnd = SongEnd::backToList; // what happens at the song's end
    std::string skipped; // "Skipped NAME: the reason" for entries passed over; empty for none
    // The two lines of keys of a pane that has keys of its own (the list's); empty for the
    // song's keys.
    std::vector<std::string> paneKeys;
};

// What the screen shows that changes while a song plays, as numbers: when two moments have
// the same figures, drawing the later one would change no cell.
struct ShownFigures {
    long elapsed = 0; // whole seconds, as the clock shows them
    int order = 0;
    int pattern = 0;
    int row = 0;
    int speed = 0;
    int tempo = 0;
    std::size_t timeBar = 0; // full cells of the time bar
    std::array<std::uint8_t, meterCount> meters{}; // full cells of each meter
    std::uint32_t mutedMeters = 0; // a bit a meter whose every channel is muted
    std::string subsong;
    std::string textTitle;
    std::vector<std::string> textRows;
    int markedTextRow = -1;
    int gainMillibel = 0;
    PlayControls controls;
    bool paused = false;
    LevelShown level;
    SongEnd songEnd = SongEnd::backToList;

    bool operator==(const ShownFigures&) const = default;
};

ShownFigures shownFigures(const NowPlaying& view);

void drawNowPlaying(console::TextConsole& console, const NowPlaying& view);
// Only the rows of the figures (text rows, position, time, state, meters), over a screen that
// drawNowPlaying drew for the same song and notice.
void drawNowPlayingFigures(console::TextConsole& console, const NowPlaying& view);

// The controls not at their defaults, as the screen shows them ("Tempo 1.06  Stereo 50%");
// empty when all are.
std::string controlsText(const PlayControls& controls);

// "m:ss" of a time in seconds.
std::string clockText(double seconds);

} // namespace player
