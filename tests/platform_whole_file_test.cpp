// The files the programs write whole (the settings file, vorn's state file, a WAV of --output),
// each through platform/file_system/whole_file.h: a name planted where the temporary goes is
// never written through, a full disk and a failed rename leave the file as it was, and a link
// at the file is followed only where the kernel's protected-symlink rule would follow it.

#include "platform/file_system/whole_file.h"
#include "player/files/player_state.h"
#include "player/files/wave_file.h"
#include "player/files/wave_target.h"
#include "settings/settings.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/failure_of.h"
#include "tests/support/files.h"
#include "tests/support/other_users.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmpfs_mount.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;
using testing_support::writeBytes;

const std::string oldContent = "the file as it was\n";

std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Each writer writes its file in folder: 0 when written, else what it reports.
int writeSettingsIn(const fs::path& folder) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const int failure = testing_support::failureOf([] { settings::writeSettings({"a", "b"}); });
    fs::current_path(previous);
    return failure;
}

int writeStateIn(const fs::path& folder) {
    return static_cast<int>(
        player::writePlayerState(folder / "state", {-300, player::SongEnd::repeat}));
}

// The WAV target's way of writing, as vorn --output renders into it: a second of sound.
int writeWaveIn(const fs::path& folder) {
    player::WaveTarget target;
    int error = 0;
    if (player::openWaveTarget(target, (folder / "out.wav").string(), error) !=
        player::TargetOpen::open)
        return error;
    player::WaveFile wave;
    player::startWaveFile(wave, target.fd, target.stream, target.headerAt, {});
    const std::vector<float> samples(2 * 48000, 0.25f);
    player::appendFrames(wave, samples.data(), 48000);
    if (player::sendPending(wave, std::chrono::seconds(1)) != player::SendResult::sent ||
        !player::finishWaveFile(wave))
        return wave.error;
    return player::placeWaveTarget(target, error) ? 0 : error;
}

struct Writer {
    const char* what;
    const char* fileName;
    int (*write)(const fs::path& folder);
    std::string_view newStart; // how the written file begins
    bool partFile;             // its temporary is "NAME.part", else "NAME.<pid>-<n>.new"
    int linkRefused;           // what it reports for a link it does not follow
};

const Writer writers[] = {
    {"the settings file", settings::settingsFileName, writeSettingsIn, "a\r\nb\r\n", false, 75},
    {"the state file", "state", writeStateIn, "volume_millibel=-300\n", false,
     static_cast<int>(player::StateWrite::linkRefused)},
    {"the WAV target", "out.wav", writeWaveIn, "RIFF", true, EACCES},
};

std::string firstTemporaryOf(const Writer& writer) {
    return writer.partFile
               ? std::string(writer.fileName) + ".part"
               : std::string(writer.fileName) + "." + std::to_string(::getpid()) + "-0.new";
}

bool startsWith(const std::string& bytes, std::string_view start) {
    return bytes.compare(0, start.size(), start) == 0;
}

struct WholeFile : ::testing::Test {
    testing_support::ScratchDirectory scratch;
};

// A hard link or a symbolic link to another file, at the name the temporary would take: the
// file is written all the same, and the other file keeps its bytes.
TEST_F(WholeFile, ANamePlantedWhereTheTemporaryGoesIsNeverWrittenThrough) {
    for (const Writer& writer : writers) {
        for (const bool hardLink : {true, false}) {
            SCOPED_TRACE(std::string(writer.what) +
                         (hardLink ? ", a hard link" : ", a symbolic link"));
            const fs::path folder = scratch.path / "folder";
            fs::create_directory(folder);
            writeBytes(folder / "victim", "the victim's bytes");
            writeBytes(folder / writer.fileName, oldContent);
            const fs::path planted = folder / firstTemporaryOf(writer);
            if (hardLink)
                fs::create_hard_link(folder / "victim", planted);
            else
                fs::create_symlink(folder / "victim", planted);

            EXPECT_EQ(writer.write(folder), 0);
            EXPECT_EQ(fileBytes(folder / "victim"), "the victim's bytes");
            EXPECT_TRUE(startsWith(fileBytes(folder / writer.fileName), writer.newStart));
            // A planted unique name is someone else's and stays; a part file left over is
            // replaced, and the new one is gone once placed.
            std::set<std::string> expected{"victim", writer.fileName};
            if (!writer.partFile) expected.insert(planted.filename().string());
            EXPECT_EQ(namesIn(folder), expected);
            fs::remove_all(folder);
        }
    }
}

