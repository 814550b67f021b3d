#pragma once
// The bytes an xterm-like terminal sends for the keys the browser is driven with.

#include <string>

namespace testing_support {

inline const std::string up = "\x1b[A";
inline const std::string down = "\x1b[B";
inline const std::string right = "\x1b[C";
inline const std::string left = "\x1b[D";
inline const std::string pageUp = "\x1b[5~";
inline const std::string pageDown = "\x1b[6~";

} // namespace testing_support
