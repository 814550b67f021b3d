// vorncfg as a user sees it: run in a pseudo-terminal, its output shown by a terminal emulator,
// keys typed as the terminal sends them.

#include "settings/settings.h"
#include "tests/support/console_rows.h"
#include "tests/support/files.h"
#include "tests/support/other_users.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/vterm_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const std::string title = "                   Vorn Loader 1.0 Config";
const std::string credit = "                     By Halvenmoorwick";
const std::string hint = "End all path names with a backslash! (Ex- c:\\sound\\ )";
// Both prompts end in a blank, which belongs to the text: this one is 27 characters long, so its
// answer begins in column 28, and the second is 34 long, so its answer begins in column 35.
const std::string firstPrompt = "Enter path for Mod files ? ";
const std::string secondPrompt = "Enter path where Vornblaster is ? ";

constexpr int underlineCursor = 2; // libvterm's cursor shapes
constexpr int blockCursor = 1;

// One run of vorncfg in a directory of its own. The directory is declared before the session
// because members are built in order and destroyed in reverse: it must exist before the program
// starts in it and must outlive the session.
struct Vorncfg {
    ScratchDirectory directory;
    PtySession session{PtyProgram{VORNCFG_PATH, {}, {"COLORTERM"}, directory.path.string()}};

    // The program opens the bare name in its current directory, so this path is right only because
    // the session starts in the scratch directory.
    fs::path settingsFile() const { return directory.path / settings::settingsFileName; }
    std::string settingsBytes() const { return fileBytes(settingsFile()); }
};

// Waits until the row begins with text and the cursor stands on that row. Only the beginning is
// compared, so an answer already typed behind a prompt does not matter; the cursor condition tells
// a question now being asked from one answered higher up.
bool showsOnRow(PtySession& session, int row, const std::string& text) {
    return pumpUntil(session, [&](const VtermScreen& screen) {
        return rowCodes(screen, row).compare(0, text.size(), text) == 0 && cursorRow(screen) == row;
    });
}

// Types an answer once the question stands on its row.
void answer(Vorncfg& run, int row, const std::string& prompt, const std::string& keys) {
    // A failed ASSERT leaves this helper only, not the test that called it: the keys stay unsent
    // and the caller goes on to its next step, which then fails as well.
    ASSERT_TRUE(showsOnRow(run.session, row, prompt)) << dump(run.session.screen);
    sendBytes(run.session, keys);
}

// The report's key wait throws away what was typed during its pause; the key comes after.
void pressKeyAtTheEnd(PtySession& session) {
    pumpFor(session, std::chrono::milliseconds(600));
    // An exit during the pause would mean that the program ended without waiting for the key.
    EXPECT_FALSE(session.exited) << "waits for a key";
    sendBytes(session, "x");
}

// Attribute of every cell of a row's text (of a blank in it, the background), and of none
// of its blanks behind.
void expectRowColour(const VtermScreen& screen, int row, int length, int attribute) {
    for (int column = 1; column <= length; ++column) {
        const ShownCell shown = cell(screen, row, column);
        // The cell's own character is passed as the expected one, so only the attribute can fail
        // here. The text itself is compared separately with rowCodes.
        EXPECT_TRUE(showsAs(shown, shown.character, attribute))
            << "row " << row << " column " << column << " attribute " << attributeOf(shown) << '\n'
            << dump(screen);
    }
}

