#pragma once
// What the stand-in player tests/programs/argv_recorder.cpp logged: one call per run.

#include "tests/support/files.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The stand-in player, in the build's folder of test programs.
inline const std::string recorderPath = std::string(TEST_PROGRAMS_DIR) + "/argv_recorder";

using Call = std::vector<std::string>; // argv, argv[0] included

// The runs the recorder logged, oldest first.
inline std::vector<Call> recordedCalls(const std::filesystem::path& log) {
    std::vector<Call> calls;
    const std::string text = fileBytes(log);
    std::size_t start = 0;
    for (std::size_t end;
         (end = text.find(std::string_view("\0\n", 2), start)) != std::string::npos;
         start = end + 2) {
        Call call;
        std::stringstream fields(text.substr(start, end - start));
        for (std::string field; std::getline(fields, field, '\0');)
            call.push_back(field);
        calls.push_back(call);
    }
    return calls;
}

} // namespace testing_support
