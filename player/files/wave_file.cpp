/*
 * Builds a float WAVE file in memory and sends it to a file descriptor. startWaveFile queues the
 * header, appendFrames queues samples behind it, and sendPending writes out what is queued;
 * finishWaveFile then puts the real sizes into the header of a file, while a stream keeps its
 * unknown sizes. Everything passes through the pending bytes of one WaveFile, so the order of the
 * calls is the order of the bytes.
 */
#include "player/files/wave_file.h"

#include "player/engine/song.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace player {

namespace {

constexpr std::uint16_t floatFormat = 3; // WAVE_FORMAT_IEEE_FLOAT
constexpr std::uint16_t bitsPerSample = 32;
constexpr std::uint32_t frameBytes = outputChannels * bitsPerSample / 8;
// RIFF, fmt (with its empty extension, as float formats must have), fact, then the tags,
// then data.
constexpr std::uint32_t fixedHeaderBytes = 12 + 26 + 12 + 8;
constexpr std::uint32_t unknownSize = 0xFFFFFFFFu;

// Lowest byte first, whatever the machine's own order: 18 in four bytes becomes 12 00 00 00 in
// hex.
void putLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// A text of the INFO list: NUL-ended, padded to an even size as every chunk is.
void putInfoText(std::string& out, std::string_view id, const std::string& text) {
    if (text.empty()) return;
    const std::string_view cut = std::string_view(text).substr(0, text.find('\0'));
    out += id;
    // The size counts the ending NUL but not the padding: "ab" has size 3 and gets one pad byte,
    // "abc" has size 4 and none.
    putLittle(out, cut.size() + 1, 4);
    out += cut;
    out += '\0';
    // Testing the whole string works because it starts as the four bytes of "INFO" and each text
    // leaves it even.
    if (out.size() % 2 != 0) out += '\0';
}

std::string tagChunkOf(const WaveTags& tags) {
    std::string texts = "INFO";
    putInfoText(texts, "INAM", tags.title);
    putInfoText(texts, "IART", tags.artist);
    putInfoText(texts, "ICMT", tags.comment);
    putInfoText(texts, "ISFT", tags.software);
    std::string chunk = "LIST";
    putLittle(chunk, texts.size(), 4);
    return chunk + texts;
}

// The header of dataBytes of samples; of a length not known yet when stream is set.
std::string header(std::uint64_t dataBytes, bool stream, const std::string& tagChunk) {
    // Depends only on the tags, never on the sample count, which lets finishWaveFile write over
    // the first header exactly. With no tags the LIST chunk still takes 12 bytes, so the header
    // has 58 + 12 = 70; 800 bytes of samples then give a RIFF size of 70 - 8 + 800 = 862.
    const std::uint64_t headerBytes = fixedHeaderBytes + tagChunk.size();
    // A song longer than the format can count (6 hours) keeps the largest size it can hold.
    const std::uint64_t data = std::min<std::uint64_t>(dataBytes, unknownSize - headerBytes);
    std::string out = "RIFF";
    putLittle(out, stream ? unknownSize : headerBytes - 8 + data, 4);
    out += "WAVEfmt ";
    putLittle(out, 18, 4);
    putLittle(out, floatFormat, 2);
    putLittle(out, outputChannels, 2);
    putLittle(out, sampleRate, 4);
    putLittle(out, std::uint64_t{sampleRate} * frameBytes, 4);
    putLittle(out, frameBytes, 2);
    putLittle(out, bitsPerSample, 2);
    putLittle(out, 0, 2);
    out += "fact";
    putLittle(out, 4, 4);
    putLittle(out, stream ? unknownSize : data / frameBytes, 4);
    out += tagChunk;
    out += "data";
    putLittle(out, stream ? unknownSize : data, 4);
    return out;
}

} // namespace

WaveTags waveTagsOf(const SongInfo& info) {
    const std::string via = "vorn " VORN_VERSION;
    // Only the message's first line becomes the comment; if it is empty, putInfoText leaves the
    // tag out.
    return {info.title, info.artist, info.message.substr(0, info.message.find_first_of("\r\n")),
            info.tracker.empty() ? via : info.tracker + " (via " + via + ")"};
}

void startWaveFile(WaveFile& wave, int fd, bool stream, off_t headerAt, const WaveTags& tags) {
    wave.fd = fd;
    wave.stream = stream;
    wave.headerAt = headerAt;
    wave.dataBytes = 0;
    // Kept for finishWaveFile, which needs the same tags to build a header of the same length.
    wave.tagChunk = tagChunkOf(tags);
    wave.pending = header(0, stream, wave.tagChunk);
}

void appendFrames(WaveFile& wave, const float* samples, std::size_t frames) {
    // The samples are written as they are in memory, which is little-endian float here.
    const std::size_t bytes = frames * frameBytes;
    // Counted when queued, not when sent, so all pending bytes must be out before finishWaveFile
    // writes this size.
    wave.dataBytes += bytes;
    wave.pending.append(reinterpret_cast<const char*>(samples), bytes);
}

// Writes until the queue is empty, the wait is over or an error comes. When blocked, the unsent
// rest stays queued for the next call. After a failure nothing is removed, not even bytes already
// written, so the queue cannot simply be sent again.
SendResult sendPending(WaveFile& wave, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::size_t sent = 0;
    SendResult result = SendResult::sent;
    while (sent < wave.pending.size()) {
        const ssize_t count = ::write(wave.fd, wave.pending.data() + sent, wave.pending.size() - sent);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Rounded up, so that a last 0.4 ms still polls for 1 ms instead of counting as no
            // time left. With a wait of zero there is no poll at all.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{wave.fd, POLLOUT, 0};
            const int woken =
                left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
            // A descriptor in error also wakes the poll; the next write then reports the cause.
            if (woken > 0 || (woken < 0 && errno == EINTR)) continue;
            result = SendResult::blocked;
            break;
        }
        wave.error = count < 0 ? errno : EIO;
        return SendResult::failed;
    }
    wave.pending.erase(0, sent);
    return result;
}

bool finishWaveFile(WaveFile& wave) {
    if (wave.stream) return true;
    const std::string sizes = header(wave.dataBytes, false, wave.tagChunk);
    // Writes at the header's own position without moving the descriptor's offset. A short write
    // counts as a failure, with EIO as there is no errno for it.
    const ssize_t count = ::pwrite(wave.fd, sizes.data(), sizes.size(), wave.headerAt);
    if (count == static_cast<ssize_t>(sizes.size())) return true;
    wave.error = count < 0 ? errno : EIO;
    return false;
}

} // namespace player