TEST_F(WholeFile, AFullDiskLeavesTheFileAsItWas) {
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        const fs::path folder = scratch.path / "small";
        fs::create_directory(folder);
        testing_support::TmpfsMount small(folder.string(), 64 * 1024);
        if (!small.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
        writeBytes(folder / writer.fileName, oldContent);
        testing_support::fillFileSystem(folder.string());

        EXPECT_NE(writer.write(folder), 0);
        EXPECT_EQ(fileBytes(folder / writer.fileName), oldContent);
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"filler", writer.fileName}));
    }
}

// The rename refused: the file is a mount point (another file bound over it), which no
// rename may replace.
TEST_F(WholeFile, AFailedRenameLeavesTheFileAsItWas) {
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        const fs::path folder = scratch.path / "folder";
        fs::create_directory(folder);
        writeBytes(folder / writer.fileName, "under the mount\n");
        writeBytes(scratch.path / "bound", oldContent);
        const std::string target = (folder / writer.fileName).string();
        if (::mount((scratch.path / "bound").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) !=
            0)
            GTEST_SKIP() << "cannot bind-mount a file here";

        EXPECT_NE(writer.write(folder), 0);
        EXPECT_EQ(fileBytes(folder / writer.fileName), oldContent);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{writer.fileName}) << "no temporary left";
        ::umount2(target.c_str(), MNT_DETACH);
        EXPECT_EQ(fileBytes(folder / writer.fileName), "under the mount\n");
        fs::remove_all(folder);
    }
}

// Two users: A writes, and the link at A's file name was made by someone; it leads to a file
// of A's own, in a folder of A's own.
struct LinkAtTheFile : WholeFile {
    fs::path own = scratch.path / "own";       // A's folder, with A's file "victim"
    fs::path folder = scratch.path / "folder"; // where the link is

    void SetUp() override {
        if (!testing_support::canBecomeOtherUsers())
            GTEST_SKIP() << testing_support::otherUsersSkipReason;
        ::chmod(scratch.path.c_str(), 0755);
        fs::create_directory(own);
        ASSERT_EQ(::chown(own.c_str(), testing_support::userA, testing_support::userA), 0);
    }

    void makeVictim() const {
        writeBytes(own / "victim", oldContent);
        ::chmod((own / "victim").c_str(), 0640);
        ASSERT_EQ(::chown((own / "victim").c_str(), testing_support::userA, testing_support::userA),
                  0);
    }

    void makeFolder(mode_t mode, uid_t owner) const {
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
        ::chmod(folder.c_str(), mode);
    }

    void makeLink(const std::string& name, uid_t owner) const {
        fs::create_symlink(own / "victim", folder / name);
        ASSERT_EQ(::lchown((folder / name).c_str(), owner, owner), 0);
    }

    void TearDown() override { fs::remove_all(folder); }
};