TEST(Vorncfg, NormalRunShowsTheDialogueAndWritesTheFile) {
    Vorncfg run;
    ASSERT_TRUE(showsOnRow(run.session, 6, firstPrompt)) << dump(run.session.screen);
    EXPECT_EQ(cursorColumn(run.session.screen), 28);
    EXPECT_TRUE(run.session.screen.cursorVisible);
    EXPECT_EQ(run.session.screen.cursorShape, underlineCursor);
    sendBytes(run.session, "c:\\sound\\\r");
    answer(run, 7, secondPrompt, "c:\\player\\\r");
    // The exit is awaited before the screen and the file are looked at, so that both are in their
    // final state.
    ASSERT_EQ(waitForExit(run.session), 0) << dump(run.session.screen);

    const VtermScreen& screen = run.session.screen;
    // Index 0 is screen row 1, hence the + 1 in the loop below. The last, empty entry is row 9,
    // where the cursor is left.
    const std::vector<std::string> rows = {title,
                                           credit,
                                           "",
                                           hint,
                                           "",
                                           firstPrompt + "c:\\sound\\",
                                           secondPrompt + "c:\\player\\",
                                           "Thats it!",
                                           ""};
    for (std::size_t row = 0; row < rows.size(); ++row)
        EXPECT_EQ(rowCodes(screen, static_cast<int>(row) + 1), padded(rows[row])) << dump(screen);
    expectRowColour(screen, 1, static_cast<int>(title.size()), 7);
    expectRowColour(screen, 2, static_cast<int>(credit.size()), 7);
    expectRowColour(screen, 4, static_cast<int>(hint.size()), 1);
    expectRowColour(screen, 6, static_cast<int>(firstPrompt.size() + 9), 15);
    expectRowColour(screen, 7, static_cast<int>(secondPrompt.size() + 10), 15);
    expectRowColour(screen, 8, 9, 15);
    EXPECT_EQ(cursorRow(screen), 9);
    EXPECT_EQ(cursorColumn(screen), 1);
    // A run that succeeds ends by itself; the key wait belongs to runs that were broken off or
    // failed.
    EXPECT_FALSE(screenContains(screen, "Hit any key"));

    EXPECT_EQ(run.settingsBytes(), "c:\\sound\\\r\nc:\\player\\\r\n");
}

// Empty answers are valid. Each value is followed by CR LF even when it has no bytes, and
// readValue takes each such pair as one empty value, so the four bytes read back as two empty
// paths and not as a file that ends too early.
TEST(Vorncfg, EnterTwiceWritesFourBytes) {
    Vorncfg run;
    answer(run, 6, firstPrompt, "\r");
    answer(run, 7, secondPrompt, "\r");
    ASSERT_EQ(waitForExit(run.session), 0) << dump(run.session.screen);
    EXPECT_EQ(run.settingsBytes(), "\r\n\r\n");
    EXPECT_EQ(rowCodes(run.session.screen, 8), padded("Thats it!"));
}

// On a terminal too small for the screen the questions still take their answers; the
// terminal shows only the size needed until it grows, and then the dialogue as it stands.
TEST(Vorncfg, OnATerminalTooSmallTheAnswersStillCount) {
    ScratchDirectory directory;
    PtySession session{PtyProgram{.path = VORNCFG_PATH,
                                  .arguments = {},
                                  .environment = {"COLORTERM"},
                                  .workingDirectory = directory.path.string(),
                                  .rows = 20,
                                  .columns = 60}};
    // The notice names columns before rows, while resizeTerminal below takes rows before columns.
    ASSERT_TRUE(pumpUntil(session, [](const VtermScreen& s) {
        return rowText(s, 1).starts_with("80 x 24 needed; the terminal is 60 x 20");
    })) << dump(session.screen);
    sendBytes(session, "c:\\sound\\\r");
    // That something does not appear cannot be waited for as an event, so the program gets a fixed
    // time to take the answer before the screen is checked for the second question.
    pumpFor(session, std::chrono::milliseconds(100));
    EXPECT_FALSE(screenContains(session.screen, secondPrompt)) << dump(session.screen);
    resizeTerminal(session, 25, 80);
    ASSERT_TRUE(showsOnRow(session, 7, secondPrompt)) << dump(session.screen);
    // The answer typed while only the notice was visible must now stand behind its prompt, as if
    // the screen had been shown all along.
    EXPECT_EQ(rowCodes(session.screen, 6), padded(firstPrompt + "c:\\sound\\"));
    sendBytes(session, "\r");
    ASSERT_EQ(waitForExit(session), 0) << dump(session.screen);
    EXPECT_EQ(fileBytes(directory.path / settings::settingsFileName), "c:\\sound\\\r\n\r\n");
}

