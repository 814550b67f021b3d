// --help and --version as a user or a script meets them: answered on standard output before
// anything else happens, with no terminal or in one that must stay as it was; and the
// arguments the programs do not know.

#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;

struct Program {
    std::string name;
    std::string path;
};

const Program programs[] = {
    {"vornload", VORNLOAD_PATH}, {"vorncfg", VORNCFG_PATH}, {"vorn", VORN_PATH}};

const char* const informationOptions[] = {"--help", "--version"};

std::string shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct DetachedRun {
    int status = -1; // 124 when the time limit ended it
    std::string out;
    std::string err;
    std::vector<std::string> leftFiles; // what the program left in its working folder
};

// In a session of its own, so with no controlling terminal, standard input from /dev/null.
DetachedRun runDetached(const std::string& path, const std::vector<std::string>& arguments) {
    ScratchDirectory folder;
    ScratchDirectory outputs;
    std::string command =
        "cd " + shellQuoted(folder.path.string()) + " && timeout 10 setsid -w " + shellQuoted(path);
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    command += " </dev/null >" + shellQuoted((outputs.path / "out").string()) + " 2>" +
               shellQuoted((outputs.path / "err").string());
    const int status = std::system(command.c_str());
    DetachedRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = fileBytes(outputs.path / "out");
    run.err = fileBytes(outputs.path / "err");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path))
        run.leftFiles.push_back(entry.path().filename().string());
    return run;
}

// Every flag, control character and speed: the program was not to touch the terminal at all.
bool identicalMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Plain lines for an 80-column terminal: printable ASCII, each line ended, none too long.
void expectPlainLines(const std::string& text, const std::string& label) {
    ASSERT_FALSE(text.empty()) << label;
    EXPECT_EQ(text.back(), '\n') << label;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            EXPECT_LE(i - lineStart, 79u) << label << ": " << text.substr(lineStart, i - lineStart);
            lineStart = i + 1;
        } else {
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << label << ": byte " << int(c) << " at " << i;
        }
    }
}

TEST(OptionsPrograms, HelpAndVersionAnswerOnStandardOutputWithoutATerminal) {
    for (const Program& program : programs)
        for (const std::string option : informationOptions) {
            const std::string label = program.name + " " + option;
            const DetachedRun run = runDetached(program.path, {option});
            EXPECT_EQ(run.status, 0) << label;
            EXPECT_EQ(run.err, "") << label;
            EXPECT_TRUE(run.leftFiles.empty()) << label;
            expectPlainLines(run.out, label);
            if (option == "--version") {
                EXPECT_EQ(run.out, program.name + " " + PROJECT_VERSION_TEXT + "\n");
            } else {
                EXPECT_TRUE(run.out.starts_with("Usage: " + program.name + " ")) << run.out;
                EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
                EXPECT_NE(run.out.find(program.name + "(1)"), std::string::npos) << run.out;
            }
        }
}

TEST(OptionsPrograms, HelpAndVersionLeaveATerminalAsTheyFoundIt) {
    for (const Program& program : programs)
        for (const std::string option : informationOptions) {
            const std::string label = program.name + " " + option;
            const DetachedRun detached = runDetached(program.path, {option});
            PtySession session{PtyProgram{program.path, {option}, {}, ""}};
            EXPECT_EQ(waitForExit(session), 0) << label;
            EXPECT_TRUE(identicalMode(session.startMode, terminalMode(session))) << label;
            // The same text as without a terminal, its line ends as the terminal's output
            // processing makes them, and nothing else: no mode, colour or cursor controls.
            std::string shown = session.output;
            for (std::size_t at = shown.find("\r\n"); at != std::string::npos;
                 at = shown.find("\r\n", at + 1))
                shown.erase(at, 1);
            EXPECT_EQ(shown, detached.out) << label;
        }
}

TEST(OptionsPrograms, AnOutputThatTakesNothingIsAFailure) {
    for (const Program& program : programs) {
        const std::string command =
            "timeout 10 " + shellQuoted(program.path) + " --help </dev/null >/dev/full 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << program.name;
    }
}

