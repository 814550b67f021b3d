// vorn --output: a WAV file is written whole or not at all, whatever ends the writing, and a
// stream (standard output, a pipe, a FIFO) takes the same bytes with sizes that say
// "unknown".

#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmpfs_mount.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::screenContains;

// The header's fields that hold a length: RIFF's size, the fact chunk's count of frames and
// the data chunk's size, after the tags.
std::vector<std::size_t> sizeFields(const std::string& wave) {
    return {4, 46, wave.find("data", 58) + 4};
}

std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

struct WaveOutput : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    std::string complete; // song.mod written whole

    void SetUp() override {
        testing_support::routeSoundToMissingCard(scratch.path);
        testing_support::writeBytes(scratch.path / "song.mod",
                                    tools::moduleBytes(tools::demoTunes()[0]));
        // Long enough (about 25 minutes) that writing it takes seconds, for ends that come in
        // the middle.
        tools::DemoTune tune = testing_support::longTune(testing_support::tuneNamed("DRIFT.MOD"));
        for (int i = 0; i < 6; ++i) {
            tune.melody += tune.melody;
            tune.bassLine += tune.bassLine;
        }
        testing_support::writeBytes(scratch.path / "long.mod", tools::moduleBytes(tune));
        ASSERT_EQ(runDetached("--output complete.wav song.mod"), 0);
        complete = testing_support::fileBytes(scratch.path / "complete.wav");
        ASSERT_TRUE(testing_support::readWave(complete));
    }

    // vorn without a terminal, in the scratch directory; redirections are the shell's, and
    // standard error goes to errors.txt.
    int runDetached(const std::string& arguments, const std::string& output = ">/dev/null") const {
        const std::string command = "cd '" + scratch.path.string() + "' && HOME='" +
                                    scratch.path.string() + "' VORN_PLAYER= timeout 60 setsid '" +
                                    VORN_PATH + "' " + arguments + " </dev/null " + output +
                                    " 2>errors.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() const { return testing_support::fileBytes(scratch.path / "errors.txt"); }

    testing_support::PtyProgram vorn(std::vector<std::string> arguments) const {
        testing_support::PtyProgram program{VORN_PATH, std::move(arguments), {}, {}, 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        program.workingDirectory = scratch.path.string();
        return program;
    }
};

// Over a complete WAV file, an end in the middle of the writing leaves that file as it was,
// with a status that is not 0 and no part file; SIGKILL may leave its part file, which the
// next run replaces.
TEST_F(WaveOutput, AnEndInTheMiddleLeavesTheOldFileAsItWas) {
    struct Case {
        const char* name;
        int signal; // 0: Esc is typed
        int status;
    };
    for (const Case& c : {Case{"Esc", 0, 3}, Case{"SIGTERM", SIGTERM, 128 + SIGTERM},
                          Case{"SIGHUP", SIGHUP, 128 + SIGHUP}, Case{"SIGINT", SIGINT, 128 + SIGINT},
                          Case{"SIGKILL", SIGKILL, 128 + SIGKILL}}) {
        SCOPED_TRACE(c.name);
        const fs::path over = scratch.path / "over.wav";
        const fs::path part = scratch.path / "over.wav.part";
        testing_support::writeBytes(over, complete);
        testing_support::PtySession session(vorn({"--output", "over.wav", "long.mod"}));
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            std::error_code none;
            return screenContains(s, "Writing the song") && fs::file_size(part, none) > 1 << 20;
        })) << testing_support::dump(session.screen);
        if (c.signal == 0)
            testing_support::sendBytes(session, "\x1b");
        else
            testing_support::signalProgram(session, c.signal);
        EXPECT_EQ(testing_support::waitForExit(session, 10s), c.status);
        EXPECT_TRUE(testing_support::fileBytes(over) == complete);
        if (c.signal != SIGKILL) {
            EXPECT_FALSE(fs::exists(part));
            EXPECT_TRUE(testing_support::modeAsFound(session));
        } else {
            // The next run writes its own part file and leaves none.
            EXPECT_EQ(runDetached("--output over.wav song.mod"), 0) << errors();
            EXPECT_TRUE(testing_support::fileBytes(over) == complete);
            EXPECT_FALSE(fs::exists(part));
        }
    }
}

