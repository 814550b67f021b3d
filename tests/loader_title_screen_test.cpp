/*
 * Runs the loader, and a small test program that fails on purpose, inside pseudo-terminals, and
 * checks what a user would see: title, failure report, hint line, cursor, colours, exit status and
 * terminal mode. A typical test starts a session, pumps its output into an emulated screen until
 * an awaited text appears, then sends a key, a signal or a resize and pumps again. The screen
 * holds only what has been pumped so far, so the wait must come before the checks. Rows and
 * columns count from 1. The last two tests take standard output away from the terminal and read
 * the report from a file.
 */
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The folder is declared before the session because members are built in order and destroyed in
// reverse: the directory exists when the loader starts in it, and outlasts the session.
struct TitleScreen : ::testing::Test {
    ScratchDirectory folder; // no vornload.cfg in it
    PtySession session{PtyProgram{.path = VORNLOAD_PATH,
                                  .arguments = {},
                                  .environment = {},
                                  .workingDirectory = folder.path.string()}};

    // The title's last line serves as the sign that the loader is waiting for a key. ASSERT_TRUE
    // needs a function returning void, and its failure leaves this function only.
    void waitForTitle() {
        ASSERT_TRUE(pumpUntil(session, [](const VtermScreen& s) {
            return screenContains(s, "<KEY>");
        })) << dump(session.screen);
    }
};

// Checks a run of cells from the given column rightwards, all in one attribute. The text must fit
// in the row, as nothing wraps to the next one.
void expectText(const VtermScreen& screen, int row, int column, std::string_view text,
                int attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int at = column + static_cast<int>(i);
        // The character is compared on its own before it is compared together with the attribute,
        // so that a failure tells wrong text from wrong colour. The cast to an unsigned byte keeps
        // codes above 0x7F from turning negative where char is signed.
        const ShownCell shown = cell(screen, row, at);
        EXPECT_EQ(shown.character, static_cast<std::uint8_t>(text[i]))
            << "row " << row << " column " << at << "\n"
            << dump(screen);
        EXPECT_TRUE(showsAs(shown, static_cast<std::uint8_t>(text[i]), attribute))
            << "row " << row << " column " << at << " attribute " << attributeOf(shown);
    }
}

TEST_F(TitleScreen, ShowsItsThreeTextsInTheirColoursWithTheCursorBelow) {
    waitForTitle();
    const VtermScreen& screen = session.screen;
    // An attribute holds the background in its high digit and the foreground in its low one: 0x13
    // is colour 3 on colour 1, 0x0F is colour 15 on colour 0.
    expectText(screen, 1, 35, "VORN LOADER", 0x13);
    expectText(screen, 2, 32, "BY HALVENMOORWICK", 0x0F);
    expectText(screen, 23, 38, "<KEY>", 0x0F);
    // The title's 11 characters fill columns 35 to 45, so columns 34 and 46 are its direct
    // neighbours and show whether its background spills over.
    EXPECT_TRUE(showsAs(cell(screen, 1, 34), ' ', 0x07)) << "the rest keeps the cleared colours";
    EXPECT_TRUE(showsAs(cell(screen, 1, 46), ' ', 0x07));
    EXPECT_EQ(rowCodes(screen, 12), std::string(80, ' '));
    EXPECT_EQ(cursorRow(screen), 24);
    EXPECT_EQ(cursorColumn(screen), 1);
    EXPECT_TRUE(screen.cursorVisible);
}

TEST_F(TitleScreen, AMissingSettingsFileIsReportedBelowTheTitleAfterTheKey) {
    waitForTitle();
    sendBytes(session, "\x1b[A"); // an extended key ends the wait like any other
    ASSERT_TRUE(pumpUntil(session, [](const VtermScreen& s) {
        return screenContains(s, "Hit any key to return to system");
    })) << dump(session.screen);
    const VtermScreen& screen = session.screen;
    EXPECT_TRUE(screenContains(screen, "<KEY>")) << "the title stays above the report";
    // Rows start at 1, so 0 can stand for a report that was not found.
    int reportRow = 0;
    for (int row = 1; row <= 25; ++row)
        if (rowCodes(screen, row).starts_with("File not found in module VORNLOAD at address "))
            reportRow = row;
    ASSERT_NE(reportRow, 0) << dump(screen);
    EXPECT_TRUE(rowCodes(screen, reportRow + 1).starts_with("Run vorncfg here to write it. "));
    EXPECT_EQ(rowCodes(screen, reportRow + 2), std::string(80, ' ')) << "an empty line follows";
    EXPECT_TRUE(rowCodes(screen, reportRow + 3).starts_with("Hit any key to return to system"));
    const std::string report = rowCodes(screen, reportRow);
    // "address " is 8 characters long, and the 9 after it are the address: four characters, a
    // colon at index 4, four more.
    const std::string address = report.substr(report.find("address ") + 8, 9);
    EXPECT_EQ(address.size(), 9u);
    EXPECT_EQ(address[4], ':');

    sendBytes(session, "a"); // typed ahead during the pause: thrown away
    // The wait outlasts the pause, so a loader that had kept the early key would have ended by
    // now.
    pumpFor(session, std::chrono::milliseconds(600));
    EXPECT_FALSE(session.exited) << "the report waits for a key";
    sendBytes(session, "x");
    // The loader ends with status 0 even after reporting a failure.
    EXPECT_EQ(waitForExit(session), 0);
    EXPECT_TRUE(modeAsFound(session));
    EXPECT_TRUE(session.screen.cursorVisible);
}

