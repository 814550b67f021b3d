// The whole road with a real player: the loader on a folder of generated modules, the third
// entry picked with the arrow keys and Enter, vorn running xmp to render it to a WAV
// file, and the loader's screen drawn again afterwards.

#include "player/module_file.h"
#include "tests/support/browser_session.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct Wave {
    double seconds = 0;
    int peak = 0; // largest 16-bit sample, in absolute value
};

// The length and loudness of a 16-bit PCM WAV file; nothing when it is not one.
std::optional<Wave> readWave(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return std::nullopt;
    std::uint32_t rate = 0;
    std::uint32_t blockAlign = 0;
    std::uint32_t bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = little(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            rate = little(bytes, body + 4, 4);
            blockAlign = little(bytes, body + 12, 2);
            bits = little(bytes, body + 14, 2);
        } else if (id == "data" && rate != 0 && bits == 16) {
            const std::size_t length = std::min(size, bytes.size() - body);
            Wave wave{static_cast<double>(length / blockAlign) / rate, 0};
            for (std::size_t i = 0; i + 1 < length; i += 2)
                wave.peak = std::max(
                    wave.peak, std::abs(static_cast<std::int16_t>(little(bytes, body + i, 2))));
            return wave;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');)
        if (::access((directory + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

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

TEST(PlayerEndToEnd, TheThirdEntryIsRenderedByXmpAndTheLoaderDrawsItsScreenAgain) {
    if (!onPath("xmp")) GTEST_SKIP() << "xmp is not installed";
    testing_support::ScratchDirectory scratch;
    const fs::path mods = scratch.path / "mods";
    const fs::path wav = scratch.path / "out.wav";
    makeDemoFolder(scratch);
    // The listing is sorted by host name: the third entry is the third name in byte order.
    std::vector<std::string> names;
    for (const tools::DemoTune& tune : tools::demoTunes())
        names.push_back(tune.fileName);
    std::sort(names.begin(), names.end());
    const player::ModuleFile third = player::readModule(readFile(mods / names.at(2)));
    ASSERT_EQ(third.check, player::ModuleCheck::recognised);

    testing_support::PtyProgram program{VORNLOAD_PATH, {}, {}, scratch.path.string(), 25, 80};
    program.environment = {"VORN_PLAYER=xmp -q -o " + wav.string()};
    testing_support::PtySession session(program);
    testing_support::pumpFor(session, 300ms);
    testing_support::sendBytes(session, " "); // past the title screen
    ASSERT_TRUE(testing_support::pumpUntil(session, listed))
        << testing_support::dump(session.screen);
    const int highlighted =
        testing_support::attributeOf(testing_support::cell(session.screen, 2, 1));
    const int plain = testing_support::attributeOf(testing_support::cell(session.screen, 2, 37));
    ASSERT_NE(highlighted, plain);

    testing_support::sendBytes(session, "\x1b[C");
    testing_support::pumpFor(session, 100ms);
    testing_support::sendBytes(session, "\x1b[C");
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& screen) {
        return testing_support::attributeOf(testing_support::cell(screen, 2, 37)) == highlighted;
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\r");

    const std::string playing = "vorn: playing \"" + third.title + "\"";
    ASSERT_TRUE(testing_support::pumpUntil(
        session,
        [&](const auto& screen) { return testing_support::screenContains(screen, playing); }, 20s))
        << testing_support::dump(session.screen);
    ASSERT_TRUE(testing_support::pumpUntil(
        session,
        [&](const auto& screen) {
            return !testing_support::screenContains(screen, playing) && listed(screen) &&
                   testing_support::attributeOf(testing_support::cell(screen, 2, 1)) == highlighted;
        },
        30s))
        << testing_support::dump(session.screen);
    EXPECT_EQ(testing_support::attributeOf(testing_support::cell(session.screen, 2, 37)), plain);

    const std::optional<Wave> wave = readWave(readFile(wav));
    ASSERT_TRUE(wave) << "no WAV written at " << wav;
    EXPECT_NEAR(wave->seconds, third.playSeconds, 0.1);
    EXPECT_GT(wave->peak, 1000) << "silent";

    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

TEST(PlayerEndToEnd, WithoutAnyPlayerTheMessageNamesThePackagesAndAKeyReturnsToTheLoader) {
    testing_support::ScratchDirectory scratch;
    makeDemoFolder(scratch);
    fs::create_directories(scratch.path / "bin");
    testing_support::PtyProgram program{VORNLOAD_PATH, {}, {}, scratch.path.string(), 25, 80};
    program.environment = {"VORN_PLAYER", "PATH=" + (scratch.path / "bin").string()};
    testing_support::PtySession session(program);
    testing_support::pumpFor(session, 300ms);
    testing_support::sendBytes(session, " ");
    ASSERT_TRUE(testing_support::pumpUntil(session, listed))
        << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\r");
    auto prompt = [](const auto& screen) {
        return testing_support::screenContains(screen, "Press any key to return");
    };
    ASSERT_TRUE(testing_support::pumpUntil(session, prompt))
        << testing_support::dump(session.screen);
    EXPECT_TRUE(testing_support::screenContains(session.screen, "openmpt123, xmp or mikmod"));
    testing_support::pumpFor(session, 200ms);
    EXPECT_TRUE(prompt(session.screen)) << "the message did not wait for the key";
    testing_support::sendBytes(session, "x");
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& screen) {
        return listed(screen) && !prompt(screen);
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

} // namespace
