/*
 * Loads a module through libopenmpt, then plays, seeks and mutes it through the handle kept in
 * Song. loadSong copies names and durations into SongInfo once, while the playing position and the
 * mute states stay in the library and are asked for afresh. Rendering and seeking therefore move
 * the very position that songPosition and currentSubsong read. Time is counted in one of two ways:
 * across the subsongs in turn while song.subsong is allSubsongs, or within a single one after
 * playOnlySubsong, which narrows info.seconds to match. These functions do not test the handle,
 * which is null after a refused load.
 */
#include "player/song.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>

namespace player {

namespace {

// The library's strings are its own allocations, freed by it.
std::string takeString(const char* text) {
    // Null gives an empty string, and the copy is made before the library's own text is freed.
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
    // With subsongs of 60, 30 and 45 seconds, subsong 2 starts at 90 and subsong 0 at 0. The index
    // must not exceed the number of subsongs, since the loop does not check it.
    double start = 0;
    for (int i = 0; i < subsong; ++i)
        start += info.subsongSeconds[static_cast<std::size_t>(i)];
    return start;
}

// A seek to a subsong's start may land a hair before it, on the last row of the one before.
constexpr double subsongStartSlack = 0.001;

// The struct starts zeroed and the call's result is not looked at: if the interface is not
// provided, its function pointers stay null, so callers test a pointer before calling it.
openmpt_module_ext_interface_interactive interactiveOf(const Song& song) {
    openmpt_module_ext_interface_interactive interactive{};
    openmpt_module_ext_get_interface(song.module.get(), LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                     &interactive, sizeof interactive);
    return interactive;
}

bool hasChannel(const Song& song, int channel) {
    return channel >= 0 && channel < song.info.channels;
}

} // namespace

void ModuleDeleter::operator()(openmpt_module_ext* module) const {
    openmpt_module_ext_destroy(module);
}

// The plain module belongs to the extended one and goes with it, so the result is only borrowed
// and must not be destroyed.
openmpt_module* decoderOf(const Song& song) {
    return openmpt_module_ext_get_module(song.module.get());
}

SongLoad loadSong(std::string_view bytes) {
    SongLoad load;
    int error = 0;
    const char* errorMessage = nullptr;
    // Silent: the library's log would otherwise go to standard error, over the screen.
    openmpt_module_ext* extended = openmpt_module_ext_create_from_memory(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store,
        nullptr, &error, &errorMessage, nullptr);
    // The reason is the message from the call or, when that is missing or empty, the library's
    // text for the error code.
    if (!extended) {
        load.why = errorMessage ? errorMessage : "";
        if (errorMessage) openmpt_free_string(errorMessage);
        if (load.why.empty()) load.why = takeString(openmpt_error_string(error));
        return load;
    }
    if (errorMessage) openmpt_free_string(errorMessage);
    Song& song = load.song;
    // Owned from here on, so an exception while the names are copied below still destroys the
    // module.
    song.module.reset(extended);
    openmpt_module* module = decoderOf(song);
    SongInfo& info = song.info;
    info.title = metadata(module, "title");
    info.format = metadata(module, "type_long");
    // The raw message: the library's "message" falls back to the sample names one a line,
    // of which a screen shows only the first few.
    info.message = metadata(module, "message_raw");
    for (std::int32_t i = 0; i < openmpt_module_get_num_samples(module); ++i)
        info.sampleNames.push_back(takeString(openmpt_module_get_sample_name(module, i)));
    for (std::int32_t i = 0; i < openmpt_module_get_num_instruments(module); ++i)
        info.instrumentNames.push_back(takeString(openmpt_module_get_instrument_name(module, i)));
    info.channels = openmpt_module_get_num_channels(module);
    // The library gives the duration of what is selected, so each subsong is selected in turn to
    // measure it.
    for (std::int32_t i = 0; i < openmpt_module_get_num_subsongs(module); ++i) {
        openmpt_module_select_subsong(module, i);
        info.subsongSeconds.push_back(openmpt_module_get_duration_seconds(module));
    }
    // Undoes the loop's last selection, so that the duration read next covers all subsongs and the
    // song is left ready to play them all.
    openmpt_module_select_subsong(module, allSubsongs);
    info.seconds = openmpt_module_get_duration_seconds(module);
    return load;
}

SongPosition songPosition(const Song& song) {
    openmpt_module* module = decoderOf(song);
    // The values fill SongPosition by place, so their order must follow its fields.
    return {openmpt_module_get_current_order(module),   openmpt_module_get_num_orders(module),
            openmpt_module_get_current_pattern(module), openmpt_module_get_current_row(module),
            openmpt_module_get_current_speed(module),   openmpt_module_get_current_tempo(module),
            openmpt_module_get_position_seconds(module)};
}

std::size_t renderFrames(Song& song, float* samples, std::size_t frames) {
    return openmpt_module_read_interleaved_float_stereo(decoderOf(song), sampleRate, frames,
                                                        samples);
}

std::vector<float> channelLevels(const Song& song) {
    // A negative channel count would turn into a huge size; it gives an empty list instead.
    std::vector<float> levels(static_cast<std::size_t>(std::max(song.info.channels, 0)));
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = std::clamp(openmpt_module_get_current_channel_vu_mono(
                                   decoderOf(song), static_cast<std::int32_t>(i)),
                               0.0f, 1.0f);
    return levels;
}

// The upper bound follows the selection: with a 60-second subsong playing alone, 70 becomes 60 and
// -5 becomes 0.
void seekSeconds(Song& song, double seconds) {
    openmpt_module_set_position_seconds(decoderOf(song),
                                        std::clamp(seconds, 0.0, song.info.seconds));
}

void seekOrders(Song& song, int orders) {
    openmpt_module* module = decoderOf(song);
    // Without orders this is 0 rather than -1, because std::clamp needs an upper bound no lower
    // than its lower one. At order 3 of 10, a move of +20 ends at order 9.
    const int last = std::max(openmpt_module_get_num_orders(module) - 1, 0);
    const int order = std::clamp(openmpt_module_get_current_order(module) + orders, 0, last);
    openmpt_module_set_position_order_row(module, order, 0);
}

void setGain(Song& song, int millibel) {
    // The clamped value is stored, so gainMillibel is what the library was given and not what was
    // asked for.
    song.gainMillibel = std::clamp(millibel, lowestGainMillibel, highestGainMillibel);
    openmpt_module_set_render_param(decoderOf(song), OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    song.gainMillibel);
}

int subsongCount(const Song& song) {
    return static_cast<int>(song.info.subsongSeconds.size());
}

int currentSubsong(const Song& song) {
    if (song.subsong != allSubsongs) return song.subsong;
    // If the first subsong lasts 60 seconds and a seek to the second lands at 59.9995, the slack
    // makes it 60.0005, which counts as the second.
    const double now = openmpt_module_get_position_seconds(decoderOf(song)) + subsongStartSlack;
    int subsong = 0;
    // The count is tested first, so a position past the end stays with the last subsong, and a
    // song without subsongs gives 0.
    while (subsong + 1 < subsongCount(song) && subsongStart(song.info, subsong + 1) <= now)
        ++subsong;
    return subsong;
}

// An index out of range changes nothing and gives false. Otherwise info.seconds becomes this
// subsong's length, which seekSeconds then clamps to.
bool playOnlySubsong(Song& song, int subsong) {
    if (subsong < 0 || subsong >= subsongCount(song)) return false;
    openmpt_module_select_subsong(decoderOf(song), subsong);
    song.subsong = subsong;
    song.info.seconds = song.info.subsongSeconds[static_cast<std::size_t>(subsong)];
    return true;
}

void goToSubsong(Song& song, int subsong) {
    const int chosen = std::clamp(subsong, 0, std::max(subsongCount(song) - 1, 0));
    // While one subsong plays alone, a time in the sum of all of them cannot reach another, so the
    // other is selected instead.
    if (song.subsong != allSubsongs) {
        playOnlySubsong(song, chosen);
        return;
    }
    openmpt_module_set_position_seconds(decoderOf(song), subsongStart(song.info, chosen));
}

bool setChannelMuted(Song& song, int channel, bool muted) {
    if (!hasChannel(song, channel)) return false;
    const auto interactive = interactiveOf(song);
    // This takes the extended module, not the plain one from decoderOf. True means that the
    // library confirmed the change.
    return interactive.set_channel_mute_status &&
           interactive.set_channel_mute_status(song.module.get(), channel, muted ? 1 : 0) == 1;
}

bool channelMuted(const Song& song, int channel) {
    if (!hasChannel(song, channel)) return false;
    const auto interactive = interactiveOf(song);
    return interactive.get_channel_mute_status &&
           interactive.get_channel_mute_status(song.module.get(), channel) == 1;
}

// The present state comes from the library. For a channel out of range channelMuted gives false,
// and setChannelMuted then refuses it, so the result is false.
bool toggleChannelMute(Song& song, int channel) {
    return setChannelMuted(song, channel, !channelMuted(song, channel));
}

void unmuteAllChannels(Song& song) {
    for (int channel = 0; channel < song.info.channels; ++channel)
        setChannelMuted(song, channel, false);
}

} // namespace player
