#pragma once
// The failure number for an error of the system met while the settings file is read or
// written. The same error means different things at different steps: a refused open for
// reading is "File not found", a refused write "Path/File access error".

#include "console/failure_numbers.h"

namespace settings {

enum class FileStep {
    openForReading, // opening "vornload.cfg" to read it
    reading,        // a read from the open file
    creating,       // creating the new file that will replace "vornload.cfg"
    writing,        // writing, syncing, closing or renaming the new file
};

int fileFailure(FileStep step, int error);

} // namespace settings
