// vorn's module check and play length, against the demo modules and damaged copies.

#include "player/module_file.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using player::ModuleCheck;

std::string demoModule(std::size_t index) {
    return tools::moduleBytes(tools::demoTunes().at(index));
}

// The demo modules use 3 of their 31 samples: without the empty headers 16 to 31 and the
// signature, a demo module is an old 15-sample module of the same song and samples.
std::string oldModule(std::size_t index) {
    const std::string bytes = demoModule(index);
    const auto& old = player::oldModuleLayout;
    return bytes.substr(0, old.songLengthOffset) +
           bytes.substr(player::moduleSongLengthOffset,
                        player::moduleSignatureOffset - player::moduleSongLengthOffset) +
           bytes.substr(player::modulePatternOffset);
}

// Sets the effect of one cell of pattern 0 of a 4-channel module.
void setEffect(std::string& bytes, int row, int channel, int effect, int parameter) {
    std::size_t at = player::modulePatternOffset + (row * 4 + channel) * player::moduleCellSize;
    bytes[at + 2] = static_cast<char>((bytes[at + 2] & 0xF0) | effect);
    bytes[at + 3] = static_cast<char>(parameter);
}

TEST(PlayerModuleFile, EveryDemoModuleIsRecognisedWithItsTitleSamplesAndLength) {
    std::set<std::string> titles;
    std::set<double> lengths;
    for (const tools::DemoTune& tune : tools::demoTunes()) {
        SCOPED_TRACE(tune.fileName);
        const std::string bytes = tools::moduleBytes(tune);
        const player::ModuleFile module = player::readModule(bytes);
        EXPECT_EQ(module.check, ModuleCheck::recognised) << player::describeCheck(module);
        EXPECT_EQ(module.channels, 4);
        EXPECT_EQ(module.sampleCount, 31u);
        EXPECT_EQ(module.signature, "M.K.");
        EXPECT_EQ(module.title, tune.title);
        EXPECT_EQ(module.sampleNames, (std::vector<std::string>{"lead", "bass", "noise drum"}));
        EXPECT_EQ(module.expectedSize, bytes.size());
        EXPECT_NEAR(module.playSeconds, tools::tuneSeconds(tune), 1e-9);
        EXPECT_GE(module.playSeconds, 2.0);
        EXPECT_LE(module.playSeconds, 10.0);
        titles.insert(module.title);
        lengths.insert(module.playSeconds);
    }
    EXPECT_EQ(titles.size(), tools::demoTunes().size());
    EXPECT_EQ(lengths.size(), tools::demoTunes().size());
}

TEST(PlayerModuleFile, SignaturesGiveTheirChannelCounts) {
    const struct {
        const char* signature;
        int channels;
    } cases[] = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4},     {"4CHN", 4},  {"6CHN", 6}, {"8CHN", 8},
                 {"FLT8", 8}, {"CD81", 8}, {"12CH", 12},    {"32CH", 32}, {"2CHN", 2}, {"M.K ", 0},
                 {"0CHN", 0}, {"33CH", 0}, {"\0\0\0\0", 0}, {"mk..", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        std::string bytes = demoModule(0);
        bytes.replace(player::moduleSignatureOffset, 4, std::string(c.signature, 4));
        // Room for the wider patterns, so that only the signature decides.
        bytes.append(32 * 64 * 4 * 4, '\0');
        const player::ModuleFile module = player::readModule(bytes);
        EXPECT_EQ(module.channels, c.channels);
        EXPECT_EQ(module.check,
                  c.channels ? ModuleCheck::recognised : ModuleCheck::unknownSignature);
    }

    // With names in the sample headers from the 16th on, the first 15 headers and the bytes
    // behind them can pass for an old module's song; the signature's letters stand where
    // the old layout has pattern cells, and that tells them apart.
    std::string named = demoModule(0);
    for (std::size_t i = 15; i < 20; ++i)
        named.replace(player::moduleTitleLength + i * player::moduleSampleHeaderSize, 6, "sample");
    named.replace(player::moduleSignatureOffset, 4, "XY9Z");
    named.append(128 * 1024, '\0');
    EXPECT_EQ(player::readModule(named).check, ModuleCheck::unknownSignature);
}

