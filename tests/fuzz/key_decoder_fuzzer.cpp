// Any bytes from a terminal, in pieces and with time passing between them: the decoder gives
// only whole key texts (one byte, or 0 and a scan code) and never holds more than a short
// unfinished sequence.

#include "platform/key_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::KeyDecoder decoder;
    std::int64_t nowMs = 0;
    std::size_t at = 0;
    // Each piece: a length byte, a pause byte, then that many bytes of terminal input.
    while (at + 2 <= size) {
        const std::size_t length = data[at] % 16;
        nowMs += data[at + 1] % 40;
        at += 2;
        const std::size_t take = length < size - at ? length : size - at;
        platform::pushBytes(
            decoder, std::string_view(reinterpret_cast<const char*>(data + at), take), nowMs);
        at += take;
        for (std::string key = platform::takeKey(decoder, nowMs); !key.empty();
             key = platform::takeKey(decoder, nowMs)) {
            const bool ordinary = key.size() == 1 && key[0] != 0;
            const bool extended = key.size() == 2 && key[0] == 0 && key[1] != 0;
            if (!ordinary && !extended) std::abort();
        }
        if (decoder.pending.size() > 64) std::abort();
    }
    return 0;
}
