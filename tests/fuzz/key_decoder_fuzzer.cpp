// Any bytes from a terminal, in pieces and with time passing between them: the decoder gives
// only whole key texts (one byte, or 0 and a scan code) and never holds more than a short
// unfinished sequence. Bytes that arrive without a pause decode to the same keys however
// the reads split them.

#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzing::check;
using Keys = std::vector<std::string>;

void takeKeys(platform::KeyDecoder& decoder, std::int64_t nowMs, Keys& keys) {
    for (std::string key = platform::takeKey(decoder, nowMs); !key.empty();
         key = platform::takeKey(decoder, nowMs)) {
        const bool ordinary = key.size() == 1 && key[0] != 0;
        const bool extended = key.size() == 2 && key[0] == 0 && key[1] != 0;
        check(ordinary || extended);
        keys.push_back(std::move(key));
    }
    check(decoder.pending.size() <= 64);
}

// The input in pieces with pauses: a length byte and a pause byte before each piece.
void paused(const std::uint8_t* data, std::size_t size) {
    platform::KeyDecoder decoder;
    std::int64_t nowMs = 0;
    std::size_t at = 0;
    Keys keys;
    while (at + 2 <= size) {
        const std::size_t length = data[at] % 16;
        nowMs += data[at + 1] % 40;
        at += 2;
        const std::size_t take = length < size - at ? length : size - at;
        platform::pushBytes(
            decoder, std::string_view(reinterpret_cast<const char*>(data + at), take), nowMs);
        at += take;
        takeKeys(decoder, nowMs, keys);
    }
}

// The input after its first byte, read in pieces whose lengths come from that byte's bits
// (1 to 4 bytes each) or all at once, with no time passing until the end.
Keys unpaused(std::string_view input, unsigned splits, bool whole) {
    platform::KeyDecoder decoder;
    Keys keys;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t take = whole ? input.size() : 1 + (splits & 3U);
        splits = (splits >> 2) | (splits << 6);
        if (take > input.size() - at) take = input.size() - at;
        platform::pushBytes(decoder, input.substr(at, take), 0);
        at += take;
        takeKeys(decoder, 0, keys);
    }
    takeKeys(decoder, 1000, keys); // a lone Esc at the end
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    paused(data, size);
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    check(unpaused(input, data[0], false) == unpaused(input, data[0], true));
    return 0;
}
