#pragma once
// Two users besides root, for tests of what one user may do to another's files: an action run
// in a child process that has dropped to one of them, which only root can do (a test that is
// not root skips with that reason).

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// "nobody" and the number below it: no files of their own on a test machine.
inline constexpr uid_t userA = 65534;
inline constexpr uid_t userB = 65533;

inline bool canBecomeOtherUsers() {
    return ::geteuid() == 0;
}
inline const char* const otherUsersSkipReason = "needs root to drop to two other users";

// Runs action (returning an exit status) as user, whose group has the same number; the
// child's exit status, 128 + the signal that ended it, 255 when it could not become user.
template <typename Action> int statusAsUser(uid_t user, Action&& action) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20); // the child can never outlive the test
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(255);
        ::_exit(action());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace testing_support