TEST(Vorncfg, ACommaIsRefusedAndTheQuestionAskedAgain) {
    Vorncfg run;
    answer(run, 6, firstPrompt, "c:\\a,b\\\r");
    answer(run, 9, firstPrompt, "c:\\mods\\\r");
    answer(run, 10, secondPrompt, "c:\\p\\\r");
    ASSERT_EQ(waitForExit(run.session), 0) << dump(run.session.screen);

    const VtermScreen& screen = run.session.screen;
    EXPECT_EQ(rowCodes(screen, 6), padded(firstPrompt + "c:\\a,b\\"));
    EXPECT_EQ(rowCodes(screen, 7), padded(""));
    EXPECT_EQ(rowCodes(screen, 8), padded("Redo from start"));
    expectRowColour(screen, 8, 15, 15);
    EXPECT_EQ(rowCodes(screen, 11), padded("Thats it!"));
    EXPECT_EQ(run.settingsBytes(), "c:\\mods\\\r\nc:\\p\\\r\n");
}

// Between quotes both the comma and the outer blanks belong to the value: the first byte is at
// index 1 and the closing quote at index 10, which leaves 9 bytes. The quotes are not written to
// the file.
TEST(Vorncfg, AQuotedCommaIsAccepted) {
    Vorncfg run;
    answer(run, 6, firstPrompt, "\" c:\\a,b\\ \"\r");
    answer(run, 7, secondPrompt, "c:\\p\\\r");
    ASSERT_EQ(waitForExit(run.session), 0) << dump(run.session.screen);
    EXPECT_EQ(run.settingsBytes(), " c:\\a,b\\ \r\nc:\\p\\\r\n");
}

TEST(Vorncfg, CtrlCBreaksOffWithoutWritingTheFile) {
    Vorncfg run;
    // Three letters put the cursor in column 31, and two steps left bring it to column 29. The
    // break mark is nevertheless expected behind the whole answer, as abc*Break*, and not over its
    // "bc".
    answer(run, 6, firstPrompt, "abc\x1b[D\x1b[D"); // the cursor back on the "b"
    ASSERT_TRUE(showsOnRow(run.session, 6, firstPrompt + "abc"));
    sendBytes(run.session, "\x03");
    ASSERT_TRUE(showsOnRow(run.session, 7, "Hit any key to return to system"))
        << dump(run.session.screen);
    EXPECT_EQ(rowCodes(run.session.screen, 6), padded(firstPrompt + "abc*Break*"));
    pressKeyAtTheEnd(run.session);
    ASSERT_EQ(waitForExit(run.session), 0);
    // The file is written only after both answers, so a break at the first question must not even
    // create it.
    EXPECT_FALSE(fs::exists(run.settingsFile()));
    EXPECT_FALSE(screenContains(run.session.screen, "Thats it!"));
}

TEST(Vorncfg, EditorKeysAsTheTerminalSendsThem) {
    struct Case {
        const char* name;
        std::string keys;
        std::string value;
    };
    // Typing replaces characters until Ins is pressed: in the fourth case X takes the place of the
    // "t". In the second, Del removes the "c", and the second step right goes one past the end,
    // which leaves a blank before "!". In the third, Ctrl+End leaves "one " and the scan drops the
    // trailing space. In the last, the tab stop is counted from the start of the answer, quote
    // included: six blanks lead from index 2 to index 8.
    const std::vector<Case> cases = {
        {"Home, Ins, typing", "abc\x1b[H\x1b[2~xy\r", "xyabc"},
        {"arrows and Del", "abcd\x1b[D\x1b[D\x1b[3~\x1b[C\x1b[C!\r", "abd !"},
        {"Ctrl+Left and Ctrl+End", "one two three\x1b[1;5D\x1b[1;5D\x1b[1;5F\r", "one"},
        {"Ctrl+Right and End", "one two\x1bOH\x1b[1;5CX\x1bOFY\r", "one XwoY"},
        {"Backspace 127 and Tab", "\"ab\x7f\tc\r", "a      c"},
    };
    for (const Case& c : cases) {
        // A fresh run for each case, so that no insert mode, text or settings file is carried over
        // from the one before.
        Vorncfg run;
        answer(run, 6, firstPrompt, c.keys);
        answer(run, 7, secondPrompt, "\r");
        ASSERT_EQ(waitForExit(run.session), 0) << c.name << '\n' << dump(run.session.screen);
        EXPECT_EQ(run.settingsBytes(), c.value + "\r\n\r\n") << c.name;
    }
}