TEST(PlayerModuleFile, DamagedFilesAreRefusedButKeepWhatCouldBeRead) {
    const std::string good = demoModule(2);
    const std::string title = tools::demoTunes().at(2).title;

    player::ModuleFile cut = player::readModule(good.substr(0, good.size() / 2));
    EXPECT_EQ(cut.check, ModuleCheck::truncated);
    EXPECT_EQ(cut.sampleCount, 31u);
    EXPECT_EQ(cut.title, title);
    EXPECT_EQ(cut.sampleNames.size(), 3u);
    EXPECT_NE(player::describeCheck(cut).find("cut off"), std::string::npos);

    EXPECT_EQ(player::readModule(good.substr(0, good.size() - 1)).check, ModuleCheck::truncated);

    // Without its signature nothing shows the header to be a module's: its bytes are no title.
    player::ModuleFile header = player::readModule(good.substr(0, 1000));
    EXPECT_EQ(header.check, ModuleCheck::tooShort);
    EXPECT_EQ(header.sampleCount, 0u);
    EXPECT_TRUE(header.title.empty());
    EXPECT_TRUE(header.sampleNames.empty());

    EXPECT_EQ(player::readModule("").check, ModuleCheck::tooShort);
    EXPECT_TRUE(player::readModule("").title.empty());

    for (int songLength : {0, 129, 255}) {
        std::string bytes = good;
        bytes[player::moduleSongLengthOffset] = static_cast<char>(songLength);
        const player::ModuleFile module = player::readModule(bytes);
        EXPECT_EQ(module.check, ModuleCheck::badHeader) << songLength;
        EXPECT_EQ(module.title, title) << songLength;
    }
    std::string badOrder = good;
    badOrder[player::moduleOrderTableOffset] = static_cast<char>(200);
    EXPECT_EQ(player::readModule(badOrder).check, ModuleCheck::badHeader);

    // Control characters in the header never reach a message.
    std::string controls = good;
    controls.replace(0, 6, "\x1b[2Jab");
    EXPECT_EQ(player::readModule(controls).title, "?[2Jabrun");
}

TEST(PlayerModuleFile, OldModulesWithoutSignatureAreReadFromTheir15SampleHeaders) {
    for (std::size_t index = 0; index < tools::demoTunes().size(); ++index) {
        const tools::DemoTune& tune = tools::demoTunes()[index];
        SCOPED_TRACE(tune.fileName);
        std::string bytes = oldModule(index);
        // A name in the last of the 15 headers: read, and nothing read behind it.
        bytes.replace(player::moduleTitleLength + 14 * player::moduleSampleHeaderSize, 4, "last");
        const player::ModuleFile module = player::readModule(bytes);
        EXPECT_EQ(module.check, ModuleCheck::recognised) << player::describeCheck(module);
        EXPECT_EQ(module.sampleCount, 15u);
        EXPECT_EQ(module.channels, 4);
        EXPECT_EQ(module.signature, "");
        EXPECT_EQ(module.title, tune.title);
        EXPECT_EQ(module.sampleNames,
                  (std::vector<std::string>{"lead", "bass", "noise drum", "last"}));
        EXPECT_EQ(module.expectedSize, bytes.size());
        // The tempo command of a tune counts for nothing in the old layout.
        EXPECT_NEAR(module.playSeconds, tools::tuneSeconds(tune) * tune.tempo / 125.0, 1e-9);
    }
}

