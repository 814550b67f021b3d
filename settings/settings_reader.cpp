// Reading "vornload.cfg": each value is first collected raw by the rules of the file (quotes,
// commas, CR, CR LF, dropped LF and NUL bytes), then put through scanItem.

#include "console/program_end.h"
#include "platform/file_system/file_descriptor.h"
#include "settings/file_failure.h"
#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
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
    std::array<char, blockSize> block{};
    std::size_t position = 0;
    std::size_t length = 0;
    bool ended = false; // the physical end or a byte 26: nothing behind it is read
};

void readBlock(BlockReader& reader) {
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
// scanItem sees it.
std::string readQuotedRaw(BlockReader& reader) {
    std::string raw(1, '"');
    skipByte(reader);
    int byte = endOfFile;
    while ((byte = peekByte(reader)) != endOfFile && byte != '"') {
        skipByte(reader);
        if (byte != 0) raw.push_back(static_cast<char>(byte));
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
    return raw;
}

std::string readPlainRaw(BlockReader& reader) {
    std::string raw;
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
        if (byte != '\n' && byte != 0) raw.push_back(static_cast<char>(byte));
    }
    return raw;
}

std::string readValue(BlockReader& reader) {
    int byte = endOfFile;
    while ((byte = peekByte(reader)) == ' ')
        skipByte(reader);
    if (byte == endOfFile) console::raiseFailure(console::inputPastEnd);
    const std::string raw = byte == '"' ? readQuotedRaw(reader) : readPlainRaw(reader);
    return scanItem(raw, 0).value;
}

} // namespace

Settings readSettingsFrom(SettingsSource source) {
    BlockReader reader{source};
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
