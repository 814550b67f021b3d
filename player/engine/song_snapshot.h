#pragma once
// What the engine publishes of the song for the screen, copied out of the decoder on the
// thread that owns it: the screen reads these and never the decoder.

#include "player/engine/device/sound_thread.h"
#include "player/engine/loudness.h"
#include "player/engine/song.h"
#include "player/files/player_state.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace player {

// The pattern's cells around the playing row, every channel, as the decoder writes them
// ("C-5 01 .. ..." for a MOD).
struct PatternCells {
    int pattern = -1;
    int row = -1;              // the playing row, which stands at line (lines - 1) / 2
    int patternRows = 0;       // how many rows the pattern has; 0 for none
    std::size_t cellWidth = 1; // every cell of a format is as wide as the first
    // One line a row from the playing row - (lines - 1) / 2 on, one cell a channel; a line
    // outside the pattern has no cells.
    std::vector<std::vector<std::string>> lines;
};

// lines rows around the playing one; none for lines 0.
PatternCells patternCells(const Song& song, const SongPosition& at, int lines);
// Whether cells are what patternCells gives for the playing row at and lines.
bool cellsShow(const PatternCells& cells, const SongPosition& at, int lines);

// The figures of one block of the song as it was rendered, to be shown when it is heard.
struct BlockFigures {
    std::uint64_t frame = 0; // its first frame, counted as the device's heard frames are
    SongPosition position;
    std::vector<float> levels;
    PatternCells pattern; // when the screen asked for it
};

// Where the device stands, as the engine has followed it.
enum class DeviceStatus : std::uint8_t {
    playing,  // opening or taking the sound
    noDevice, // it never came: the song plays silently at the clock's pace
    lost,     // it stopped working: the same
    none,     // no device was asked for (a WAV file is written)
};

struct EngineSnapshot {
    std::uint64_t songNumber = 0; // a new number for each song the engine switches to
    std::shared_ptr<const SongInfo> info;
    std::string shownName; // the song's own name (code page 437)
    std::string hostPath;
    std::string skipped; // "Skipped NAME: the reason" of entries passed over; empty for none
    SongPosition position;
    std::vector<float> levels; // one a channel, 0 to 1
    std::vector<bool> muted;   // one a channel
    int subsong = 0;           // playing now, from 0
    int subsongCount = 0;
    int gainMillibel = 0;
    PlayControls controls; // as set in the decoder
    bool paused = false;
    LevelShown level;
    SongEnd songEnd = SongEnd::backToList;
    DeviceStatus device = DeviceStatus::playing;
    std::string deviceFailure; // ALSA's words, with noDevice and lost
    PatternCells pattern;      // when the screen asked for it
    // The blocks rendered ahead of what is heard, oldest first, and the frame heard at a
    // moment: the screen shows the block heard when it draws (takeHeardFigures). Empty
    // before the first write, after a jump or a change of song: the figures above are the
    // decoder's own then.
    std::vector<BlockFigures> timeline;
    SoundHeard heard;
    bool ended = false;        // the song (and the list) ended: the session is over
    std::uint64_t seeks = 0;   // counts the jumps of the position within a song
    std::size_t playingEntry = 0; // the play list's entry playing (its place in the listing)
};

// The position, levels and pattern of the block heard at now, from the timeline, in place of
// the decoder's own; nothing changes without a timeline.
void takeHeardFigures(EngineSnapshot& snapshot, std::chrono::steady_clock::time_point now);

// The song's figures now into snapshot; the pattern's cells when patternLines is not 0, taken
// again only when the playing row moved from the one of the cells snapshot holds.
void takeSongFigures(EngineSnapshot& snapshot, const Song& song, int patternLines);

} // namespace player
