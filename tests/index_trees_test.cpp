// vorn --index over a tree with a subfolder, an archive, a file that is no module and a play
// list: every fact as the decoder tells it, a line for each tenth without a terminal and a
// bar on one, the summary's counts, and a rerun that reads only what changed; with
// --loudness every song's loudness measured as the levelling measures it.

#include "player/engine/loudness.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/index_files.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tests/support/wave_loudness.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

struct IndexedTree : ::testing::Test {
    ScratchDirectory scratch;
    fs::path indexPath = scratch.path / ".cache" / "vorn" / "index.sqlite"; // HOME's default
    std::map<std::string, std::string> modules; // path in the scratch folder: bytes

    void SetUp() override {
        const auto& tunes = tools::demoTunes();
        for (const auto& [path, tune] : std::vector<std::pair<std::string, std::size_t>>{
                 {"tree/DRIFT.MOD", 1}, {"tree/sub/night run.mod", 2}, {"packed/inner/one.mod", 3},
                 {"packed/inner/two.mod", 4}, {"outside/listed.mod", 5}}) {
            modules[path] = tools::moduleBytes(tunes[tune]);
            fs::create_directories((scratch.path / path).parent_path());
            writeBytes(scratch.path / path, modules[path]);
        }
        writeBytes(scratch.path / "tree" / "broken.mod", "not a module at all");
        const std::string pack = "cd '" + (scratch.path / "packed").string() +
                                 "' && bsdtar -a -cf '" + (scratch.path / "tree" / "pack.zip").string() +
                                 "' inner";
        ASSERT_EQ(std::system(pack.c_str()), 0);
        writeBytes(scratch.path / "list.m3u", "#EXTM3U\noutside/listed.mod\n");
    }

    // vorn --index without a terminal, in the scratch folder as HOME; its standard output.
    std::string index(const std::string& arguments, int& status) const {
        const std::string command = "cd '" + scratch.path.string() + "' && HOME=\"$PWD\" " +
                                    "timeout 60 '" + VORN_PATH + "' --index " + arguments +
                                    " </dev/null >out.txt 2>&1";
        const int result = std::system(command.c_str());
        status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        return fileBytes(scratch.path / "out.txt");
    }

    std::optional<song_index::Entry> entryOf(const std::string& path) const {
        return indexedEntry(indexPath, scratch.path / path);
    }
};

TEST_F(IndexedTree, EveryModuleOfTheTreeItsArchiveAndItsListIsIndexedAsTheDecoderTellsIt) {
    int status = -1;
    const std::vector<std::string> lines = linesOf(index("tree list.m3u", status));
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "6 files: 5 new, 0 changed, 0 unchanged, 1 broken, in " +
                                lines.back().substr(lines.back().rfind(' ', lines.back().size() - 4) + 1))
        << lines.back();
    // A line for a tenth, rising, the last one at 100 %.
    const std::regex tenth(R"(vorn --index: (\d+)0% \((\d) of 6 files read\))");
    int last = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, tenth)) << lines[i];
        EXPECT_GT(std::stoi(match[1]), last);
        last = std::stoi(match[1]);
    }
    EXPECT_EQ(last, 10);
    EXPECT_LE(lines.size(), 11u);

    // The archive's members under its path, with its stamp.
    struct stat zip {};
    ASSERT_EQ(::stat((scratch.path / "tree" / "pack.zip").c_str(), &zip), 0);
    const std::map<std::string, std::string> indexed{
        {"tree/DRIFT.MOD", "tree/DRIFT.MOD"},
        {"tree/sub/night run.mod", "tree/sub/night run.mod"},
        {"tree/pack.zip/inner/one.mod", "packed/inner/one.mod"},
        {"tree/pack.zip/inner/two.mod", "packed/inner/two.mod"},
        {"outside/listed.mod", "outside/listed.mod"}};
    for (const auto& [path, source] : indexed) {
        SCOPED_TRACE(path);
        const auto entry = entryOf(path);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->facts, decoderFacts(modules.at(source), ""));
        if (path.find(".zip/") != std::string::npos) {
            EXPECT_EQ(entry->stamp, song_index::stampOf(zip));
        }
    }
    EXPECT_FALSE(entryOf("tree/broken.mod"));
}

// An entry marked by hand shows whether the rerun read its file again.
TEST_F(IndexedTree, ARerunReadsOnlyWhatChangedAndVerboseNamesWhatCouldNotBeRead) {
    int status = -1;
    index("tree", status);
    ASSERT_EQ(status, 0);
    {
        song_index::IndexFile marking = openTestIndex(indexPath, song_index::Access::readWrite);
        ASSERT_TRUE(runSql(marking, "UPDATE songs SET title = 'marked'"));
    }
    EXPECT_EQ(linesOf(index("tree", status)).back().substr(0, 54),
              "5 files: 0 new, 0 changed, 4 unchanged, 1 broken, in 0");
    EXPECT_EQ(entryOf("tree/DRIFT.MOD")->facts.title, "marked");

    const timespec later[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (scratch.path / "tree" / "pack.zip").c_str(), later, 0), 0);
    const std::vector<std::string> lines = linesOf(index("--verbose tree", status));
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().substr(0, 54), "5 files: 0 new, 2 changed, 2 unchanged, 1 broken, in 0");
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("Not read: tree/broken.mod: ")) << lines[lines.size() - 2];
    EXPECT_EQ(entryOf("tree/pack.zip/inner/one.mod")->facts.title, tools::demoTunes()[3].title)
        << "the archive changed: its members are read again";
    EXPECT_EQ(entryOf("tree/DRIFT.MOD")->facts.title, "marked");
}

