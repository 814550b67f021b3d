// The demo folder maker as scripts/demo.sh and a user call it: a folder of modules from its
// one argument, and a usage line instead of a folder for anything that looks like an option.

#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct MakerRun {
    int status = -1;
    std::string errors;
};

// Runs the maker in folder with the arguments as they stand (each already quoted for the
// shell), with a time limit.
MakerRun makeModulesIn(const fs::path& folder, const std::string& arguments) {
    const fs::path errors = folder / "errors.txt";
    const std::string command = "cd '" + folder.string() + "' && timeout 20 '" + MAKE_MODULES_PATH +
                                "' " + arguments + " 2>'" + errors.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(errors);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

TEST(MakeDemoModules, OptionsAndWrongArgumentCountsGiveTheUsageAndMakeNothing) {
    for (const std::string arguments : {"--help", "-h", "-x mods", "", "a b"}) {
        SCOPED_TRACE(arguments);
        testing_support::ScratchDirectory folder;
        const MakerRun run = makeModulesIn(folder.path, arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.errors.starts_with("usage: make_demo_modules DIR")) << run.errors;
        EXPECT_TRUE(fs::is_empty(folder.path)) << "nothing was made";
    }
}

TEST(MakeDemoModules, AFolderGetsEveryDemoTune) {
    testing_support::ScratchDirectory folder;
    const MakerRun run = makeModulesIn(folder.path, "./--mods");
    EXPECT_EQ(run.status, 0) << run.errors;
    for (const tools::DemoTune& tune : tools::demoTunes())
        EXPECT_EQ(fs::file_size(folder.path / "--mods" / tune.fileName),
                  tools::moduleBytes(tune).size())
            << tune.fileName;
}

} // namespace
