#pragma once
// The failure number for an error of the system met while the settings file is read or
// written. The same error means different things at different steps: a refused open for
// reading is "File not found", a refused write "Path/File access error".

namespace config {

inline constexpr int fileNotFound = 53;
inline constexpr int deviceIoError = 57;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEnd = 62;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int accessError = 75;

enum class FileStep {
    openForReading, // opening "vornload.cfg" to read it
    reading,        // a read from the open file
    creating,       // creating the new file that will replace "vornload.cfg"
    writing,        // writing, syncing, closing or renaming the new file
};

int fileFailure(FileStep step, int error);

} // namespace config
