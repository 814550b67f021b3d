#pragma once
// Short generated songs that tell themselves apart by their note, their renders by the decoder
// alone, and which of them a stretch of played samples holds, one after another.

#include "player/engine/song.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// A tune of half a second or so, its own by its note.
inline tools::DemoTune shortTune(int number) {
    static const char* const notes[] = {"C2", "D2", "E2", "F2", "G2", "A2", "B2", "C3"};
    tools::DemoTune tune =
        tools::demoTunes()[static_cast<std::size_t>(number) % tools::demoTunes().size()];
    const std::string note = notes[number % 8];
    tune.melody = note + " " + note + " . " + note;
    tune.bassLine = "C1 . . .";
    tune.drums = "x...";
    return tune;
}

// The decoder's own samples of a module.
inline std::string renderOf(const std::string& bytes) {
    player::SongLoad load = player::loadSong(bytes);
    if (!load.song.module) throw std::runtime_error("not a module");
    return pcmToTheEnd(load.song);
}

// The songs pcm holds from its start, one after another, each whole: their indexes among
// renders, and where the first sample that belongs to none of them is.
inline std::vector<std::size_t> songsIn(const std::string& pcm,
                                        const std::vector<std::string>& renders, std::size_t& end) {
    std::vector<std::size_t> found;
    end = 0;
    for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < renders.size(); ++i)
            if (!renders[i].empty() && pcm.compare(end, renders[i].size(), renders[i]) == 0) {
                found.push_back(i);
                end += renders[i].size();
                more = true;
                break;
            }
    }
    return found;
}

inline bool onlySilenceFrom(const std::string& pcm, std::size_t at) {
    return pcm.find_first_not_of('\0', at) == std::string::npos;
}

// Whether pcm holds some of the render before (not none), then the render after whole, then
// silence alone: one song left for another, which played to its end.
inline bool switchedTo(const std::string& pcm, const std::string& before, const std::string& after) {
    const std::size_t at = pcm.find(after);
    return at != std::string::npos && at > 0 && pcm.compare(0, at, before, 0, at) == 0 &&
           onlySilenceFrom(pcm, at + after.size());
}

} // namespace testing_support
