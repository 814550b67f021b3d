// The three programs inside the multiplexers people run them in: a detached tmux session (its
// own terminal type, and the screen type many configurations still give it) and a GNU screen
// session, whose detached window is 80 x 24. What the multiplexer shows in its pane (tmux's
// capture-pane with colours and cursor, screen's hardcopy) must be what libvterm shows for
// the same bytes, recorded from the same run, at every step.

#include "tests/support/alsa_home.h"
#include "tests/support/browser_session.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/multiplexer_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

struct Pane {
    std::string label;
    Multiplexer multiplexer;
    std::string terminalType;
    int rows;
    std::string colourTerm = ""; // COLORTERM as the program finds it
};

void PrintTo(const Pane& pane, std::ostream* out) {
    *out << pane.label;
}

const Pane panes[] = {
    {"tmux_tmux_256color", Multiplexer::tmux, "tmux-256color", 25},
    {"tmux_screen_256color", Multiplexer::tmux, "screen-256color", 25},
    {"tmux_80x24", Multiplexer::tmux, "tmux-256color", 24},
    {"screen", Multiplexer::screen, "", 24},
    {"tmux_truecolor", Multiplexer::tmux, "tmux-256color", 25, "truecolor"},
    {"screen_truecolor", Multiplexer::screen, "", 24, "truecolor"},
};

// Keys, and what the replay shows after them; the pane is compared with it once the program
// has written nothing for a while, unless it is never quiet there (a song playing).
struct Step {
    std::string keys;
    std::function<bool(const VtermScreen&)> shown;
    bool quiet = true;
};

// The pane as the multiplexer shows it against the replay of the same bytes: every row's
// characters, and with tmux every cell's colours and the cursor.
void expectPaneShowsTheReplay(const MultiplexerSession& session) {
    PaneShot shot;
    ASSERT_TRUE(capturePane(session, shot));
    const VtermScreen& replay = *session.replay;
    for (int row = 1; row <= session.rows; ++row) {
        std::string want = rowCodes(replay, row);
        if (session.multiplexer == Multiplexer::screen)
            for (char& c : want)
                c = hardcopyByteOf(static_cast<std::uint8_t>(c));
        EXPECT_EQ(shot.rows[static_cast<std::size_t>(row - 1)], want) << "row " << row;
    }
    if (!shot.screen) return;
    int wrong = 0;
    for (int row = 1; row <= session.rows; ++row)
        for (int column = 1; column <= session.columns; ++column)
            if (visibleAttributeOf(cell(*shot.screen, row, column)) !=
                    visibleAttributeOf(cell(replay, row, column)) &&
                ++wrong <= 5)
                ADD_FAILURE() << "colours of " << row << "," << column;
    EXPECT_EQ(shot.screen->cursorVisible, replay.cursorVisible);
    if (replay.cursorVisible) {
        EXPECT_EQ(cursorRow(*shot.screen), cursorRow(replay));
        EXPECT_EQ(cursorColumn(*shot.screen), cursorColumn(replay));
    }
    if (testing::Test::HasFailure())
        ADD_FAILURE() << "the pane:\n" << dump(*shot.screen) << "the replay:\n" << dump(replay);
}

class InMultiplexer : public testing::TestWithParam<Pane> {
  protected:
    ScratchDirectory scratch;

    void SetUp() override {
        const std::string missing = multiplexerMissing(GetParam().multiplexer);
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    void run(const std::string& path, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, const std::vector<Step>& steps) {
        const Pane& pane = GetParam();
        std::vector<std::string> settings = environment;
        if (!pane.colourTerm.empty()) settings.push_back("COLORTERM=" + pane.colourTerm);
        fs::create_directories(scratch.path / "pane");
        MultiplexerSession session(MultiplexedProgram{.multiplexer = pane.multiplexer,
                                                      .terminalType = pane.terminalType,
                                                      .path = path,
                                                      .arguments = arguments,
                                                      .environment = settings,
                                                      .workingDirectory = scratch.path.string(),
                                                      .rows = pane.rows,
                                                      .columns = 80},
                                   scratch.path / "pane");
        ASSERT_EQ(session.failure, "");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            if (!steps[i].keys.empty()) typeInto(session, steps[i].keys);
            const auto quiet = std::chrono::milliseconds(steps[i].quiet ? 150 : 0);
            ASSERT_TRUE(settle(session, steps[i].shown, quiet)) << dump(*session.replay);
            if (steps[i].quiet) expectPaneShowsTheReplay(session);
            if (HasFailure()) return;
        }
    }
};

