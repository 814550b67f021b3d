// Reading "vornload.cfg": each value is first collected raw by the rules of the file (quotes,
// commas, CR, CR LF, dropped LF and NUL bytes), then put through scanItem.

#include "console/program_end.h"
#include "platform/file_system/file_descriptor.h"
#include "settings/file_failure.h"
#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

constexpr std::size_t blockSize = 512;
constexpr int endOfFileMark = 26;
constexpr int endOfFile = -1;

struct BlockReader {
    SettingsSource source;
    std::string_view allBytes; // the bytes in memory, whole, to go back to
    std::array<char, blockSize> block{};
    std::size_t position = 0;
    std::size_t length = 0;
    std::uint64_t blockStart = 0; // where the block is in the source
    bool ended = false;           // the physical end or a byte 26: nothing behind it is read
};

void readBlock(BlockReader& reader) {
    reader.blockStart += reader.length;
    reader.position = 0;
    if (reader.source.fd < 0) {
        reader.length = std::min(blockSize, reader.source.bytes.size());
        std::copy_n(reader.source.bytes.begin(), reader.length, reader.block.begin());
        reader.source.bytes.remove_prefix(reader.length);
    } else {
        ssize_t count = 0;
        do {
            count = ::read(reader.source.fd, reader.block.data(), blockSize);
        } while (count < 0 && errno == EINTR);
        if (count < 0) console::raiseFailure(fileFailure(FileStep::reading, errno));
        reader.length = static_cast<std::size_t>(count);
    }
    if (reader.length == 0) reader.ended = true;
}

std::uint64_t offsetOf(const BlockReader& reader) {
    return reader.blockStart + reader.position;
}

// Back to offset, for a second pass over a value: the first only measures it.
void rewind(BlockReader& reader, std::uint64_t offset) {
    if (reader.source.fd < 0) {
        reader.source.bytes = reader.allBytes.substr(static_cast<std::size_t>(offset));
    } else if (::lseek(reader.source.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        console::raiseFailure(fileFailure(FileStep::reading, errno));
    }
    reader.blockStart = offset;
    reader.position = 0;
    reader.length = 0;
    reader.ended = false;
}

// Where a value's raw bytes go: counted in the first pass, kept in the second.
struct RawValue {
    std::string* kept = nullptr;
    std::size_t count = 0;
};

void put(RawValue& raw, int byte) {
    if (raw.kept != nullptr)
        raw.kept->push_back(static_cast<char>(byte));
    else
        ++raw.count;
}

int peekByte(BlockReader& reader) {
    if (!reader.ended && reader.position == reader.length) readBlock(reader);
    if (reader.ended) return endOfFile;
    const int byte = static_cast<unsigned char>(reader.block[reader.position]);
    if (byte == endOfFileMark) {
        reader.ended = true;
        return endOfFile;
    }
    return byte;
}

void skipByte(BlockReader& reader) {
    ++reader.position;
}

// The raw text of a value that begins with a double quote, the quote included so that
// scanItem's rule sees it.
void readQuotedRaw(BlockReader& reader, RawValue& raw) {
    put(raw, '"');
    skipByte(reader);
    int byte = endOfFile;
    while ((byte = peekByte(reader)) != endOfFile && byte != '"') {
        skipByte(reader);
        if (byte != 0) put(raw, byte);
    }
    if (byte == '"') skipByte(reader);

    while ((byte = peekByte(reader)) == ' ')
        skipByte(reader);
    if (byte == ',') {
        skipByte(reader);
    } else if (byte == '\r') {
        skipByte(reader);
        if (peekByte(reader) == '\n') skipByte(reader);
    }
}

void readPlainRaw(BlockReader& reader, RawValue& raw) {
    bool afterDroppedLineFeed = false;
    int byte = endOfFile;
    while ((byte = peekByte(reader)) != endOfFile) {
        skipByte(reader);
        if (byte == ',') break;
        if (byte == '\r') {
            if (afterDroppedLineFeed) {
                afterDroppedLineFeed = false;
                continue;
            }
            if (peekByte(reader) == '\n') skipByte(reader);
            break;
        }
        afterDroppedLineFeed = byte == '\n';
        if (byte != '\n' && byte != 0) put(raw, byte);
    }
}

void readRaw(BlockReader& reader, RawValue& raw) {
    if (peekByte(reader) == '"')
        readQuotedRaw(reader, raw);
    else
        readPlainRaw(reader, raw);
}

// A value costs no more memory than its own bytes, however long it is: a first pass counts
// them, and the second keeps them in a string of that size, cut to the value in place.
std::string readValue(BlockReader& reader) {
    int byte = endOfFile;
    while ((byte = peekByte(reader)) == ' ')
        skipByte(reader);
    if (byte == endOfFile) console::raiseFailure(console::inputPastEnd);
    const std::uint64_t start = offsetOf(reader);
    RawValue measured;
    readRaw(reader, measured);
    std::string text;
    text.reserve(measured.count);
    rewind(reader, start);
    RawValue kept{&text};
    readRaw(reader, kept);
    const ScannedBounds value = scanBounds(text, 0);
    text.erase(value.first + value.length);
    text.erase(0, value.first);
    return text;
}

} // namespace

Settings readSettingsFrom(SettingsSource source) {
    BlockReader reader{source, source.bytes};
    Settings settings;
    settings.modPath = readValue(reader);
    settings.playerPath = readValue(reader);
    return settings;
}

Settings readSettings() {
    // Non-blocking, so that a FIFO of that name cannot hold the program in the open. Only a
    // plain file has an end: a directory, a FIFO or a device of that name is refused like
    // any other file that cannot be read as settings.
    const platform::FileDescriptor file(
        ::open(settingsFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd < 0) console::raiseFailure(fileFailure(FileStep::openForReading, errno));
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        console::raiseFailure(fileFailure(FileStep::reading, errno));
    if (!S_ISREG(status.st_mode)) console::raiseFailure(console::accessError);
    return readSettingsFrom({file.fd, {}});
}

} // namespace settings
