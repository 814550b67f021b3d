// Loaded into a program with LD_PRELOAD: the program stops (SIGSTOP) just before each rename,
// so that a test sees the files as they stand then and can end the program right there.

#include <csignal>
#include <dlfcn.h>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    ::raise(SIGSTOP);
    return next(from, to);
}
