#pragma once
// While it lives, the process can open no more files: the limit of open files is lowered and
// every handle below it taken, so the next open fails with EMFILE.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

struct NoFreeHandles {
    rlimit saved{};
    std::vector<int> taken;

    NoFreeHandles() {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
    }
    ~NoFreeHandles() {
        for (int fd : taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    NoFreeHandles(const NoFreeHandles&) = delete;
    NoFreeHandles& operator=(const NoFreeHandles&) = delete;
};

} // namespace testing_support
