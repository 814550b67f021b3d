#include "console/program_end.h"

#include "console/failure_numbers.h"

#include "console/text_console.h"
#include "console/tones.h"
#include "platform/terminal/write_all.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace console {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 14> messages{{
    {illegalFunctionCall, "Illegal function call"},
    {outOfMemory, "Out of memory"},
    {deviceFault, "Device fault"},
    {fileNotFound, "File not found"},
    {deviceIoError, "Device I/O error"},
    {diskFull, "Disk full"},
    {inputPastEnd, "Input past end of file"},
    {badFileName, "Bad file name"},
    {tooManyFiles, "Too many files"},
    {deviceUnavailable, "Device unavailable"},
    {permissionDenied, "Permission denied"},
    {diskNotReady, "Disk not ready"},
    {diskMediaError, "Disk-media error"},
    {accessError, "Path/File access error"},
}};

// The pause before the key wait, so that a key still held down from the moment of the
// failure does not answer the prompt.
constexpr auto keyWaitPause = std::chrono::milliseconds(300);

// A fixed number for each place in the code: a hash of the source file and the line.
std::uint32_t addressOf(const CodePlace& where) {
    std::string_view file = where.file;
    if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    std::uint32_t hash = 2166136261u;
    for (const char c : file)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return ((hash ^ (hash >> 16)) & 0xFFFFu) << 16 | (where.line & 0xFFFFu);
}

std::string hexAddress(std::uint32_t address) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(address >> 16),
                  static_cast<unsigned>(address & 0xFFFFu));
    return text;
}

void writeOut(std::string_view text) {
    platform::writeAllBestEffort(STDOUT_FILENO, text);
}

} // namespace

void endProgram(int exitCode) {
    throw ProgramEnd{EndKind::normal, exitCode, 0, 0};
}

void raiseFailure(int failure, CodePlace where) {
    throw ProgramEnd{EndKind::failure, 0, failure, addressOf(where)};
}

void reportBreak() {
    throw ProgramEnd{EndKind::userBreak, 0, 0, 0};
}

ProgramEnd programEndOf(std::exception_ptr exception) {
    constexpr int internalError = 51; // a number without a message: "Unprintable error"
    try {
        std::rethrow_exception(exception);
    } catch (const ProgramEnd& end) {
        return end;
    } catch (const std::bad_alloc&) {
        return ProgramEnd{EndKind::failure, 0, outOfMemory, 0};
    } catch (...) {
        return ProgramEnd{EndKind::failure, 0, internalError, 0};
    }
}

void removeAtSignalEnd(const char* path) {
    // A program without a terminal has installed no handlers yet, and its file must go too.
    if (path) platform::watchSignals();
    platform::setSignalRemovedFile(path);
}

std::string_view failureMessage(int failure) {
    for (const auto& [number, message] : messages)
        if (number == failure) return message;
    return "Unprintable error";
}

int closeProgram(TextConsole& console, const ProgramEnd& end, std::string_view moduleName) {
    stopTone(console);
    // Every end leaves the terminal cursor shown at the console cursor, where a report starts.
    // A normal end leaves the cells as they are shown: the restore shows the cursor there, and
    // a screen update would first give the cell under it the buffer's foreground, which a
    // blank does not show until then (black under the loader's parked cursor).
    if (end.kind != EndKind::normal) console.cursorVisible = true;
    flushScreen(console);
    if (end.kind != EndKind::normal) platform::beginPlainText(console.terminal);
    if (end.kind == EndKind::failure) {
        std::string report = "\n";
        report += failureMessage(end.failure);
        report += " in module ";
        report += moduleName;
        report += " at address ";
        report += hexAddress(end.address);
        report += "\n";
        if (!end.hint.empty()) report += end.hint + "\n";
        writeOut(report);
    } else if (end.kind == EndKind::userBreak) {
        discardKeys(console);
        writeOut("*Break*");
    }
    if (end.kind != EndKind::normal && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        writeOut("\nHit any key to return to system");
        std::this_thread::sleep_for(keyWaitPause);
        discardKeys(console);
        // No screen update: it would move the cursor back over the report.
        waitForKeyPastScreen(console);
        writeOut("\n");
    }
    platform::restoreTerminal(console.terminal);
    return end.kind == EndKind::normal ? end.exitCode : 0;
}

} // namespace console