struct LinkCase {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

using testing_support::userA;
using testing_support::userB;

const LinkCase linkCases[] = {
    {"another user's link in a sticky folder open to all", 01777, 0, userB, false},
    {"the user's own link in a sticky folder open to all", 01777, 0, userA, true},
    {"the folder owner's link in a sticky folder open to all", 01777, 0, 0, true},
    {"another user's link in a folder open to all, not sticky", 0777, 0, userB, true},
    {"the user's own link in the user's own folder", 0755, userA, userA, true},
};

TEST_F(LinkAtTheFile, IsFollowedOnlyWhereTheKernelsRuleWould) {
    for (const Writer& writer : writers) {
        for (const LinkCase& c : linkCases) {
            SCOPED_TRACE(std::string(writer.what) + ": " + c.what);
            makeVictim();
            makeFolder(c.folderMode, c.folderOwner);
            makeLink(writer.fileName, c.linkOwner);

            const fs::path where = folder;
            const int outcome =
                testing_support::statusAsUser(userA, [&] { return writer.write(where); });
            EXPECT_TRUE(fs::is_symlink(folder / writer.fileName)) << "the link stays a link";
            struct stat victim {};
            ASSERT_EQ(::stat((own / "victim").c_str(), &victim), 0);
            if (c.followed) {
                EXPECT_EQ(outcome, 0);
                EXPECT_TRUE(startsWith(fileBytes(own / "victim"), writer.newStart))
                    << "the file at the link's end is replaced where it stands";
                EXPECT_EQ(victim.st_mode & 07777, 0640u) << "with its permission bits";
                EXPECT_EQ(victim.st_uid, userA);
            } else {
                EXPECT_EQ(outcome, writer.linkRefused);
                EXPECT_EQ(fileBytes(own / "victim"), oldContent);
            }
            EXPECT_EQ(namesIn(own), std::set<std::string>{"victim"}) << "no temporary left";
            TearDown();
        }
    }
}

// Every link on the way is held to the rule, relative ones read from their own folder; a
// dangling link is itself the file replaced. (Root is held to it too: the rule asks who made
// the link, not who follows it.)
TEST_F(LinkAtTheFile, AChainOfLinksIsFollowedLinkByLink) {
    makeVictim();
    makeFolder(01777, 0);
    makeLink("theirs", userB);
    fs::create_symlink(folder / "theirs", own / "to-theirs");
    fs::create_symlink("victim", own / "relative");
    fs::create_symlink("relative", own / "to-relative");
    fs::create_symlink("missing", own / "dangling");
    fs::create_symlink("loop", own / "loop");
    const struct {
        const char* link;
        fs::path target;
        bool refused;
        int error;
    } cases[] = {
        {"to-theirs", folder / "theirs", true, EACCES},
        {"relative", own / "victim", false, 0},
        {"to-relative", own / "victim", false, 0},
        {"dangling", own / "dangling", false, 0},
        {"loop", {}, false, ELOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const platform::WriteTarget target = platform::writeTargetOf((own / c.link).string());
        EXPECT_EQ(target.linkRefused, c.refused);
        EXPECT_EQ(target.error, c.error);
        if (!c.target.empty()) {
            EXPECT_EQ(target.path, c.target.string());
        }
    }
}

// vorn says why, with the usage status, before it renders anything.
TEST_F(LinkAtTheFile, VornOutputThroughAPlantedLinkIsRefusedWithAMessage) {
    writeBytes(own / "song.mod", tools::moduleBytes(tools::demoTunes()[0]));
    for (const LinkCase& c : {linkCases[0], linkCases[4]}) {
        SCOPED_TRACE(c.what);
        makeVictim();
        makeFolder(c.folderMode, c.folderOwner);
        makeLink("out.wav", c.linkOwner);
        const std::string command = "cd '" + own.string() + "' && HOME='" + own.string() +
                                    "' VORN_PLAYER= timeout 60 setsid '" + VORN_PATH +
                                    "' --output '" + (folder / "out.wav").string() +
                                    "' song.mod </dev/null >/dev/null 2>errors.txt";
        const int status = testing_support::statusAsUser(userA, [&] {
            const int shell = std::system(command.c_str());
            return WIFEXITED(shell) ? WEXITSTATUS(shell) : 254;
        });
        const std::string errors = fileBytes(own / "errors.txt");
        if (c.followed) {
            EXPECT_EQ(status, 0) << errors;
            EXPECT_TRUE(startsWith(fileBytes(own / "victim"), "RIFF"));
        } else {
            EXPECT_EQ(status, 2);
            EXPECT_NE(errors.find("vorn does not write through it."), std::string::npos) << errors;
            EXPECT_EQ(fileBytes(own / "victim"), oldContent);
        }
        fs::remove(own / "errors.txt");
        TearDown();
    }
}

} // namespace
