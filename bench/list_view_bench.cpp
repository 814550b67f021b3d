// What a key costs in vorn's play list of 100,000 entries, the search's keys above all: each
// letter typed narrows the rows (the first one looks through every name and title, the next
// ones through what it found), Backspace widens them again, and the rows for the screen are
// made after each key, as the view does. One iteration is one key; medians of repeated runs.

#include "player/view/list_view.h"
#include "player/view/now_playing_screen.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr std::size_t entryCount = 100'000;

player::ListView bigList() {
    player::ListView list;
    std::vector<player::PlayListEntry> entries;
    entries.reserve(entryCount);
    char path[128];
    for (std::size_t i = 0; i < entryCount; ++i) {
        std::snprintf(path, sizeof path, "/home/user/mods/collection/artist%03zu/Tune_%06zu.mod",
                      i % 997, i);
        entries.push_back({{}, path});
    }
    player::addListEntries(list, entries);
    char title[64];
    for (std::size_t i = 0; i < entryCount; ++i) {
        std::snprintf(title, sizeof title, "Song of the Night %zu", (i * 7919) % 100'003);
        song_index::Facts facts;
        facts.format = "mod";
        facts.title = title;
        facts.channels = 4;
        facts.subsongSeconds = {120.0 + static_cast<double>(i % 300)};
        player::setEntryFacts(list, i, std::move(facts));
    }
    player::takeListKey(list, "/", player::listRowCount);
    return list;
}

void takeKey(player::ListView& list, const std::string& key) {
    player::takeListKey(list, key, player::listRowCount);
    benchmark::DoNotOptimize(player::listRowsOf(list, player::listRowCount, player::textRowWidth));
}

// The widest key: a first letter found in most entries, a look through all 100,000 (the
// Backspace that takes it back again is not timed).
void firstLetter(benchmark::State& state) {
    player::ListView list = bigList();
    for (auto _ : state) {
        takeKey(list, "o");
        state.PauseTiming();
        takeKey(list, "\b");
        state.ResumeTiming();
    }
}

// Text typed letter by letter, then its letters taken back one at a time.
void typeAndTakeBack(benchmark::State& state, const std::string& text) {
    player::ListView list = bigList();
    std::size_t step = 0;
    for (auto _ : state) {
        const std::size_t at = step % (2 * text.size());
        takeKey(list, at < text.size() ? std::string(1, text[at]) : "\b");
        ++step;
    }
}

// A name, and a title's words: letters found in very many titles, then in fewer.
void typingAName(benchmark::State& state) {
    typeAndTakeBack(state, "tune_0471");
}

void typingATitle(benchmark::State& state) {
    typeAndTakeBack(state, "night 4242");
}

// Down through the whole list, outside a search.
void movingTheCursor(benchmark::State& state) {
    player::ListView list = bigList();
    player::takeListKey(list, "\x1b", player::listRowCount);
    const std::string down = {'\0', static_cast<char>(80)};
    for (auto _ : state)
        takeKey(list, down);
}

BENCHMARK(firstLetter)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(typingAName)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(typingATitle)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(movingTheCursor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
