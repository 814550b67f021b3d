#pragma once
// Turns the bytes a terminal sends into PC key texts: one byte for an ordinary key, or 0
// followed by the PC scan code for an extended key. It never reads a file descriptor: time
// and bytes are given to it, so tests feed it plain strings.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// How long a lone Esc waits for the rest of a sequence.
inline constexpr std::int64_t loneEscapeMs = 25;

struct KeyDecoder {
    std::string pending;         // bytes of an unfinished sequence or UTF-8 character
    std::int64_t lastByteMs = 0; // when the last byte arrived
    bool overlong = false;       // the sequence in front was too long and is being swallowed
};

void pushBytes(KeyDecoder& decoder, std::string_view bytes, std::int64_t nowMs);

// The next complete key text, or empty when none is complete yet. A lone Esc is complete
// once loneEscapeMs have passed since the last byte.
std::string takeKey(KeyDecoder& decoder, std::int64_t nowMs);

// Milliseconds until takeKey could return a pending lone Esc, or -1 when nothing waits.
std::int64_t msUntilKeyDue(const KeyDecoder& decoder, std::int64_t nowMs);

} // namespace platform