// A file system that fails the writing: the old file stays, no part file is left, the
// status is 1 and the reason is said.
TEST_F(WaveOutput, AFullOrReadOnlyDiskLeavesTheOldFileAsItWas) {
    struct Case {
        const char* name;
        bool readOnly;
        const char* reason;
    };
    for (const Case& c : {Case{"full", false, "No space left on device"},
                          Case{"read-only", true, "Read-only file system"}}) {
        SCOPED_TRACE(c.name);
        const fs::path disk = scratch.path / "disk";
        fs::create_directories(disk);
        // Room for the old file and about as much again: the long song runs out of it.
        const testing_support::TmpfsMount mount(disk.string(), 4 << 20);
        if (!mount.mounted) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        testing_support::writeBytes(disk / "over.wav", complete);
        if (c.readOnly) {
            ASSERT_TRUE(testing_support::remountReadOnly(mount));
        }
        EXPECT_EQ(runDetached("--output disk/over.wav long.mod"), 1);
        EXPECT_NE(errors().find(c.reason), std::string::npos) << errors();
        EXPECT_TRUE(testing_support::fileBytes(disk / "over.wav") == complete);
        EXPECT_EQ(namesIn(disk), std::set<std::string>{"over.wav"});
    }
}

// The module itself under any name, its part file's name, or an empty name: refused before
// anything is written, with status 2, and every file as it was.
TEST_F(WaveOutput, TargetsThatWouldDestroyTheModuleOrNameNothingAreRefused) {
    fs::create_directories(scratch.path / "sub");
    fs::create_symlink("song.mod", scratch.path / "link.wav");
    fs::create_hard_link(scratch.path / "song.mod", scratch.path / "hard.wav");
    fs::copy_file(scratch.path / "song.mod", scratch.path / "take.wav.part");
    const std::string module = testing_support::fileBytes(scratch.path / "song.mod");
    fs::remove(scratch.path / "errors.txt");
    const std::set<std::string> before = namesIn(scratch.path);
    struct Case {
        const char* arguments;
        const char* message;
    };
    for (const Case& c :
         {Case{"--output song.mod song.mod", "vorn: the WAV file song.mod is the module being "
                                             "played.\n"},
          Case{"--output sub/../song.mod song.mod", "vorn: the WAV file sub/../song.mod is the "
                                                    "module being played.\n"},
          Case{"--output link.wav song.mod", "vorn: the WAV file link.wav is the module being "
                                             "played.\n"},
          Case{"--output hard.wav song.mod", "vorn: the WAV file hard.wav is the module being "
                                             "played.\n"},
          Case{"--output take.wav take.wav.part", "vorn: the WAV file take.wav is the module "
                                                  "being played.\n"},
          Case{"--output '' song.mod",
               "vorn: --output needs a value (usage: vorn [OPTION]... MODULE...)\n"}}) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(runDetached(c.arguments), 2);
        EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
        fs::remove(scratch.path / "errors.txt");
        EXPECT_EQ(namesIn(scratch.path), before);
        EXPECT_TRUE(testing_support::fileBytes(scratch.path / "song.mod") == module);
        EXPECT_TRUE(testing_support::fileBytes(scratch.path / "take.wav.part") == module);
    }
}

