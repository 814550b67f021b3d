#pragma once
// Key texts as the console hands them to the programs, built by hand so that the tests say
// the codes they expect rather than take them from the code under test.

#include <string>

namespace testing_support {

// An extended key: code 0, then the PC scan code.
inline std::string extendedKey(int scan) {
    return std::string{'\0', static_cast<char>(scan)};
}

} // namespace testing_support
