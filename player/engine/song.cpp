/*
 * Loads modules through libopenmpt and plays, seeks and adjusts them. Loading measures each
 * subsong once, and those lengths then turn times into subsongs and back. A song plays in one of
 * three ways: one chosen subsong (subsong set), all of them run by the library (neither field
 * set), or all of them with renderFrames selecting the next when one ends (steppedSubsong set).
 * Gain and play controls are kept in the Song beside the decoder's copy, so relative changes can
 * be worked out, and a tempo change must rescale the stored lengths too.
 */
#include "player/engine/song.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <cmath>

namespace player {

namespace {

// The library's strings are its own allocations, freed by it.
std::string takeString(const char* text) {
    // Takes over the string: it is copied before it is freed, and a null gives an empty string.
    if (!text) return {};
    std::string copy(text);
    openmpt_free_string(text);
    return copy;
}

std::string metadata(openmpt_module* module, const char* key) {
    return takeString(openmpt_module_get_metadata(module, key));
}

// Where a subsong begins in the time of every subsong played in turn, as the library counts it.
double subsongStart(const SongInfo& info, int subsong) {
    // With lengths 60, 30 and 45, subsong 2 starts at 90 and subsong 0 at 0. The subsong must not
    // exceed the number of lengths.
    double start = 0;
    for (int i = 0; i < subsong; ++i)
        start += info.subsongSeconds[static_cast<std::size_t>(i)];
    return start;
}

openmpt_module_ext_interface_interactive interactiveOf(const Song& song) {
    // Zeroed first, so that its functions are null where the library does not offer the interface;
    // callers test each one before calling it.
    openmpt_module_ext_interface_interactive interactive{};
    openmpt_module_ext_get_interface(song.module.get(), LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                     &interactive, sizeof interactive);
    return interactive;
}

// The subsong that plays at a time of every subsong played in turn.
int subsongAt(const SongInfo& info, double seconds) {
    // A time right on a border belongs to the later subsong: with lengths 60, 30 and 45, 59.9
    // gives 0 and 60 gives 1. Times past the end give the last subsong, and a song without lengths
    // gives 0.
    int subsong = 0;
    while (static_cast<std::size_t>(subsong) + 1 < info.subsongSeconds.size() &&
           subsongStart(info, subsong + 1) <= seconds)
        ++subsong;
    return subsong;
}

// Every subsong plays on from the start of this one, vorn going from each to the next.
void stepToSubsong(Song& song, int subsong) {
    // Once one subsong is selected the library stops at its end, and steppedSubsong tells
    // renderFrames to go on from there.
    openmpt_module_select_subsong(decoderOf(song), subsong);
    song.steppedSubsong = subsong;
}

// The first line that holds more than blanks, without the blanks around it.
std::string firstLineOf(const std::string& message) {
    constexpr const char* blanks = " \t";
    for (std::size_t start = 0; start < message.size();) {
        // Without a further line break the search gives npos, which the minimum turns into the
        // message's end.
        const std::size_t end = std::min(message.find_first_of("\r\n", start), message.size());
        // The search may run past this line into a later one, or find nothing; either way first is
        // not below end and the line counts as blank. The empty piece between "\r" and "\n" is
        // passed over the same way.
        const std::size_t first = message.find_first_not_of(blanks, start);
        if (first < end)
            return message.substr(first, message.find_last_not_of(blanks, end - 1) + 1 - first);
        start = end + 1;
    }
    return {};
}

bool hasChannel(const Song& song, int channel) {
    return channel >= 0 && channel < song.info.channels;
}

} // namespace

// Destroys the extended module, and with it the plain one decoderOf hands out, which must not be
// destroyed separately.
void ModuleDeleter::operator()(openmpt_module_ext* module) const {
    openmpt_module_ext_destroy(module);
}

// A borrowed handle, valid as long as the song holds its module.
openmpt_module* decoderOf(const Song& song) {
    return openmpt_module_ext_get_module(song.module.get());
}

// On failure why holds the reason and the song has no module, so the functions that use the
// decoder must not be called on it.
SongLoad loadSong(std::string_view bytes) {
    SongLoad load;
    int error = 0;
    const char* errorMessage = nullptr;
    // Silent: the library's log would otherwise go to standard error, over the screen.
    openmpt_module_ext* extended = openmpt_module_ext_create_from_memory(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store,
        nullptr, &error, &errorMessage, nullptr);
    if (!extended) {
        load.why = errorMessage ? errorMessage : "";
        if (errorMessage) openmpt_free_string(errorMessage);
        // When there is no message text, the error code's own description stands in.
        if (load.why.empty()) load.why = takeString(openmpt_error_string(error));
        return load;
    }
    // A message can be set on success as well, and it is still ours to free.
    if (errorMessage) openmpt_free_string(errorMessage);
    Song& song = load.song;
    // Owned from here on, so an exception while the facts are gathered still frees the module.
    song.module.reset(extended);
    openmpt_module* module = decoderOf(song);
    SongInfo& info = song.info;
    info.title = metadata(module, "title");
    info.artist = metadata(module, "artist");
    info.tracker = metadata(module, "tracker");
    info.format = metadata(module, "type_long");
    info.type = metadata(module, "type");
    info.bytes = bytes.size();
    info.orders = openmpt_module_get_num_orders(module);
    info.patterns = openmpt_module_get_num_patterns(module);
    // The raw message: the library's "message" falls back to the sample names one a line,
    // of which a screen shows only the first few.
    info.message = metadata(module, "message_raw");
    for (std::int32_t i = 0; i < openmpt_module_get_num_samples(module); ++i)
        info.sampleNames.push_back(takeString(openmpt_module_get_sample_name(module, i)));
    for (std::int32_t i = 0; i < openmpt_module_get_num_instruments(module); ++i)
        info.instrumentNames.push_back(takeString(openmpt_module_get_instrument_name(module, i)));
    info.channels = openmpt_module_get_num_channels(module);
    // Length and current order are those of the selected subsong, so each is selected in turn;
    // right after selecting, the current order is its first one, which seekOrders relies on.
    for (std::int32_t i = 0; i < openmpt_module_get_num_subsongs(module); ++i) {
        openmpt_module_select_subsong(module, i);
        info.subsongSeconds.push_back(openmpt_module_get_duration_seconds(module));
        info.subsongOrders.push_back(openmpt_module_get_current_order(module));
    }
    // Back to all subsongs from the start: this undoes the selections above and makes the next
    // duration the total.
    openmpt_module_select_subsong(module, allSubsongs);
    info.seconds = openmpt_module_get_duration_seconds(module);
    return load;
}

// The lengths are copied as they stand, so facts taken after setTempoSteps would hold the scaled
// ones.
song_index::Facts songFacts(const SongInfo& info) {
    song_index::Facts facts;
    facts.format = info.type;
    facts.formatName = info.format;
    facts.tracker = info.tracker;
    facts.title = info.title;
    facts.artist = info.artist;
    facts.messageLine = firstLineOf(info.message);
    facts.channels = info.channels;
    facts.orders = info.orders;
    facts.patterns = info.patterns;
    facts.instruments = static_cast<int>(info.instrumentNames.size());
    facts.samples = static_cast<int>(info.sampleNames.size());
    facts.subsongSeconds = info.subsongSeconds;
    return facts;
}

SongPosition songPosition(const Song& song) {
    openmpt_module* module = decoderOf(song);
    // The library counts a selected subsong from its own start, so the earlier ones are added: 5 s
    // into subsong 2 of lengths 60, 30 and 45 is reported as 95.
    const double earlier =
        song.steppedSubsong == allSubsongs ? 0 : subsongStart(song.info, song.steppedSubsong);
    return {openmpt_module_get_current_order(module),   openmpt_module_get_num_orders(module),
            openmpt_module_get_current_pattern(module), openmpt_module_get_current_row(module),
            openmpt_module_get_current_speed(module),   openmpt_module_get_current_tempo(module),
            earlier + openmpt_module_get_position_seconds(module)};
}

std::size_t renderFrames(Song& song, float* samples, std::size_t frames) {
    openmpt_module* module = decoderOf(song);
    std::size_t rendered = openmpt_module_read_interleaved_float_stereo(module, sampleRate, frames, samples);
    // A short read does not step on; the next call, which gets nothing, does. Zero from here thus
    // tells callers the song has ended, not merely one of its subsongs.
    if (rendered == 0 && song.steppedSubsong != allSubsongs &&
        song.steppedSubsong + 1 < subsongCount(song)) {
        openmpt_module_select_subsong(module, ++song.steppedSubsong);
        rendered = openmpt_module_read_interleaved_float_stereo(module, sampleRate, frames, samples);
    }
    return rendered;
}

// One level for each channel, held within 0 to 1; a negative channel count gives an empty list.
std::vector<float> channelLevels(const Song& song) {
    std::vector<float> levels(static_cast<std::size_t>(std::max(song.info.channels, 0)));
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = std::clamp(openmpt_module_get_current_channel_vu_mono(
                                   decoderOf(song), static_cast<std::int32_t>(i)),
                               0.0f, 1.0f);
    return levels;
}

void seekSeconds(Song& song, double seconds) {
    openmpt_module* module = decoderOf(song);
    // info.seconds is the chosen subsong's length when only one plays, so the limit fits both
    // cases.
    const double at = std::clamp(seconds, 0.0, song.info.seconds);
    if (song.subsong != allSubsongs || subsongCount(song) <= 1) {
        openmpt_module_set_position_seconds(module, at);
    } else if (at == 0) {
        // At the very start the stepping is dropped and the library again runs through all
        // subsongs by itself.
        openmpt_module_select_subsong(module, allSubsongs);
        song.steppedSubsong = allSubsongs;
    } else {
        // With lengths 60, 30 and 45, a seek to 95 selects subsong 2 and sets its own position to
        // 5. The selection has to come first, since it moves the position to the subsong's start.
        const int subsong = subsongAt(song.info, at);
        stepToSubsong(song, subsong);
        openmpt_module_set_position_seconds(module, at - subsongStart(song.info, subsong));
    }
}

void seekOrders(Song& song, int orders) {
    openmpt_module* module = decoderOf(song);
    const int subsong = currentSubsong(song);
    if (song.subsong == allSubsongs && song.steppedSubsong == allSubsongs && subsongCount(song) > 1)
        stepToSubsong(song, subsong);
    // The orders from the subsong's first to the one before the next subsong's first: those
    // of the subsongs of an order list cut by jumps or skip markers.
    const std::vector<int>& starts = song.info.subsongOrders;
    const auto at = static_cast<std::size_t>(subsong);
    const int first = at < starts.size() ? starts[at] : 0;
    // Never below first, because std::clamp needs its limits in order.
    int last = std::max(openmpt_module_get_num_orders(module) - 1, first);
    // With starts 0, 10 and 24, subsong 1 covers orders 10 to 23. A next subsong that starts no
    // later than this one sets no limit, and the song's last order holds instead.
    if (at + 1 < starts.size() && starts[at + 1] > first) last = starts[at + 1] - 1;
    const int order = std::clamp(openmpt_module_get_current_order(module) + orders, first, last);
    openmpt_module_set_position_order_row(module, order, 0);
}

void setGain(Song& song, int millibel) {
    // Only the user's part is limited and stored. The loudness part is added on the way to the
    // decoder, so -300 with a loudness of 120 sends -180 while -300 stays the volume shown and
    // kept.
    song.gainMillibel = std::clamp(millibel, lowestGainMillibel, highestGainMillibel);
    openmpt_module_set_render_param(decoderOf(song), OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    song.gainMillibel + song.loudnessMillibel);
}

void setDecoderControl(Song& song, DecoderControl control, int value) {
    switch (control) {
    case DecoderControl::tempoPercent:
        // Zero and negative percentages have no logarithm and are ignored; 50 becomes one octave
        // of steps down.
        if (value > 0) setTempoSteps(song, factorSteps(value / 100.0));
        break;
    case DecoderControl::pitchPercent:
        if (value > 0) setPitchSteps(song, factorSteps(value / 100.0));
        break;
    case DecoderControl::stereoSeparationPercent:
        setStereoPercent(song, std::max(value, 0));
        break;
    case DecoderControl::interpolationTaps:
        setInterpolationTaps(song, std::max(value, 0));
        break;
    case DecoderControl::loudnessGainMillibel:
        song.loudnessMillibel = value;
        // The same volume is set again so that the new loudness part reaches the decoder.
        setGain(song, song.gainMillibel);
        break;
    case DecoderControl::tempoSteps:
        // Two octaves either way: factors from a quarter to four.
        setTempoSteps(song, std::clamp(value, -2 * factorStepsPerOctave, 2 * factorStepsPerOctave));
        break;
    case DecoderControl::pitchSteps:
        setPitchSteps(song, std::clamp(value, -2 * factorStepsPerOctave, 2 * factorStepsPerOctave));
        break;
    }
}

int subsongCount(const Song& song) {
    return static_cast<int>(song.info.subsongSeconds.size());
}

// The order of the tests matters: a chosen subsong wins, then the one stepped to, and only when
// the library runs through them all does its position tell which one plays.
int currentSubsong(const Song& song) {
    if (song.subsong != allSubsongs) return song.subsong;
    if (song.steppedSubsong != allSubsongs) return song.steppedSubsong;
    return subsongAt(song.info, openmpt_module_get_position_seconds(decoderOf(song)));
}

// A subsong out of range changes nothing and returns false. Otherwise info.seconds is overwritten
// with that subsong's length, which is what later seeks are limited to.
bool playOnlySubsong(Song& song, int subsong) {
    if (subsong < 0 || subsong >= subsongCount(song)) return false;
    openmpt_module_select_subsong(decoderOf(song), subsong);
    song.subsong = subsong;
    song.info.seconds = song.info.subsongSeconds[static_cast<std::size_t>(subsong)];
    return true;
}

// Keeps the way the song plays: a song held to one subsong moves to another one alone, while a
// song playing all goes on from the chosen one through those after it. Numbers out of range go to
// the nearest end.
void goToSubsong(Song& song, int subsong) {
    const int chosen = std::clamp(subsong, 0, std::max(subsongCount(song) - 1, 0));
    if (song.subsong != allSubsongs) {
        playOnlySubsong(song, chosen);
        return;
    }
    stepToSubsong(song, chosen);
}

// True only when the library accepted the change; a channel the song lacks or an interface not
// offered gives false.
bool setChannelMuted(Song& song, int channel, bool muted) {
    if (!hasChannel(song, channel)) return false;
    const auto interactive = interactiveOf(song);
    return interactive.set_channel_mute_status &&
           interactive.set_channel_mute_status(song.module.get(), channel, muted ? 1 : 0) == 1;
}

bool channelMuted(const Song& song, int channel) {
    if (!hasChannel(song, channel)) return false;
    const auto interactive = interactiveOf(song);
    return interactive.get_channel_mute_status &&
           interactive.get_channel_mute_status(song.module.get(), channel) == 1;
}

// Returns whether the change was made, not whether the channel is now muted.
bool toggleChannelMute(Song& song, int channel) {
    return setChannelMuted(song, channel, !channelMuted(song, channel));
}

void unmuteAllChannels(Song& song) {
    for (int channel = 0; channel < song.info.channels; ++channel)
        setChannelMuted(song, channel, false);
}

// Rounds to the nearest step on a logarithmic scale: 2 gives factorStepsPerOctave, 1 gives 0 and
// 0.5 its negative. The factor must be above zero.
int factorSteps(double factor) {
    return static_cast<int>(std::lround(std::log2(factor) * factorStepsPerOctave));
}

double stepsFactor(int steps) {
    return std::exp2(static_cast<double>(steps) / factorStepsPerOctave);
}

void setTempoSteps(Song& song, int steps) {
    // The library counts positions, and seeks, in the time the song takes at the factor, but
    // its lengths at the module's own tempo: vorn's lengths follow the factor.
    const double longer = stepsFactor(song.controls.tempoSteps) / stepsFactor(steps);
    song.info.seconds *= longer;
    for (double& seconds : song.info.subsongSeconds)
        seconds *= longer;
    song.controls.tempoSteps = steps;
    openmpt_module_ctl_set_floatingpoint(decoderOf(song), "play.tempo_factor", stepsFactor(steps));
}

// Leaves the lengths alone, unlike the tempo.
void setPitchSteps(Song& song, int steps) {
    song.controls.pitchSteps = steps;
    openmpt_module_ctl_set_floatingpoint(decoderOf(song), "play.pitch_factor", stepsFactor(steps));
}

void setStereoPercent(Song& song, int percent) {
    song.controls.stereoPercent = percent;
    openmpt_module_set_render_param(decoderOf(song),
                                    OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, percent);
}

void setInterpolationTaps(Song& song, int taps) {
    song.controls.interpolationTaps = taps;
    openmpt_module_set_render_param(decoderOf(song),
                                    OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, taps);
}

// May be applied repeatedly: the same tempo again scales the lengths by 1.
void setPlayControls(Song& song, const PlayControls& controls) {
    setTempoSteps(song, controls.tempoSteps);
    setPitchSteps(song, controls.pitchSteps);
    setStereoPercent(song, controls.stereoPercent);
    setInterpolationTaps(song, controls.interpolationTaps);
}

} // namespace player