bool lastRowHas(const VtermScreen& screen, std::string_view text) {
    return rowCodes(screen, screen.rows).find(text) != std::string::npos;
}

// The title, the browser, a long name and a page turn: the long name and the page line on the
// last row whatever the pane's height.
TEST_P(InMultiplexer, TheLoader) {
    std::vector<std::string> names{"A long name.mod", "B" + std::string(95, 'b') + ".mod"};
    for (const std::string& name : numberedModules(67))
        names.push_back(name);
    makeModules(scratch.path / "mods", names);
    writeLoaderSettings(scratch.path, (scratch.path / "mods").string() + "/", "/nonexistent/");
    run(VORNLOAD_PATH, {}, {"HOME=" + scratch.path.string()},
        {{"", [](const VtermScreen& s) { return screenContains(s, "<KEY>") && s.cursorVisible; }},
         {" ", [](const VtermScreen& s) { return lastRowHas(s, "A long name.mod"); }},
         {right,
          [](const VtermScreen& s) {
              return lastRowHas(s, "Bbbbbbbbbbbb") && onlyHighlightAt(s, 2, 19);
          }},
         {pageDown, [](const VtermScreen& s) { return lastRowHas(s, "Page 2 of 2   PgUp"); }}});
}

// Enter starts vorn in the same pane, Esc ends it, and the loader draws its browser again
// after the cursor report the multiplexer answers.
TEST_P(InMultiplexer, TheLoaderStartingThePlayer) {
    routeSoundToMissingCard(scratch.path);
    fs::create_directories(scratch.path / "mods");
    writeBytes(scratch.path / "mods" / "LONG.MOD",
               tools::moduleBytes(longTune(tuneNamed("DRIFT.MOD"))));
    writeLoaderSettings(scratch.path, (scratch.path / "mods").string() + "/",
                        fs::path(VORN_PATH).parent_path().string() + "/");
    const auto browser = [](const VtermScreen& s) {
        return showsHelpText(s) && onlyHighlightAt(s, 2, 1);
    };
    run(VORNLOAD_PATH, {}, {"HOME=" + scratch.path.string()},
        {{"", [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }},
         {" ", browser},
         {"\r", [](const VtermScreen& s) { return screenContains(s, "Playing"); }, false},
         {"\x1b", browser}});
}

// Both questions with the answer editor's cursor, and the insert mode's.
TEST_P(InMultiplexer, TheSettingsDialogue) {
    run(VORNCFG_PATH, {}, {"HOME=" + scratch.path.string()},
        {{"", [](const VtermScreen& s) { return screenContains(s, "Enter path for Mod files"); }},
         {"C:\\MODS\\\r",
          [](const VtermScreen& s) { return screenContains(s, "Enter path where Vornblaster"); }},
         {std::string("C:\\VORN") + "\x1b[2~", // Insert
          [](const VtermScreen& s) { return screenContains(s, "C:\\VORN"); }}});
}

// The now-playing screen without a sound device (its notice on two rows), paused so that it
// stands still: on 24 rows both key lines too.
TEST_P(InMultiplexer, ThePlayer) {
    routeSoundToMissingCard(scratch.path);
    const fs::path module = scratch.path / "LONG.MOD";
    writeBytes(module, tools::moduleBytes(longTune(tuneNamed("DRIFT.MOD"))));
    run(VORN_PATH, {module.string()}, {"HOME=" + scratch.path.string()},
        {{"", [](const VtermScreen& s) { return screenContains(s, "Playing"); }, false},
         {" ", [](const VtermScreen& s) {
              return screenContains(s, "Paused") && lastRowHas(s, " Space Pause") &&
                     screenContains(s, "No sound (");
          }}});
}

std::string paneName(const testing::TestParamInfo<Pane>& pane) {
    return pane.param.label;
}

INSTANTIATE_TEST_SUITE_P(Panes, InMultiplexer, testing::ValuesIn(panes), paneName);

} // namespace