TEST(Vorncfg, EscClearsAndInsertShowsTheBlockCursor) {
    Vorncfg run;
    answer(run, 6, firstPrompt, "abc");
    ASSERT_TRUE(showsOnRow(run.session, 6, firstPrompt + "abc"));
    sendBytes(run.session, "\x1b"); // a lone Esc
    // Esc is also the first byte of the key sequences. Waiting for the cleared row makes sure that
    // it was taken as a key of its own before the next sequence is sent; sent together, the bytes
    // could be read differently.
    ASSERT_TRUE(pumpUntil(run.session, [](const VtermScreen& screen) {
        return rowCodes(screen, 6) == padded(firstPrompt) && cursorColumn(screen) == 28;
    })) << dump(run.session.screen);
    sendBytes(run.session, "\x1b[2~");
    ASSERT_TRUE(pumpUntil(
        run.session, [](const VtermScreen& screen) { return screen.cursorShape == blockCursor; }));
    sendBytes(run.session, "\x1b[A"); // Up: refused with the bell
    ASSERT_TRUE(pumpUntil(run.session, [](const VtermScreen& screen) { return screen.bells > 0; }));
    // One send answers both questions: "d" for the first and nothing for the second.
    sendBytes(run.session, "d\r\r");
    ASSERT_EQ(waitForExit(run.session), 0);
    EXPECT_EQ(run.settingsBytes(), "d\r\n\r\n");
}

TEST(Vorncfg, AReadOnlySettingsFileEndsWithItsFailure) {
    Vorncfg run;
    // The old file is in place before any answer is typed, so the program meets it when it comes
    // to save.
    writeBytes(run.settingsFile(), "old\r\nsettings\r\n");
    ::chmod(run.settingsFile().c_str(), 0444);
    answer(run, 6, firstPrompt, "a\r");
    answer(run, 7, secondPrompt, "b\r");
    ASSERT_TRUE(pumpUntil(run.session, [](const VtermScreen& screen) {
        return screenContains(screen, "Hit any key to return to system");
    })) << dump(run.session.screen);
    // EACCES and EPERM become accessError at every step in fileFailure, so the report is the same
    // whichever step of the write is refused.
    EXPECT_TRUE(screenContains(run.session.screen, "Path/File access error in module VORNCFG "))
        << dump(run.session.screen);
    EXPECT_FALSE(screenContains(run.session.screen, "Thats it!"));
    pressKeyAtTheEnd(run.session);
    // The exit status is 0 after a reported failure too; only the screen and the unchanged file
    // tell it from a success.
    ASSERT_EQ(waitForExit(run.session), 0);
    EXPECT_EQ(run.settingsBytes(), "old\r\nsettings\r\n");
}

