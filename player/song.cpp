#include "player/song.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

namespace player {

namespace {

constexpr int lowestGain = -3000;
constexpr int highestGain = 1200;

// The library's strings are its own allocations, freed by it.
std::string takeString(const char* text) {
    if (!text) return {};
    std::string copy(text);
    openmpt_free_string(text);
    return copy;
}

std::string metadata(openmpt_module* module, const char* key) {
    return takeString(openmpt_module_get_metadata(module, key));
}

} // namespace

void ModuleDeleter::operator()(openmpt_module* module) const {
    openmpt_module_destroy(module);
}

SongLoad loadSong(std::string_view bytes) {
    SongLoad load;
    int error = 0;
    const char* errorMessage = nullptr;
    // Silent: the library's log would otherwise go to standard error, over the screen.
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_store,
        nullptr, &error, &errorMessage, nullptr);
    if (!module) {
        load.why = errorMessage ? errorMessage : "";
        if (errorMessage) openmpt_free_string(errorMessage);
        if (load.why.empty()) load.why = takeString(openmpt_error_string(error));
        return load;
    }
    if (errorMessage) openmpt_free_string(errorMessage);
    Song& song = load.song;
    song.module.reset(module);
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
    info.seconds = openmpt_module_get_duration_seconds(module);
    return load;
}

SongPosition songPosition(const Song& song) {
    openmpt_module* module = song.module.get();
    return {openmpt_module_get_current_order(module),   openmpt_module_get_num_orders(module),
            openmpt_module_get_current_pattern(module), openmpt_module_get_current_row(module),
            openmpt_module_get_current_speed(module),   openmpt_module_get_current_tempo(module),
            openmpt_module_get_position_seconds(module)};
}

std::size_t renderFrames(Song& song, float* samples, std::size_t frames) {
    return openmpt_module_read_interleaved_float_stereo(song.module.get(), sampleRate, frames,
                                                        samples);
}

std::vector<float> channelLevels(const Song& song) {
    std::vector<float> levels(static_cast<std::size_t>(std::max(song.info.channels, 0)));
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = std::clamp(openmpt_module_get_current_channel_vu_mono(
                                   song.module.get(), static_cast<std::int32_t>(i)),
                               0.0f, 1.0f);
    return levels;
}

void seekSeconds(Song& song, double seconds) {
    openmpt_module_set_position_seconds(song.module.get(),
                                        std::clamp(seconds, 0.0, song.info.seconds));
}

void seekOrders(Song& song, int orders) {
    openmpt_module* module = song.module.get();
    const int last = std::max(openmpt_module_get_num_orders(module) - 1, 0);
    const int order = std::clamp(openmpt_module_get_current_order(module) + orders, 0, last);
    openmpt_module_set_position_order_row(module, order, 0);
}

void setGain(Song& song, int millibel) {
    song.gainMillibel = std::clamp(millibel, lowestGain, highestGain);
    openmpt_module_set_render_param(song.module.get(), OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    song.gainMillibel);
}

} // namespace player
