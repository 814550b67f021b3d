// The pattern view's rows: the rows around the playing one with their numbers, the playing
// row marked, the cells as the decoder writes them, as many channels as fit from the first
// one asked for.

#include "player/view/pattern_view.h"
#include "player/engine/song.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

namespace {

player::Song demoSong() {
    // CHIPTUNE.MOD: lead C2 on row 0 and E2 on row 2, bass C1, a drum with the tempo, the
    // speed on channel 4; every step two rows.
    player::SongLoad load = player::loadSong(tools::moduleBytes(tools::demoTunes()[0]));
    EXPECT_TRUE(load.song.module) << load.why;
    return std::move(load.song);
}

player::SongPosition at(int row) {
    player::SongPosition position;
    position.pattern = 0;
    position.row = row;
    return position;
}

TEST(PatternView, TheRowsAroundThePlayingOneWithTheirNumbersAndTheDecodersCells) {
    const player::Song song = demoSong();
    const player::PatternView view =
        player::patternView(player::patternCells(song, at(1), 5), song.info.channels, 0, 79);
    EXPECT_EQ(view.playingRow, 2);
    EXPECT_EQ(view.firstChannel, 0);
    EXPECT_EQ(view.channelsShown, 4);
    EXPECT_EQ(view.rows, (std::vector<std::string>{
                             "",
                             " 0 C-5 01 .. ... C-4 02 .. ... F-6 03 .. F8C ... .. .. F04",
                             " 1>... .. .. ... ... .. .. ... ... .. .. ... ... .. .. ...",
                             " 2 E-5 01 .. ... ... .. .. ... ... .. .. ... ... .. .. ...",
                             " 3 ... .. .. ... ... .. .. ... ... .. .. ... ... .. .. ...",
                         }))
        << "before row 0 nothing";
    const player::PatternView last =
        player::patternView(player::patternCells(song, at(63), 4), song.info.channels, 0, 79);
    EXPECT_EQ(last.playingRow, 1);
    EXPECT_EQ(last.rows[0].substr(0, 3), "62 ");
    EXPECT_EQ(last.rows[1].substr(0, 3), "63>");
    EXPECT_EQ(last.rows[2], "") << "after the pattern's last row nothing";
}

TEST(PatternView, ChannelsThatDoNotFitAreReachedFromTheFirstShown) {
    const player::Song song = demoSong();
    struct Case {
        int width;
        int firstChannel; // asked for
        int shownFirst;
        int shown;
    };
    // A cell is 13 wide with a blank between; the number and its mark take 3.
    for (const Case& view : {Case{79, 2, 0, 4}, Case{40, 0, 0, 2}, Case{40, 1, 1, 2},
                             Case{40, 2, 2, 2}, Case{40, 3, 2, 2}, Case{40, -1, 0, 2},
                             Case{30, 3, 2, 2}, Case{29, 3, 3, 1}, Case{5, 9, 3, 1}}) {
        SCOPED_TRACE(std::to_string(view.width) + " from " + std::to_string(view.firstChannel));
        const player::PatternView shown =
            player::patternView(player::patternCells(song, at(0), 3), song.info.channels,
                                view.firstChannel, view.width);
        EXPECT_EQ(shown.firstChannel, view.shownFirst);
        EXPECT_EQ(shown.channelsShown, view.shown);
        EXPECT_LE(shown.rows[1].size(), static_cast<std::size_t>(view.width));
    }
    const player::PatternView third =
        player::patternView(player::patternCells(song, at(0), 3), song.info.channels, 2, 40);
    EXPECT_EQ(third.rows[1], " 0>F-6 03 .. F8C ... .. .. F04");
}

} // namespace