// In a shared folder (sticky, writable by all), another user made vornload.cfg a link to a
// file of the user's: it is not followed, and the report is that of a refused access.
TEST(Vorncfg, AnotherUsersLinkInASharedFolderIsRefusedAsAnAccessError) {
    if (!canBecomeOtherUsers()) GTEST_SKIP() << otherUsersSkipReason;
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
    ScratchDirectory scratch;
    ::chmod(scratch.path.c_str(), 0755);
    const fs::path own = scratch.path / "own";
    const fs::path shared = scratch.path / "shared";
    fs::create_directory(own);
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    writeBytes(own / "victim", "the user's own file\n");
    // The victim belongs to the user who runs vorncfg, so its own permissions would allow the
    // write. Only the rule about links can be what refuses it.
    ASSERT_EQ(::chown(own.c_str(), userA, userA), 0);
    ASSERT_EQ(::chown((own / "victim").c_str(), userA, userA), 0);
    fs::create_symlink(own / "victim", shared / settings::settingsFileName);
    // lchown changes the link itself, where chown would follow it and give the victim away. The
    // link's owner must differ from both the user and the folder's owner, or the protected-symlink
    // rule would let it be followed.
    ASSERT_EQ(::lchown((shared / settings::settingsFileName).c_str(), userB, userB), 0);

    const std::string user = std::to_string(userA);
    // setpriv takes on the user's ids, drops the supplementary groups and then becomes vorncfg, so
    // the program runs without root's rights, which would get past the permission checks.
    PtySession session(
        PtyProgram{"/usr/bin/setpriv",
                   {"--reuid=" + user, "--regid=" + user, "--clear-groups", VORNCFG_PATH},
                   {"COLORTERM"},
                   shared.string()});
    ASSERT_TRUE(showsOnRow(session, 6, firstPrompt)) << dump(session.screen);
    sendBytes(session, "a\r");
    ASSERT_TRUE(showsOnRow(session, 7, secondPrompt)) << dump(session.screen);
    sendBytes(session, "b\r");
    ASSERT_TRUE(pumpUntil(session, [](const VtermScreen& screen) {
        return screenContains(screen, "Hit any key to return to system");
    })) << dump(session.screen);
    EXPECT_TRUE(screenContains(session.screen, "Path/File access error in module VORNCFG "))
        << dump(session.screen);
    pressKeyAtTheEnd(session);
    ASSERT_EQ(waitForExit(session), 0);
    EXPECT_EQ(fileBytes(own / "victim"), "the user's own file\n");
    // The link must still be there: replacing it with a new file would also have spared the
    // victim, but is not the refusal expected here.
    EXPECT_TRUE(fs::is_symlink(shared / settings::settingsFileName));
}

// The temporary files of a write, vornload.cfg.<pid>-<n>.new, in a directory.
std::vector<std::string> newFilesIn(const fs::path& directory) {
    std::vector<std::string> names;
    // The extension is what follows the last dot, so vornload.cfg itself is not counted. The order
    // of the entries is unspecified, which does no harm as the callers look only at the number of
    // names or at none being left.
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().extension() == ".new") names.push_back(entry.path().filename());
    return names;
}

// Ended by a signal just before the new settings file would take the old one's place,
// vorncfg leaves neither that file nor changed settings behind, and the terminal as found.
TEST(Vorncfg, ASignalDuringTheWriteLeavesNoNewFileBehind) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
        SCOPED_TRACE(signal);
        ScratchDirectory directory;
        const fs::path settings = directory.path / settings::settingsFileName;
        writeBytes(settings, "old\r\nsettings\r\n");
        const std::string preload = linkInside(directory, STOP_AT_RENAME_PATH);
        // The preloaded library stops the program at its rename. The ASAN option lets a build with
        // AddressSanitizer start although another library is loaded ahead of its runtime.
        PtySession session{PtyProgram{
            VORNCFG_PATH,
            {},
            {"COLORTERM", "LD_PRELOAD=" + preload, "ASAN_OPTIONS=verify_asan_link_order=0"},
            directory.path.string()}};
        ASSERT_TRUE(showsOnRow(session, 6, firstPrompt)) << dump(session.screen);
        sendBytes(session, "a\r");
        ASSERT_TRUE(showsOnRow(session, 7, secondPrompt)) << dump(session.screen);
        sendBytes(session, "b\r");
        ASSERT_TRUE(waitForStop(session));
        // Exactly one new file shows that the stop came between creating it and renaming it, the
        // moment this test is about.
        EXPECT_EQ(newFilesIn(directory.path).size(), 1u) << "the new file waits to be renamed";

        ::kill(session.child, signal); // waits while the program is stopped
        ::kill(session.child, SIGCONT);
        // The signal is sent before SIGCONT so that it is already pending when the program runs
        // again; the other way round, the rename could be finished first. The status expected for
        // SIGTERM, number 15, is 143.
        EXPECT_EQ(waitForExit(session), 128 + signal);
        EXPECT_EQ(newFilesIn(directory.path), std::vector<std::string>{});
        EXPECT_EQ(fileBytes(settings), "old\r\nsettings\r\n");
        EXPECT_TRUE(modeAsFound(session));
    }
}

} // namespace
