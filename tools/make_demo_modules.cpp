// make_demo_modules DIR: writes the demo modules into DIR, creating DIR when it is missing.

#include "tools/module_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    // The program has no options: a first argument such as "--help" is not a folder to make
    // (one named so can still be given as "./--help").
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_demo_modules DIR (writes the demo modules into DIR, "
                             "creating DIR when it is missing)\n");
        return 2;
    }
    const std::string directory = argv[1];
    if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_demo_modules: cannot create %s: %s\n", directory.c_str(),
                     std::strerror(errno));
        return 1;
    }
    for (const tools::DemoTune& tune : tools::demoTunes()) {
        const std::string path = directory + "/" + tune.fileName;
        const std::string bytes = tools::moduleBytes(tune);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_demo_modules: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu modules written to %s\n", tools::demoTunes().size(), directory.c_str());
    return 0;
}