// The line under a report that says what to do, for the causes the loader can tell apart;
// a report with any other cause stands alone as before.
TEST(FailureHints, OneLineUnderTheReportForTheCausesThatHaveOne) {
    struct HintCase {
        std::string label;
        std::string modPath;            // relative to the folder; no settings file when empty
        std::vector<std::string> files; // in the folder, "/" ending a folder's name
        std::string report;
        std::string hint; // empty: none
    };
    // Folders come before the files inside them because the entries are created in this order. In
    // the case with two other module files, r.txt is there to show that it is not counted, and the
    // case with a single one covers the singular wording.
    const std::vector<HintCase> cases{
        {"no settings file", "", {}, "File not found", "Run vorncfg here to write it."},
        {"a folder without its closing /", "mods", {"mods/", "mods/a.mod"}, "File not found",
         "End the folder with /."},
        {"other module files only", "mods/", {"mods/", "mods/tune.xm", "mods/x.it", "mods/r.txt"},
         "File not found", "2 other module files are here: vornload --all lists them"},
        {"one other module file", "mods/", {"mods/", "mods/tune.xm"}, "File not found",
         "1 other module file is here: vornload --all lists it"},
        {"nothing playable", "mods/", {"mods/", "mods/readme.txt"}, "File not found", ""},
        {"no such folder", "gone/", {}, "File not found", ""},
        {"no such folder, nor one without the /", "gone", {}, "File not found", ""},
        {"a broken name", "mo|ds/", {}, "Bad file name", ""},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDirectory folder;
        for (const std::string& name : c.files) {
            if (name.ends_with("/"))
                std::filesystem::create_directories(folder.path / name);
            else
                writeBytes(folder.path / name, "");
        }
        // The path becomes the first line of the settings file, and both lines end in CR LF. An
        // empty path writes no file at all, which is the first case.
        if (!c.modPath.empty())
            writeBytes(folder.path / "vornload.cfg", c.modPath + "\r\n/nonexistent/\r\n");
        PtySession session{PtyProgram{.path = VORNLOAD_PATH,
                                      .arguments = {},
                                      .environment = {},
                                      .workingDirectory = folder.path.string()}};
        ASSERT_TRUE(pumpUntil(session, [](const VtermScreen& s) {
            return screenContains(s, "<KEY>");
        })) << dump(session.screen);
        sendBytes(session, " ");
        ASSERT_TRUE(pumpUntil(session, [](const VtermScreen& s) {
            return screenContains(s, "Hit any key to return to system");
        })) << dump(session.screen);
        const VtermScreen& screen = session.screen;
        int reportRow = 0;
        for (int row = 1; row <= 25; ++row)
            if (rowCodes(screen, row).starts_with(c.report + " in module VORNLOAD at address "))
                reportRow = row;
        ASSERT_NE(reportRow, 0) << dump(screen);
        // An empty row always separates the prompt from what is above it. For a report in row 5
        // the prompt is in row 7 without a hint; with one, the hint takes row 6 and the prompt
        // moves to row 8.
        const int promptRow = reportRow + (c.hint.empty() ? 2 : 3);
        if (!c.hint.empty()) {
            std::string line = c.hint;
            // Padding to the full 80 columns makes the comparison cover the whole row, so extra
            // text after the hint fails too.
            line.resize(80, ' ');
            EXPECT_EQ(rowCodes(screen, reportRow + 1), line);
        }
        EXPECT_EQ(rowCodes(screen, promptRow - 1), std::string(80, ' ')) << dump(screen);
        EXPECT_TRUE(rowCodes(screen, promptRow).starts_with("Hit any key to return to system"))
            << dump(screen);
        pumpFor(session, std::chrono::milliseconds(600)); // keys typed sooner are thrown away
        sendBytes(session, "x");
        EXPECT_EQ(waitForExit(session), 0);
    }
}