TEST(PlayerModuleFile, AnOldModuleHeaderMustLookRightThroughout) {
    const std::string good = oldModule(0);
    const int patterns = player::readModule(good).patternCount;
    ASSERT_GT(patterns, 0);
    const std::size_t firstSample = player::moduleTitleLength;
    const std::size_t fields = firstSample + player::moduleSampleNameLength; // of sample 1
    const std::size_t songLength = player::oldModuleLayout.songLengthOffset;
    const std::size_t orders = player::oldModuleLayout.orderTableOffset;
    const ModuleCheck refused = ModuleCheck::unknownSignature;
    const struct {
        const char* change;
        std::size_t at;
        std::string bytes;
        ModuleCheck check;
    } cases[] = {
        {"a line end in the title", 5, "\n", refused},
        {"a byte above 126 in a sample name", firstSample + 2 * 30 + 3, "\xe9", refused},
        {"a sample of more than 64 KiB", fields, "\x80\x01", refused},
        {"a sample of 64 KiB, not in the file", fields, std::string("\x80\x00", 2),
         ModuleCheck::truncated},
        {"finetune 16", fields + 2, "\x10", refused},
        {"finetune 15", fields + 2, "\x0f", ModuleCheck::recognised},
        {"volume 65", fields + 3, "\x41", refused},
        {"song length 0", songLength, std::string(1, '\0'), refused},
        {"song length 129", songLength, "\x81", refused},
        {"pattern 128 within the song", orders, "\x80", refused},
        {"pattern 200 behind the song", orders + 127, "\xc8", ModuleCheck::recognised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        std::string bytes = good;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        const player::ModuleFile module = player::readModule(bytes);
        EXPECT_EQ(module.check, c.check);
        EXPECT_EQ(module.sampleCount, c.check == refused ? 0u : 15u);
        EXPECT_EQ(module.title.empty(), c.check == refused);
    }

    // Its patterns must all be there; then missing sample data is damage, read as such.
    const std::size_t patternEnd = player::oldModuleLayout.patternOffset + patterns * 1024;
    EXPECT_EQ(player::readModule(good.substr(0, patternEnd - 1)).sampleCount, 0u);
    const player::ModuleFile cut = player::readModule(good.substr(0, patternEnd));
    EXPECT_EQ(cut.check, ModuleCheck::truncated);
    EXPECT_EQ(cut.sampleCount, 15u);
    EXPECT_EQ(cut.title, tools::demoTunes().at(0).title);

    // Text of one long line holds letters where finetunes are; shorter lines put line ends
    // into the names.
    std::string sentence;
    while (sentence.size() < 4000)
        sentence += "The quick brown fox jumps over the lazy dog, then rests. ";
    std::string lines = sentence;
    for (std::size_t at = 60; at < lines.size(); at += 61)
        lines[at] = '\n';
    for (const std::string& text : {sentence, lines}) {
        const player::ModuleFile module = player::readModule(text);
        EXPECT_EQ(module.check, ModuleCheck::unknownSignature);
        EXPECT_EQ(module.sampleCount, 0u);
    }
}

TEST(PlayerModuleFile, RandomBytesNeverCrashAndAreNotAccepted) {
    std::mt19937 random(7);
    // Every third file has a signature, every third is of printable characters only (text
    // that could pass for an old module's names).
    for (int round = 0; round < 300; ++round) {
        std::string bytes(random() % 5000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(round % 3 == 1 ? ' ' + random() % 95 : random());
        if (round % 3 == 0 && bytes.size() > 1084) bytes.replace(1080, 4, "M.K.");
        const player::ModuleFile module = player::readModule(bytes);
        EXPECT_NE(module.check, ModuleCheck::recognised);
        if (round % 3 != 0) {
            EXPECT_EQ(module.sampleCount, 0u);
            EXPECT_TRUE(module.title.empty());
            EXPECT_TRUE(module.sampleNames.empty());
        }
    }
    // A valid header over random pattern data still gives a finite length.
    std::string bytes = demoModule(1);
    for (std::size_t i = player::modulePatternOffset; i < player::modulePatternOffset + 1024; ++i)
        bytes[i] = static_cast<char>(random());
    const player::ModuleFile module = player::readModule(bytes);
    ASSERT_EQ(module.check, ModuleCheck::recognised);
    EXPECT_GT(module.playSeconds, 0);
    EXPECT_LT(module.playSeconds, 128 * 64 * 31 * (1 + 15) * 2.5 / 32 + 1);
}

TEST(PlayerModuleFile, PlayLengthFollowsSpeedTempoJumpsBreaksAndDelays) {
    // bounce: 48 rows of one pattern at speed 3, tempo 118.
    const std::string bounce = demoModule(5);
    const double row = 3 * 2.5 / 118;
    auto length = [](const std::string& bytes) { return player::readModule(bytes).playSeconds; };
    ASSERT_NEAR(length(bounce), 48 * row, 1e-9);

    std::string jump = bounce; // back to the start after row 10: the song repeats from there
    setEffect(jump, 10, 1, 0x0B, 0);
    EXPECT_NEAR(length(jump), 11 * row, 1e-9);

    std::string brk = bounce; // break at row 20 ends the song's only pattern
    setEffect(brk, 20, 1, 0x0D, 0);
    EXPECT_NEAR(length(brk), 21 * row, 1e-9);

    std::string delay = bounce; // row 5 lasts 1 + 3 rows
    setEffect(delay, 5, 1, 0x0E, 0xE3);
    EXPECT_NEAR(length(delay), 51 * row, 1e-9);

    std::string faster = bounce; // from row 24 on: speed 6, tempo 250 (rows of 0.060 s, not 0.0636)
    setEffect(faster, 24, 0, 0x0F, 6);
    setEffect(faster, 24, 1, 0x0F, 250);
    EXPECT_NEAR(length(faster), 24 * row + 24 * 6 * 2.5 / 250, 1e-9);

    std::string stop = bounce; // F00 ends the song after its row
    setEffect(stop, 7, 1, 0x0F, 0);
    EXPECT_NEAR(length(stop), 8 * row, 1e-9);
}

} // namespace
