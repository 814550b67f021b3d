#pragma once
// A property the fuzzer found broken stops the run where it broke, so that libFuzzer keeps
// the input as a crash.

namespace fuzzing {

inline void check(bool holds) {
    if (!holds) __builtin_trap();
}

} // namespace fuzzing