TEST_F(TitleScreen, SignalsEndingTheProgramRestoreTheTerminal) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        // Each signal ends its process, so each one gets a session of its own.
        PtySession run{PtyProgram{.path = VORNLOAD_PATH,
                                  .arguments = {},
                                  .environment = {},
                                  .workingDirectory = folder.path.string()}};
        ASSERT_TRUE(
            pumpUntil(run, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }));
        EXPECT_FALSE(modeAsFound(run)) << "raw mode while running";
        // Only output after this point is searched, since drawing the title may already have sent
        // the same sequence.
        const std::size_t before = run.output.size();
        signalProgram(run, signal);
        // The exit status is 128 plus the signal's number, such as 143 for SIGTERM, which is 15.
        EXPECT_EQ(waitForExit(run), 128 + signal);
        EXPECT_NE(run.output.find("\x1b[?2026l", before), std::string::npos)
            << "a synchronized update the signal cut short is ended";
        EXPECT_TRUE(modeAsFound(run)) << "signal " << signal;
        EXPECT_TRUE(run.screen.cursorVisible) << "signal " << signal;
        EXPECT_TRUE(screenContains(run.screen, "VORN LOADER")) << "the screen stays";
    }
}

// Started in a terminal too small for it, the title shows only the size it needs, without a
// cursor; once the terminal is large enough the repaint shows the title and puts the cursor
// back where the console has it, and so does the restore of a signal that ends the program.
TEST(TitleScreenResized, ShowsTheCursorWhereTheConsoleHasIt) {
    ScratchDirectory folder;
    PtySession small{PtyProgram{.path = VORNLOAD_PATH,
                                .arguments = {},
                                .environment = {},
                                .workingDirectory = folder.path.string(),
                                .rows = 20,
                                .columns = 60}};
    ASSERT_TRUE(pumpUntil(small, [](const VtermScreen& s) {
        // The message gives columns before rows, while the session and resizeTerminal take rows
        // first.
        return rowText(s, 1).starts_with("80 x 24 needed; the terminal is 60 x 20");
    })) << dump(small.screen);
    EXPECT_FALSE(small.screen.cursorVisible);
    EXPECT_FALSE(screenContains(small.screen, "VORN LOADER"));
    resizeTerminal(small, 25, 80);
    // Both conditions are awaited because the text can arrive before the cursor has been put in
    // its place.
    ASSERT_TRUE(pumpUntil(small, [](const VtermScreen& s) {
        return screenContains(s, "<KEY>") && cursorRow(s) == 24;
    })) << dump(small.screen);
    EXPECT_EQ(cursorColumn(small.screen), 1);
    signalProgram(small, SIGTERM);
    EXPECT_EQ(waitForExit(small), 128 + SIGTERM);
    EXPECT_EQ(cursorRow(small.screen), 24);
    EXPECT_EQ(cursorColumn(small.screen), 1);
}

// The failure report of a program that writes a line in blinking yellow on blue and then
// calls locate(0, 1), shown up to its key prompt.
struct FailureReportOnTheTerminal : ::testing::Test {
    static constexpr std::string_view prompt = "Hit any key to return to system";
    PtySession session{PtyProgram{.path = std::string(TEST_PROGRAMS_DIR) + "/locate_out_of_bounds",
                                  .arguments = {},
                                  .environment = {},
                                  .workingDirectory = {}}};

    void SetUp() override {
        // The prompt is 31 characters long, so the cursor rests in column 32 once all of it is
        // written. If this wait fails, the test body does not run.
        ASSERT_TRUE(pumpUntil(session, [](const VtermScreen& s) {
            return rowCodes(s, 5).starts_with(prompt) && cursorColumn(s) == 32;
        })) << dump(session.screen);
    }
};

