// vorn on more than one song: an archive read into memory, a folder walked, a play list file,
// several arguments, all as one play list; what cannot be played in them skipped with one
// line, or refused with its message when it is all there is. The samples played (through the
// tests' ALSA file device) or written (--output) are compared with each song's own render.

#include "tests/support/alsa_home.h"
#include "tests/support/browser_session.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/short_songs.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::screenContains;

struct Collection : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path pcm;
    std::vector<std::string> renders; // of the songs written, by number

    void SetUp() override {
        pcm = scratch.path / "played.raw";
        testing_support::routeSoundToFile(scratch.path, pcm);
    }

    // Song number's module at path (inside the scratch folder), made of its own tune.
    void writeSong(const fs::path& path, int number) {
        const std::string bytes = tools::moduleBytes(testing_support::shortTune(number));
        fs::create_directories((scratch.path / path).parent_path());
        testing_support::writeBytes(scratch.path / path, bytes);
        if (renders.size() <= static_cast<std::size_t>(number))
            renders.resize(static_cast<std::size_t>(number) + 1);
        renders[static_cast<std::size_t>(number)] = testing_support::renderOf(bytes);
    }

    // bsdtar run in the folder from, the archive written to the scratch folder.
    void pack(const std::string& options, const std::string& archive, const std::string& from,
              const std::string& members) const {
        const std::string command = "cd '" + (scratch.path / from).string() + "' && bsdtar " +
                                    options + " -cf '" + (scratch.path / archive).string() + "' " +
                                    members;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    int runVorn(const std::string& arguments, const std::string& errors = "/dev/null") const {
        return testing_support::runVornIn(scratch.path, arguments, errors);
    }

    std::string errorsOf(const std::string& arguments, int& status) const {
        status = runVorn(arguments, (scratch.path / "errors.txt").string());
        return testing_support::fileBytes(scratch.path / "errors.txt");
    }

    // The songs, by number, that a run played from its start one after another, and whether
    // only silence follows them.
    std::vector<std::size_t> playedSongs(const std::string& samples, bool& onlyThose) const {
        std::size_t end = 0;
        std::vector<std::size_t> order = testing_support::songsIn(samples, renders, end);
        onlyThose = testing_support::onlySilenceFrom(samples, end) && end > 0;
        return order;
    }

    std::vector<std::size_t> writtenSongs(const std::string& arguments, bool& onlyThose) const {
        fs::remove(scratch.path / "out.wav");
        EXPECT_EQ(runVorn("--output out.wav " + arguments), 0) << arguments;
        const auto wave =
            testing_support::readWave(testing_support::fileBytes(scratch.path / "out.wav"));
        if (!wave) return {};
        return playedSongs(wave->samples, onlyThose);
    }

    testing_support::PtyProgram vorn(std::vector<std::string> arguments) const {
        testing_support::PtyProgram program{
            VORN_PATH, std::move(arguments), {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }
};

using Order = std::vector<std::size_t>;

// Three modules in a zip, one in a subfolder of it: played on in name order, the samples the
// three renders end to end, and --output writes the same into one file.
TEST_F(Collection, AZipOfThreePlaysOnAsTheirThreeRendersAndWritesThemIntoOneFile) {
    writeSong("src/b.mod", 1);
    writeSong("src/a.mod", 0);
    writeSong("src/inner/c.mod", 2);
    pack("--format zip", "pack.zip", "src", "b.mod inner a.mod");
    fs::remove_all(scratch.path / "src");
    ASSERT_EQ(runVorn("pack.zip"), 0);
    bool onlyThose = false;
    EXPECT_EQ(playedSongs(testing_support::fileBytes(pcm), onlyThose), (Order{0, 1, 2}));
    EXPECT_TRUE(onlyThose);
    EXPECT_EQ(writtenSongs("pack.zip", onlyThose), (Order{0, 1, 2}));
    EXPECT_TRUE(onlyThose);
}

// The other kinds of archive, each holding one module, and one module compressed alone.
TEST_F(Collection, SevenZipTarXzAndAGzippedModuleEachPlayTheirModule) {
    writeSong("src/tune.mod", 0);
    pack("--format 7zip", "one.7z", "src", "tune.mod");
    pack("-J --format ustar", "one.tar.xz", "src", "tune.mod");
    ASSERT_EQ(std::system(("gzip -c '" + (scratch.path / "src/tune.mod").string() + "' > '" +
                           (scratch.path / "tune.mod.gz").string() + "'")
                              .c_str()),
              0);
    for (const std::string archive : {"one.7z", "one.tar.xz", "tune.mod.gz"}) {
        SCOPED_TRACE(archive);
        bool onlyThose = false;
        EXPECT_EQ(writtenSongs(archive, onlyThose), (Order{0}));
        EXPECT_TRUE(onlyThose);
    }
    // Named on the screen by the archive and the path inside it.
    testing_support::routeSoundToMissingCard(scratch.path);
    testing_support::PtySession session(vorn({"one.7z"}));
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "now playing one.7z/tune.mod") &&
               screenContains(s, "File:     one.7z/tune.mod");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

struct BadArchives : Collection {
    void SetUp() override {
        Collection::SetUp();
        writeSong("src/song.mod", 0);
        writeSong("good.mod", 1);
        pack("--format zip", "one.zip", "src", "song.mod");
        // Damaged inside the compressed data, where the zip's own headers still read.
        std::string broken = testing_support::fileBytes(scratch.path / "one.zip");
        for (std::size_t i = 100; i < 400; ++i)
            broken[i] = static_cast<char>(broken[i] ^ 0x5a);
        testing_support::writeBytes(scratch.path / "broken.zip", broken);
        pack("--format zip --options zip:encryption=traditional --passphrase secret", "locked.zip",
             "src", "song.mod");
        // 80 MB of silence packs into a few hundred kilobytes.
        testing_support::writeBytes(scratch.path / "src/bomb.mod", std::string(80 << 20, '\0'));
        pack("--format zip", "bomb.zip", "src", "bomb.mod");
        fs::remove(scratch.path / "src/bomb.mod");
        testing_support::writeBytes(scratch.path / "src/notes.txt", "no module here");
        pack("--format zip", "empty.zip", "src", "notes.txt");
    }
};

// Alone, each is refused with its message and status 1; nothing is left behind on disk.
TEST_F(BadArchives, EachIsRefusedWithItsMessageWhenPlayedAlone) {
    struct Case {
        std::string archive;
        std::string message;
    };
    for (const Case& c : {Case{"broken.zip", "vorn: cannot unpack " +
                                                 (scratch.path / "broken.zip/song.mod").string()},
                          Case{"locked.zip", "locked.zip/song.mod is encrypted"},
                          Case{"bomb.zip", "bomb.zip/bomb.mod unpacks to more than any module"},
                          Case{"empty.zip", "empty.zip holds no module file"}}) {
        SCOPED_TRACE(c.archive);
        int status = 0;
        const std::string errors = errorsOf((scratch.path / c.archive).string(), status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
    // A zip whose headers say the bomb is small: the bytes are counted as they are unpacked.
    std::string lying = testing_support::fileBytes(scratch.path / "bomb.zip");
    for (std::size_t at = lying.find("PK\x01\x02"); at != std::string::npos;
         at = lying.find("PK\x01\x02", at + 4))
        lying.replace(at + 24, 4, std::string("\x00\x10\x00\x00", 4));
    lying.replace(22, 4, std::string("\x00\x10\x00\x00", 4));
    testing_support::writeBytes(scratch.path / "lying.zip", lying);
    int status = 0;
    const std::string errors = errorsOf("lying.zip", status);
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(errors.find("lying.zip/bomb.mod"), std::string::npos) << errors;
    EXPECT_EQ(fs::exists(scratch.path / "bomb.mod"), false);
}

// In a play list they are passed over, each with its line, and the good songs play.
TEST_F(BadArchives, InAPlayListEachIsSkippedWithItsLine) {
    bool onlyThose = false;
    EXPECT_EQ(
        writtenSongs("broken.zip locked.zip good.mod bomb.zip empty.zip src/song.mod", onlyThose),
        (Order{1, 0}));
    EXPECT_TRUE(onlyThose);
    testing_support::routeSoundToMissingCard(scratch.path);
    struct Case {
        std::string first;
        std::string line;
    };
    for (const Case& c : {Case{"broken.zip", "Skipped broken.zip/song.mod: broken archive ("},
                          Case{"locked.zip", "Skipped locked.zip/song.mod: encrypted"},
                          Case{"bomb.zip", "Skipped bomb.zip/bomb.mod: unpacks to more than 64 MB"},
                          Case{"empty.zip", "Skipped empty.zip: no module files inside"}}) {
        SCOPED_TRACE(c.first);
        testing_support::PtySession session(vorn({c.first, "good.mod"}));
        EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "now playing good.mod") &&
                   testing_support::rowText(s, 14).starts_with(c.line);
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "q");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
    }
}

// Depth first in name order (byte order: capitals first), archives where their names stand,
// files of other kinds and play lists inside the folder left out, a linked loop ended.
TEST_F(Collection, AFolderPlaysEveryModuleUnderItInNameOrderDepthFirst) {
    writeSong("tree/b.mod", 4);
    writeSong("tree/a/z.mod", 3);
    writeSong("src/x.mod", 2);
    writeSong("src/inner/y.mod", 1);
    writeSong("tree/A.mod", 0);
    writeSong("tree/c/d/e.xm.mod", 5);
    pack("--format zip", "tree/a/c.zip", "src", "x.mod inner");
    testing_support::writeBytes(scratch.path / "tree/notes.txt", "not a module");
    testing_support::writeBytes(scratch.path / "tree/again.m3u", "b.mod\n");
    // A link back up the tree is not walked into again.
    fs::create_directory_symlink("..", scratch.path / "tree/a/up");
    bool onlyThose = false;
    EXPECT_EQ(writtenSongs("tree", onlyThose), (Order{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(onlyThose);
    EXPECT_EQ(writtenSongs("tree/", onlyThose), (Order{0, 1, 2, 3, 4, 5}));
}

// Shuffle takes in the songs the walk finds while the first one plays: each once.
TEST_F(Collection, ShuffleOverAFolderPlaysEverySongOnce) {
    for (int i = 0; i < 8; ++i)
        writeSong("tree/f" + std::to_string(i % 3) + "/s" + std::to_string(i) + ".mod", i);
    fs::create_directories(scratch.path / ".local/state/vorn");
    testing_support::writeBytes(scratch.path / ".local/state/vorn/state", "song_end=shuffle\n");
    ASSERT_EQ(runVorn("tree"), 0);
    bool onlyThose = false;
    const Order order = playedSongs(testing_support::fileBytes(pcm), onlyThose);
    EXPECT_TRUE(onlyThose);
    EXPECT_EQ(std::set<std::size_t>(order.begin(), order.end()).size(), 8u);
    EXPECT_EQ(order.size(), 8u);
}

// Several arguments play in the order given: a file, a folder, an archive.
TEST_F(Collection, SeveralArgumentsPlayInTheOrderGiven) {
    writeSong("a.mod", 2);
    writeSong("dir/one.mod", 0);
    writeSong("dir/two.mod", 1);
    writeSong("src/b.mod", 3);
    pack("--format zip", "b.zip", "src", "b.mod");
    bool onlyThose = false;
    EXPECT_EQ(writtenSongs("a.mod dir b.zip", onlyThose), (Order{2, 0, 1, 3}));
    EXPECT_TRUE(onlyThose);
    ASSERT_EQ(runVorn("a.mod dir b.zip"), 0);
    EXPECT_EQ(playedSongs(testing_support::fileBytes(pcm), onlyThose), (Order{2, 0, 1, 3}));
    EXPECT_TRUE(onlyThose);
}

// An m3u: #EXTM3U and #EXTINF lines and comments, a path relative to the list's folder, an
// absolute one, a file:// address; a missing entry is passed over with its line.
TEST_F(Collection, AnM3uPlaysItsEntriesAndSkipsTheMissingOnes) {
    writeSong("lists/sub/one.mod", 0);
    writeSong("elsewhere/two.mod", 1);
    writeSong("lists/three.mod", 2);
    writeSong("elsewhere/song four.mod", 3);
    testing_support::writeBytes(
        scratch.path / "lists/favourites.m3u",
        "#EXTM3U\r\n#EXTINF:12,Someone - One\r\nsub/one.mod\r\n# two is elsewhere\r\n" +
            (scratch.path / "elsewhere/two.mod").string() + "\r\n\r\ngone.mod\r\n#three.mod\r\n" +
            "three.mod\r\nfile://" + (scratch.path / "elsewhere/song%20four.mod").string() +
            "\r\n");
    bool onlyThose = false;
    EXPECT_EQ(writtenSongs("lists/favourites.m3u", onlyThose), (Order{0, 1, 2, 3}));
    EXPECT_TRUE(onlyThose);

    testing_support::writeBytes(scratch.path / "lists/gone.m3u8", "gone.mod\nthree.mod\n");
    testing_support::routeSoundToMissingCard(scratch.path);
    testing_support::PtySession session(vorn({"lists/gone.m3u8"}));
    EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return screenContains(s, "now playing three.mod") &&
               testing_support::rowText(s, 14).starts_with(
                   "Skipped gone.mod: No such file or directory");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// A pls: its File lines in their numbers' order, the other keys ignored.
TEST_F(Collection, APlsPlaysItsFileEntriesInTheirNumbersOrder) {
    writeSong("pls/one.mod", 0);
    writeSong("pls/two.mod", 1);
    testing_support::writeBytes(
        scratch.path / "pls/list.pls",
        "[playlist]\nFile2=two.mod\nTitle2=Two\nFile1=" + (scratch.path / "pls/one.mod").string() +
            "\nLength1=-1\nNumberOfEntries=2\nVersion=2\n");
    bool onlyThose = false;
    EXPECT_EQ(writtenSongs("pls/list.pls", onlyThose), (Order{0, 1}));
    EXPECT_TRUE(onlyThose);
}

// N goes to the next song of the list, P back; the title line names each by its own name.
TEST_F(Collection, NextAndPreviousNameEachSongByItsOwnName) {
    writeSong("mods/First Song.mod", 0);
    writeSong("src/second-song.mod", 1);
    fs::create_directories(scratch.path / "mods");
    pack("--format zip", "mods/pack.zip", "src", "second-song.mod");
    testing_support::routeSoundToMissingCard(scratch.path);
    testing_support::PtySession session(vorn({"mods"}));
    for (const std::string title :
         {"First Song.mod", "pack.zip/second-song.mod", "First Song.mod"}) {
        EXPECT_TRUE(
            testing_support::pumpUntil(session,
                                       [&](const auto& s) {
                                           return testing_support::rowText(s, 1).starts_with(
                                               " vorn - now playing " + title + " ");
                                       }))
            << title << "\n"
            << testing_support::dump(session.screen);
        testing_support::sendBytes(session, title.starts_with("pack") ? "p" : "n");
    }
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// Started by the loader (an answer pipe) on an archive, vorn answers the archive's 12 cells,
// whatever song of it played last.
TEST_F(Collection, StartedByTheLoaderOnAnArchiveVornAnswersTheArchivesName) {
    writeSong("src/a.mod", 0);
    writeSong("src/b.mod", 1);
    fs::create_directories(scratch.path / "mods");
    pack("--format zip", "mods/pack.zip", "src", "a.mod b.mod");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string command = "cd '" + scratch.path.string() + "' && HOME='" +
                                scratch.path.string() + "' VORN_ANSWER=" + std::to_string(ends[1]) +
                                " timeout 60 setsid '" + VORN_PATH +
                                "' mods/PACK .ZIP </dev/null >/dev/null 2>&1";
    const int status = WEXITSTATUS(std::system(command.c_str()));
    ::close(ends[1]);
    std::string answer(256, '\0');
    answer.resize(static_cast<std::size_t>(
        std::max<ssize_t>(::read(ends[0], answer.data(), answer.size()), 0)));
    ::close(ends[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answer, "PACK    .ZIP\n");
}

// A tree of 10,000 files and, after it, a play list that comes through a pipe no program has
// written yet: the walk cannot have ended, and the first song's samples reach the device.
TEST_F(Collection, TheFirstSongPlaysBeforeTheWalkOfALargeTreeEnds) {
    writeSong("song.mod", 0);
    for (int folder = 0; folder < 100; ++folder) {
        const fs::path path = scratch.path / "tree" / ("f" + std::to_string(1000 + folder));
        fs::create_directories(path);
        for (int file = 0; file < 100; ++file)
            fs::create_hard_link(scratch.path / "song.mod",
                                 path / ("s" + std::to_string(1000 + file) + ".mod"));
    }
    ASSERT_EQ(::mkfifo((scratch.path / "later.m3u").c_str(), 0600), 0);
    testing_support::PtySession session(vorn({"tree", "later.m3u"}));
    EXPECT_TRUE(testing_support::pumpUntil(
        session,
        [&](const auto&) {
            std::error_code missing;
            return fs::file_size(pcm, missing) > 0 && !missing;
        },
        20s))
        << testing_support::dump(session.screen);
    // Now the list comes, empty, once the walk has reached it (a slow build may still be in
    // the tree), and the walk can end.
    int writer = -1;
    for (const auto limit = std::chrono::steady_clock::now() + 20s;
         writer < 0 && std::chrono::steady_clock::now() < limit; std::this_thread::sleep_for(10ms))
        writer = ::open((scratch.path / "later.m3u").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(writer, 0);
    ::close(writer);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session, 10s), 0);
}

// A list through a pipe that no program writes holds the first song back, not the keys.
TEST_F(Collection, QLeavesTheWaitForAListThatDoesNotCome) {
    ASSERT_EQ(::mkfifo((scratch.path / "never.m3u").c_str(), 0600), 0);
    testing_support::routeSoundToMissingCard(scratch.path);
    for (const std::string key : {"q", "\x03"}) {
        testing_support::PtySession session(vorn({"never.m3u"}));
        testing_support::pumpFor(session, 300ms);
        EXPECT_FALSE(session.exited);
        testing_support::sendBytes(session, key);
        EXPECT_EQ(testing_support::waitForExit(session), 0);
        EXPECT_TRUE(testing_support::modeAsFound(session));
    }
}

// The threads of a process, other than its main one, that would take SIGTERM or SIGWINCH:
// their names.
std::vector<std::string> threadsTakingSignals(pid_t process) {
    std::vector<std::string> taking;
    std::error_code gone;
    for (const auto& task : fs::directory_iterator(
             fs::path("/proc") / std::to_string(process) / "task", gone)) {
        if (task.path().filename() == std::to_string(process)) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        std::string name;
        unsigned long long blocked = ~0ULL; // a thread that has ended takes nothing
        while (std::getline(status, line)) {
            if (line.starts_with("Name:")) name = line.substr(6);
            if (line.starts_with("SigBlk:")) blocked = std::stoull(line.substr(8), nullptr, 16);
        }
        const unsigned long long wanted = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGWINCH - 1));
        if ((blocked & wanted) != wanted) taking.push_back(name);
    }
    return taking;
}

// A signal's handler changes the terminal's restore plan, and runs only on the main thread:
// every other thread of vorn's blocks the signals, the walk's waiting on a list that does not
// come among them.
TEST_F(Collection, OnlyTheMainThreadTakesTheSignals) {
    writeSong("song.mod", 0);
    ASSERT_EQ(::mkfifo((scratch.path / "never.m3u").c_str(), 0600), 0);
    testing_support::PtySession session(vorn({"song.mod", "never.m3u"}));
    ASSERT_TRUE(testing_support::pumpUntil(
        session,
        [&](const auto&) {
            std::error_code missing;
            return fs::file_size(pcm, missing) > 0 && !missing;
        },
        20s))
        << testing_support::dump(session.screen);
    // A thread just started blocks them as its first step.
    std::vector<std::string> taking = threadsTakingSignals(session.child);
    for (const auto limit = std::chrono::steady_clock::now() + 5s;
         !taking.empty() && std::chrono::steady_clock::now() < limit;
         taking = threadsTakingSignals(session.child))
        testing_support::pumpFor(session, 50ms);
    EXPECT_EQ(taking, std::vector<std::string>{});
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session, 10s), 0);
}

} // namespace
