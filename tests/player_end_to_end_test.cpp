// The whole road: the loader on a folder of generated modules, the third entry picked with
// the arrow keys and Enter, vorn playing it through the real ALSA library (into a file, by
// the test's own ALSA configuration), and the loader's screen drawn again afterwards.

#include "tests/support/alsa_home.h"
#include "tests/support/browser_session.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool listed(const testing_support::VtermScreen& screen) {
    return testing_support::screenContains(screen, "Bytes free") &&
           testing_support::screenContains(screen, "Esc");
}

// The generated modules in scratch/mods, and the vornload.cfg that points at them and at the
// built vorn.
void makeDemoFolder(const testing_support::ScratchDirectory& scratch) {
    const fs::path mods = scratch.path / "mods";
    ASSERT_EQ(
        std::system(("'" + std::string(MAKE_MODULES_PATH) + "' '" + mods.string() + "' >/dev/null")
                        .c_str()),
        0);
    testing_support::writeLoaderSettings(scratch.path, mods.string() + "/",
                                         fs::path(VORN_PATH).parent_path().string() + "/");
}

// Past the title screen to the listing, then the highlight moved right twice; highlighted is
// the highlight's attribute.
void highlightThirdEntry(testing_support::PtySession& session, int& highlighted) {
    testing_support::pumpFor(session, 300ms);
    testing_support::sendBytes(session, " ");
    ASSERT_TRUE(testing_support::pumpUntil(session, listed))
        << testing_support::dump(session.screen);
    highlighted = testing_support::attributeOf(testing_support::cell(session.screen, 2, 1));
    ASSERT_NE(highlighted,
              testing_support::attributeOf(testing_support::cell(session.screen, 2, 37)));
    testing_support::sendBytes(session, "\x1b[C");
    testing_support::pumpFor(session, 100ms);
    testing_support::sendBytes(session, "\x1b[C");
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& screen) {
        return testing_support::attributeOf(testing_support::cell(screen, 2, 37)) == highlighted;
    })) << testing_support::dump(session.screen);
}

// The listing is back, with the highlight on its first entry again.
bool listedAfresh(const testing_support::VtermScreen& screen, int highlighted) {
    return listed(screen) && !testing_support::screenContains(screen, "now playing") &&
           testing_support::attributeOf(testing_support::cell(screen, 2, 1)) == highlighted &&
           testing_support::attributeOf(testing_support::cell(screen, 2, 37)) != highlighted;
}

TEST(PlayerEndToEnd, TheThirdEntryPlaysSampleForSampleAsRenderedAndTheLoaderDrawsAgain) {
    if (!testing_support::openmpt123Installed()) GTEST_SKIP() << "openmpt123 is not installed";
    testing_support::ScratchDirectory scratch;
    const fs::path mods = scratch.path / "mods";
    const fs::path pcm = scratch.path / "played.raw";
    makeDemoFolder(scratch);
    testing_support::routeSoundToFile(scratch.path, pcm);
    // The listing is sorted by host name: the third entry is the third name in byte order.
    std::vector<std::string> names;
    for (const tools::DemoTune& tune : tools::demoTunes())
        names.push_back(tune.fileName);
    std::sort(names.begin(), names.end());
    const auto render = testing_support::openmpt123Render(mods / names.at(2), scratch.path);
    ASSERT_TRUE(render);

    testing_support::PtySession session(
        testing_support::loaderIn(scratch.path, {"VORN_PLAYER", "HOME=" + scratch.path.string()}));
    int highlighted = 0;
    highlightThirdEntry(session, highlighted);
    if (HasFatalFailure()) return;
    testing_support::sendBytes(session, "\r");
    // The file device takes the song as fast as vorn renders it: the song's end brings the
    // loader back by itself.
    ASSERT_TRUE(testing_support::pumpUntil(
        session, [&](const auto& screen) { return listedAfresh(screen, highlighted); }, 30s))
        << testing_support::dump(session.screen);
    const std::string played = testing_support::fileBytes(pcm);
    ASSERT_GE(played.size(), render->samples.size()) << testing_support::dump(session.screen);
    EXPECT_TRUE(played.substr(0, render->samples.size()) == render->samples)
        << "the PCM differs from the render of " << names.at(2);
    EXPECT_EQ(played.find_first_not_of('\0', render->samples.size()), std::string::npos)
        << "more than silence after the song";

    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

TEST(PlayerEndToEnd, WithoutASoundDeviceTheSongPlaysSilentlyAndEscReturnsToTheLoader) {
    testing_support::ScratchDirectory scratch;
    makeDemoFolder(scratch);
    testing_support::routeSoundToMissingCard(scratch.path);
    testing_support::PtySession session(
        testing_support::loaderIn(scratch.path, {"VORN_PLAYER", "HOME=" + scratch.path.string()}));
    int highlighted = 0;
    highlightThirdEntry(session, highlighted);
    if (HasFatalFailure()) return;
    testing_support::sendBytes(session, "\r");
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& screen) {
        return testing_support::screenContains(screen, "No sound (") &&
               testing_support::screenContains(screen, "Playing");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& screen) {
        return listedAfresh(screen, highlighted);
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

} // namespace