TEST_F(FailureReportOnTheTerminal, WaitsForAKeyWithTheScreenKept) {
    // This is a reference to the session's screen, so the checks further down see what later
    // pumping changed.
    const VtermScreen& screen = session.screen;
    EXPECT_TRUE(rowCodes(screen, 1).starts_with("before the failure"));
    // 0x9E is the blink bit 0x80, background 1 (blue) and foreground 14 (yellow).
    EXPECT_EQ(attributeOf(cell(screen, 1, 1)), 0x9E);
    EXPECT_TRUE(
        rowCodes(screen, 3).starts_with("Illegal function call in module LOCATE   at address "))
        << dump(screen);
    EXPECT_EQ(rowCodes(screen, 4), std::string(80, ' '));
    // The 31 columns span the whole prompt in row 5 and the start of the longer report in row 3.
    for (const int row : {3, 5})
        for (int column = 1; column <= 31; ++column)
            EXPECT_EQ(attributeOf(cell(screen, row, column)), -1)
                << "the report is plain text in the terminal's own colours, row " << row
                << " column " << column;
    EXPECT_EQ(cursorRow(screen), 5);
    EXPECT_TRUE(screen.cursorVisible);

    pumpFor(session, std::chrono::milliseconds(600)); // past the pause that drops typed-ahead keys
    EXPECT_FALSE(session.exited) << "the report waits for a key";
    // A resize while the report waits must not draw the screen over it.
    resizeTerminal(session, 30, 100);
    // Gives a repaint time to arrive, so that the checks below would catch it.
    pumpFor(session, std::chrono::milliseconds(200));
    EXPECT_TRUE(rowCodes(screen, 5).starts_with(prompt)) << dump(screen);
    EXPECT_EQ(cursorRow(screen), 5);
    EXPECT_EQ(cursorColumn(screen), 32);

    sendBytes(session, "\r");
    EXPECT_EQ(waitForExit(session), 0);
    EXPECT_EQ(cursorRow(screen), 6) << "the line end after the key";
    EXPECT_EQ(cursorColumn(screen), 1);
    EXPECT_TRUE(modeAsFound(session));
}

TEST_F(FailureReportOnTheTerminal, ASignalDuringTheKeyWaitLeavesTheCursorAfterThePrompt) {
    pumpFor(session, std::chrono::milliseconds(400)); // into the key wait
    signalProgram(session, SIGTERM);
    EXPECT_EQ(waitForExit(session), 128 + SIGTERM);
    EXPECT_TRUE(rowCodes(session.screen, 5).starts_with(prompt));
    // No key was pressed, so the line end that follows a key is not written and the cursor stays
    // in row 5 instead of moving to row 6.
    EXPECT_EQ(cursorRow(session.screen), 5);
    EXPECT_EQ(cursorColumn(session.screen), 32);
    EXPECT_TRUE(session.screen.cursorVisible);
    EXPECT_TRUE(modeAsFound(session));
}

TEST(FailureReport, WithStandardOutputInAFileGoesThereWithoutAKeyWait) {
    ScratchDirectory folder;
    const auto reportFile = folder.path / "report.txt";
    // The shell takes the first argument after the script as $0 and the next as $1, which avoids
    // quoting the paths inside the script. Only standard output is redirected. Through exec the
    // program replaces the shell, so the status seen is its own.
    PtySession session{
        PtyProgram{.path = "/bin/sh",
                   .arguments = {"-c", "exec \"$0\" > \"$1\"",
                                 std::string(TEST_PROGRAMS_DIR) + "/locate_out_of_bounds",
                                 reportFile.string()},
                   .environment = {},
                   .workingDirectory = {}}};
    EXPECT_EQ(waitForExit(session), 0) << "no key was needed";
    const std::string report = fileBytes(reportFile);
    EXPECT_TRUE(report.starts_with("\nIllegal function call in module LOCATE   at address "))
        << report;
    // The X's stand for any address of that form. Equal length means that nothing follows the
    // report's line end, neither a prompt nor an empty line.
    EXPECT_EQ(report.size(), std::string("\nIllegal function call in module LOCATE   at address "
                                         "XXXX:XXXX\n")
                                 .size());
    EXPECT_TRUE(modeAsFound(session));
}

TEST(DetachedLoader, WithoutATerminalEndsAtTheEndOfItsInput) {
    ScratchDirectory folder;
    const auto output = folder.path / "out.txt";
    // setsid starts the loader in a new session, which has no controlling terminal, and -w waits
    // for it and passes on its status. Input from /dev/null is at its end at once. If the loader
    // waited for a key regardless, timeout would stop it after 10 seconds with a status other than
    // 0.
    const std::string command = "cd '" + folder.path.string() + "' && timeout 10 setsid -w '" +
                                VORNLOAD_PATH + "' </dev/null >'" + output.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The output opens with the report's own line end, so no title text comes before it.
    EXPECT_TRUE(fileBytes(output).starts_with("\nFile not found in module VORNLOAD at address "))
        << fileBytes(output);
}

} // namespace
