#pragma once
// What each program says about itself on --help, and which options it has.

#include "options/command_line.h"

namespace options {

extern const ProgramOptions vornloadOptions;
extern const ProgramOptions vorncfgOptions;
extern const ProgramOptions vornOptions;

} // namespace options