// The summary's counts up to " in": its time left out.
std::string countsOf(const std::string& output) {
    const std::string last = linesOf(output).empty() ? "" : linesOf(output).back();
    return last.substr(0, last.rfind(", in "));
}

// An index filled without loudness, then with: the entries it holds are measured, and so is
// the one it did not hold; each figure is the loudness of the song rendered at 0 dB, and a
// levelled render takes it from the index. A rerun measures nothing again.
TEST_F(IndexedTree, LoudnessMeasuresEverySongOnceAndLevellingTakesTheFigure) {
    routeSoundToMissingCard(scratch.path);
    int status = -1;
    EXPECT_EQ(countsOf(index("tree", status)), "5 files: 4 new, 0 changed, 0 unchanged, 1 broken");
    EXPECT_FALSE(entryOf("tree/DRIFT.MOD")->facts.loudness) << "measured only with --loudness";
    EXPECT_EQ(countsOf(index("--loudness tree list.m3u", status)),
              "6 files: 1 new, 0 changed, 4 unchanged, 1 broken, 5 measured");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(countsOf(index("--loudness tree list.m3u", status)),
              "6 files: 0 new, 0 changed, 5 unchanged, 1 broken, 0 measured");

    const auto render = [&](const std::string& arguments) {
        fs::remove(scratch.path / "out.wav");
        EXPECT_EQ(runVornIn(scratch.path, arguments + " --output out.wav"), 0) << arguments;
        const auto wave = readWave(fileBytes(scratch.path / "out.wav"));
        return wave ? waveLoudness(*wave) : WaveLoudness{};
    };
    // The archive's member rendered from the file it was packed from.
    for (const auto& [path, source] : std::map<std::string, std::string>{
             {"tree/DRIFT.MOD", "tree/DRIFT.MOD"},
             {"tree/sub/night run.mod", "tree/sub/night run.mod"},
             {"tree/pack.zip/inner/one.mod", "packed/inner/one.mod"},
             {"outside/listed.mod", "outside/listed.mod"}}) {
        SCOPED_TRACE(path);
        const auto entry = entryOf(path);
        ASSERT_TRUE(entry && entry->facts.loudness && entry->facts.peak);
        const WaveLoudness plain = render("'" + source + "'");
        EXPECT_NEAR(*entry->facts.loudness, plain.lufs, 0.1);
        EXPECT_NEAR(*entry->facts.peak, plain.peakDb, 0.1);
    }
    // Marked 6 dB softer: a render levelled by the index's figures comes out 6 dB louder.
    ASSERT_TRUE(RawDatabase(indexPath).run("UPDATE songs SET loudness = loudness - 6, peak = peak - 6"));
    const WaveLoudness levelled = render("--level tree/DRIFT.MOD");
    const double gain = player::levelGainMillibel({*entryOf("tree/DRIFT.MOD")->facts.loudness,
                                                   *entryOf("tree/DRIFT.MOD")->facts.peak}) / 100.0;
    EXPECT_NEAR(levelled.lufs, render("tree/DRIFT.MOD").lufs + gain, 0.1);
}

TEST_F(IndexedTree, OnATerminalOneRowShowsTheBarAndTheSummaryFollows) {
    for (int i = 0; i < 300; ++i)
        writeBytes(scratch.path / "tree" / ("many" + std::to_string(i) + ".mod"),
                   modules.at("tree/DRIFT.MOD"));
    PtyProgram program{VORN_PATH, {"--index", "tree"}, {"HOME=" + scratch.path.string()},
                       scratch.path.string()};
    PtySession session(program);
    EXPECT_EQ(waitForExit(session), 0);
    pumpFor(session, std::chrono::milliseconds(50));
    const std::string bar = rowText(session.screen, 1);
    EXPECT_TRUE(bar.starts_with("[" + std::string(30, '#') + "]  305/305 files  ")) << dump(session.screen);
    EXPECT_NE(bar.find(" files/s  0:00 left"), std::string::npos) << bar;
    EXPECT_TRUE(rowText(session.screen, 2).starts_with("305 files: 304 new, 0 changed, 0 unchanged, 1 broken"))
        << dump(session.screen);
    EXPECT_TRUE(rowText(session.screen, 3).find_first_not_of(' ') == std::string::npos);
}

TEST_F(IndexedTree, NothingNamedOrAnIndexThatCannotBeUsedIsSaid) {
    int status = -1;
    EXPECT_EQ(index("", status), "vorn: --index needs a folder, archive or play list to index\n");
    EXPECT_EQ(status, 2);
    writeBytes(scratch.path / ".cache", "");
    EXPECT_EQ(index("tree", status),
              "vorn: the index " + indexPath.string() +
                  " cannot be used: its folder cannot be made: Not a directory.\n");
    EXPECT_EQ(status, 1);
}

} // namespace
