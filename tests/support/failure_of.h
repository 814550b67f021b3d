#pragma once
// The failure number an action raises, or 0 when it ends without one.

#include "console/program_end.h"

namespace testing_support {

template <typename Action> int failureOf(Action&& action) {
    try {
        action();
    } catch (const console::ProgramEnd& end) {
        return end.kind == console::EndKind::failure ? end.failure : -1;
    }
    return 0;
}

} // namespace testing_support