TEST(OptionsPrograms, AnUnknownOptionOfVornIsOneLineOfUsageAndStatusTwo) {
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--bogus", "song.mod"}, "vorn: unknown option --bogus"},
        {{"song.mod", "-x"}, "vorn: unknown option -x"},
        {{"song.mod", "--output"}, "vorn: --output needs a value"},
        {{"--tempo", "5", "song.mod"}, "vorn: --tempo takes a factor from 0.25 to 4"},
        {{"--filter", "3", "song.mod"}, "vorn: --filter takes 1, 2, 4 or 8 taps"},
    };
    for (const auto& c : cases) {
        const DetachedRun run = runDetached(VORN_PATH, c.arguments);
        EXPECT_EQ(run.status, 2) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        EXPECT_TRUE(run.err.starts_with(c.line + " (usage: vorn ")) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        expectPlainLines(run.err, c.line);

        PtySession session{PtyProgram{VORN_PATH, c.arguments, {}, ""}};
        EXPECT_EQ(waitForExit(session), 2) << c.line;
        EXPECT_TRUE(identicalMode(session.startMode, terminalMode(session))) << c.line;
    }
}

// One step of a scripted run: wait for a text on the screen, let the program pause, type.
struct Step {
    std::string shown;
    std::chrono::milliseconds pause;
    std::string keys;
};

struct ScriptedRun {
    int exitCode = -1;
    std::string screen;                       // the whole screen at the end
    std::map<std::string, std::string> files; // the working folder's files at the end
};

ScriptedRun runScript(const std::string& path, const std::vector<std::string>& arguments,
                      const std::vector<Step>& steps) {
    ScratchDirectory folder;
    ScriptedRun run;
    {
        PtySession session{PtyProgram{.path = path,
                                      .arguments = arguments,
                                      .environment = {"COLORTERM"},
                                      .workingDirectory = folder.path.string()}};
        for (const Step& step : steps) {
            EXPECT_TRUE(pumpUntil(
                session,
                [&](const VtermScreen& screen) { return screenContains(screen, step.shown); }))
                << step.shown << "\n"
                << dump(session.screen);
            pumpFor(session, step.pause);
            sendBytes(session, step.keys);
        }
        run.exitCode = waitForExit(session);
        run.screen = dump(session.screen);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path))
        run.files[entry.path().filename().string()] = fileBytes(entry.path());
    return run;
}

TEST(OptionsPrograms, TheLoaderAndTheConfigurationProgramIgnoreOtherArguments) {
    const struct {
        std::string path;
        std::vector<Step> steps;
    } cases[] = {
        // No settings file: the title, a key, the report, and a key after the report's pause.
        {VORNLOAD_PATH, {{"<KEY>", 0ms, "x"}, {"Hit any key to return to system", 600ms, "x"}}},
        {VORNCFG_PATH,
         {{"Enter path for Mod files ? ", 0ms, "mods/\r"},
          {"Enter path where Vornblaster is ? ", 0ms, "bin/\r"}}},
    };
    const std::vector<std::string> strayArguments[] = {
        {"--bogus", "-x", "a stray word"}, {"--", "--help"}, {"-help", "--output", "x.wav"}};
    for (const auto& c : cases) {
        const ScriptedRun plain = runScript(c.path, {}, c.steps);
        EXPECT_EQ(plain.exitCode, 0) << c.path << "\n" << plain.screen;
        for (const std::vector<std::string>& arguments : strayArguments) {
            const ScriptedRun stray = runScript(c.path, arguments, c.steps);
            EXPECT_EQ(stray.exitCode, plain.exitCode) << c.path << " " << arguments.front();
            EXPECT_EQ(stray.screen, plain.screen) << c.path << " " << arguments.front();
            EXPECT_EQ(stray.files, plain.files) << c.path << " " << arguments.front();
        }
    }
}

} // namespace
