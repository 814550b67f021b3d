// The now-playing screen drawn into a detached console, from song details made up to the
// case, and read back cell by cell.

#include "console/text_console.h"
#include "player/engine/song.h"
#include "player/files/player_state.h"
#include "player/view/now_playing_screen.h"
#include "player/view/text_rows.h"
#include "tests/support/console_rows.h"

#include <gtest/gtest.h>

namespace {

// The rows where the song message or the names go, as one text, as a song starts.
std::string songTextRows(const player::SongInfo& info) {
    console::TextConsole console;
    player::EngineSnapshot song;
    song.info = std::make_shared<const player::SongInfo>(info);
    player::NowPlaying view;
    view.info = &info;
    player::TextRows text = player::firstTextRows(info);
    view.textRows = player::textRowsOf(text, song, player::textRowCount, player::textRowWidth).rows;
    player::drawNowPlaying(console, view);
    std::string rows;
    for (int row = 6; row <= 13; ++row)
        rows += testing_support::rowCodes(console, row) + "\n";
    return rows;
}

// Modules whose instruments are there but unnamed keep their words in the sample names.
TEST(NowPlayingScreen, NamesComeFromTheInstrumentsOnlyWhenOneHasAName) {
    const struct {
        std::vector<std::string> instruments;
        std::vector<std::string> samples;
        const char* shown;
        const char* hidden;
    } cases[] = {
        {{"", ""}, {"by someone", "in 1994"}, "by someone", nullptr},
        {{"lead", ""}, {"by someone"}, "lead", "by someone"},
        {{}, {"in 1994"}, "in 1994", nullptr},
    };
    for (const auto& c : cases) {
        player::SongInfo info;
        info.instrumentNames = c.instruments;
        info.sampleNames = c.samples;
        const std::string rows = songTextRows(info);
        EXPECT_NE(rows.find(c.shown), std::string::npos) << c.shown << "\n" << rows;
        if (c.hidden) {
            EXPECT_EQ(rows.find(c.hidden), std::string::npos) << c.hidden << "\n" << rows;
        }
    }
}

// More than 32 channels fold onto the 32 meters: channel 33 shows on meter 1.
TEST(NowPlayingScreen, ChannelsBeyondThirtyTwoFoldOntoTheMeters) {
    player::SongInfo info;
    console::TextConsole console;
    player::NowPlaying view;
    view.info = &info;
    view.levels.assign(40, 0.0f);
    view.levels[32] = 1.0f;
    player::drawNowPlaying(console, view);
    const std::string full(7, static_cast<char>(219));
    EXPECT_EQ(testing_support::rowCodes(console, 18).substr(0, 10), "01" + full + " ");
    EXPECT_EQ(testing_support::rowCodes(console, 18).substr(10, 10),
              "02" + std::string(7, static_cast<char>(176)) + " ");
    EXPECT_EQ(testing_support::rowCodes(console, 21).substr(70, 2), "32");
}

// The state row at its widest (paused, the lowest volume, a song not measured yet) keeps every
// end mode's words whole at its right, a blank between them and the state.
TEST(NowPlayingScreen, EveryEndModeFitsBesideTheWidestState) {
    player::SongInfo info;
    console::TextConsole console;
    player::NowPlaying view;
    view.info = &info;
    view.paused = true;
    view.gainMillibel = player::lowestGainMillibel;
    view.level = {true, false, 0};
    const std::string state = "Paused    Volume -30.0 dB  Level: unmeasured";
    player::SongEnd end = player::SongEnd::backToList;
    do {
        SCOPED_TRACE(player::songEndName(end));
        view.songEnd = end;
        player::drawNowPlaying(console, view);
        const std::string row = testing_support::rowCodes(console, 17);
        const std::string words = "At the end: " + player::songEndName(end);
        EXPECT_TRUE(row.starts_with(state + " ")) << row;
        EXPECT_TRUE(row.ends_with(" " + words)) << row;
        end = player::nextSongEnd(end);
    } while (end != player::SongEnd::backToList);
}

} // namespace