// A stream takes the bytes of the file, its sizes 0xFFFFFFFF; standard output that is a file
// gets the sizes filled in.
TEST_F(WaveOutput, StreamsTakeTheFileWithSizesUnknown) {
    const fs::path fifo = scratch.path / "fifo";
    const fs::path out = scratch.path / "out.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* arguments;
        const char* output;
        bool stream;
    };
    for (const Case& c : {Case{"--output - song.mod", "| cat >out.wav", true},
                          Case{"--output fifo song.mod", ">/dev/null", true},
                          Case{"--output - song.mod", ">out.wav", false}}) {
        SCOPED_TRACE(std::string(c.arguments) + " " + c.output);
        fs::remove(out);
        std::jthread reader;
        if (std::string_view(c.arguments).find("fifo") != std::string_view::npos)
            reader = std::jthread([&] {
                const std::string command =
                    "timeout 60 cat '" + fifo.string() + "' >'" + out.string() + "'";
                EXPECT_EQ(std::system(command.c_str()), 0);
            });
        EXPECT_EQ(runDetached(c.arguments, c.output), 0) << errors();
        if (reader.joinable()) reader.join();
        std::string written = testing_support::fileBytes(out);
        ASSERT_EQ(written.size(), complete.size());
        if (c.stream) {
            for (const std::size_t at : sizeFields(complete)) {
                EXPECT_EQ(testing_support::littleEndian(written, at, 4), 0xFFFFFFFFu) << at;
                written.replace(at, 4, complete, at, 4);
            }
        }
        EXPECT_TRUE(written == complete);
    }
    EXPECT_FALSE(fs::exists(scratch.path / "fifo.part"));
}

// A FIFO that no program reads, or whose reader takes nothing: Esc or a signal ends vorn
// with the terminal as it was, the screen saying what it waits for.
TEST_F(WaveOutput, AFifoThatIsNotReadLeavesTheKeysAndSignalsHeard) {
    const fs::path fifo = scratch.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool readerOpen; // a reader that never reads holds the FIFO open
        int signal;      // 0: Esc is typed
        int status;
    };
    for (const Case& c : {Case{"no reader, Esc", false, 0, 3},
                          Case{"no reader, SIGTERM", false, SIGTERM, 128 + SIGTERM},
                          Case{"a reader that never reads, Esc", true, 0, 3}}) {
        SCOPED_TRACE(c.name);
        const int reader = c.readerOpen ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        testing_support::PtySession session(vorn({"--output", "fifo", "long.mod"}));
        const std::string shown =
            c.readerOpen ? "Writing the song" : "Waiting for a program to read fifo.";
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, shown);
        })) << testing_support::dump(session.screen);
        // Long enough for the reader's pipe to be full.
        testing_support::pumpFor(session, 200ms);
        if (c.signal == 0)
            testing_support::sendBytes(session, "\x1b");
        else
            testing_support::signalProgram(session, c.signal);
        EXPECT_EQ(testing_support::waitForExit(session, 5s), c.status);
        EXPECT_TRUE(testing_support::modeAsFound(session));
        if (reader >= 0) ::close(reader);
    }
    EXPECT_EQ(namesIn(scratch.path).count("fifo.part"), 0u);
}

// An existing file is replaced by the complete one, keeping its permissions; a link to it is
// followed, and stays a link.
TEST_F(WaveOutput, AnExistingFileIsReplacedWholeThroughALink) {
    fs::create_directories(scratch.path / "kept");
    testing_support::writeBytes(scratch.path / "kept/old.wav", "an old file");
    fs::permissions(scratch.path / "kept/old.wav", fs::perms(0640));
    fs::create_symlink("kept/old.wav", scratch.path / "link.wav");
    EXPECT_EQ(runDetached("--output link.wav song.mod"), 0) << errors();
    EXPECT_TRUE(fs::is_symlink(scratch.path / "link.wav"));
    EXPECT_TRUE(testing_support::fileBytes(scratch.path / "kept/old.wav") == complete);
    EXPECT_EQ(fs::status(scratch.path / "kept/old.wav").permissions(), fs::perms(0640));
    EXPECT_EQ(namesIn(scratch.path / "kept"), std::set<std::string>{"old.wav"});
}

// Standard output on the terminal would put the WAV's bytes on the screen: refused, and said
// on the terminal until a key is pressed.
TEST_F(WaveOutput, StandardOutputOnTheTerminalIsRefused) {
    testing_support::PtySession session(vorn({"--output", "-", "song.mod"}));
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "writes the WAV file to standard output, a terminal here.");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, " ");
    EXPECT_EQ(testing_support::waitForExit(session), 2);
    EXPECT_TRUE(testing_support::modeAsFound(session));
}

} // namespace
