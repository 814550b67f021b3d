// What the text rows cost the player per redraw (25 a second): the pattern view's rows,
// every cell formatted by the decoder, against a page of sample names; and what the load
// pays to measure each subsong's length. Medians of repeated runs.

#include "player/view/pattern_view.h"
#include "player/engine/song.h"
#include "player/view/song_text.h"
#include "tools/module_writer.h"

#include <benchmark/benchmark.h>

namespace {

player::Song demoSong() {
    return std::move(player::loadSong(tools::moduleBytes(tools::demoTunes()[2])).song);
}

void patternRows(benchmark::State& state) {
    const player::Song song = demoSong();
    player::SongPosition at;
    for (auto _ : state) {
        at.row = (at.row + 1) % 64;
        benchmark::DoNotOptimize(
            player::patternView(player::patternCells(song, at, 8), song.info.channels, 0, 79));
    }
}

void sampleNamePage(benchmark::State& state) {
    tools::ModuleVariant named;
    for (int i = 1; i <= 31; ++i)
        named.sampleNames.push_back("sample name number " + std::to_string(i));
    const player::SongInfo info =
        player::loadSong(tools::moduleBytes(tools::demoTunes()[2], named)).song.info;
    int scroll = 0;
    for (auto _ : state) {
        scroll = scroll == 0 ? 8 : 0;
        benchmark::DoNotOptimize(
            player::songTextPage(info, player::SongText::samples, scroll, 8, 79));
    }
}

void loadOneSong(benchmark::State& state) {
    const std::string bytes = tools::moduleBytes(tools::demoTunes()[0]);
    for (auto _ : state)
        benchmark::DoNotOptimize(player::loadSong(bytes));
}

void loadThreeSubsongs(benchmark::State& state) {
    const auto& tunes = tools::demoTunes();
    const std::string bytes = tools::subsongModuleBytes({tunes[0], tunes[1], tunes[5]});
    for (auto _ : state)
        benchmark::DoNotOptimize(player::loadSong(bytes));
}

BENCHMARK(patternRows)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(sampleNamePage)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(loadOneSong)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(loadThreeSubsongs)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
