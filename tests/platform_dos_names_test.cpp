// DOS names of host names, the resolving rule for one component, and 8 + 3 wildcards.

#include "platform/file_system/dos_names.h"
#include "platform/file_system/name_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The entries of a named selection that match its pattern, either way, in host-name order.
std::vector<platform::NamedEntry> namedEntries(platform::NameSelection& selection) {
    platform::nameEntries(selection);
    std::vector<platform::NamedEntry> entries;
    platform::EntryCursor cursor;
    while (auto entry = platform::nextEntry(selection, cursor)) {
        if (entry->dosNameMatch || entry->longNameMatch) entries.push_back(std::move(*entry));
    }
    return entries;
}

// The DOS names a directory holding these host names gives them, by host name.
std::map<std::string, std::string> dosNamesOf(const std::vector<std::string>& hostNames,
                                              std::string_view pattern = "*.*") {
    platform::NameSelection selection = platform::nameSelectionFor(pattern);
    for (const std::string& name : hostNames)
        platform::addHostName(selection, name, 0);
    std::map<std::string, std::string> names;
    for (const auto& entry : namedEntries(selection)) {
        names[std::string(entry.hostName)] = entry.dosName;
    }
    return names;
}

TEST(DosNames, HostNamesOfOneDirectory) {
    const std::map<std::string, std::string> expected = {
        {"song.mod", "SONG.MOD"}, // 8.3 in lower case keeps its form
        {"ND.MOD", "ND.MOD"},
        {"README", "README"},
        {"README.TXT", "README.TXT"},           // first in byte order keeps the 8.3 form
        {"readme.txt", "README~1.TXT"},         // its case twin gets a generated name
        {"my long song.mod", "MYLONG~2.MOD"},   // blanks dropped; numbered in byte order:
        {"my long song 2.mod", "MYLONG~1.MOD"}, // " " sorts before "."
        {"Downloads", "DOWNLO~1"},
        {"archive.tar.gz", "ARCHIV~1.GZ"}, // dots but the last dropped
        {"a.b.c", "AB~1.C"},
        {"x+y=z[1].text", "X_Y_Z_~1.TEX"}, // forbidden characters as "_", extension cut
        {"a\nb.mod", "A_B~1.MOD"},         // control characters too
        {"LONGNA~1.MOD", "LONGNA~1.MOD"},  // a kept name takes its number first
        {"longname one.mod", "LONGNA~2.MOD"},
        {"longname two.mod", "LONGNA~3.MOD"},
        {"\xc3\xa9t\xc3\xa9.mod", "\x82T\x82.MOD"}, // UTF-8 with code page 437 forms
        {"M\xc3\xbcsik Sammlung.mod", "M\x81SIKS~1.MOD"},
        {"\xe6\x97\xa5\xe6\x9c\xac.mod", "__~1.MOD"}, // UTF-8 without them
        {"\xff.mod", "_~1.MOD"},   // not UTF-8; code 255 first would read as an empty field
        {"a\xffz.mod", "A\xffZ.MOD"}, // not UTF-8: codes unchanged
        {"\xc2\xa0tune.mod", "_TUNE~1.MOD"}, // U+00A0 is code 255 too
        {"name.", "NAME~1"},
        {".hidden", "~1.HID"},
        {"...", "~1"},
    };
    std::vector<std::string> hostNames;
    for (const auto& [host, dos] : expected)
        hostNames.push_back(host);
    hostNames.push_back(".");
    hostNames.push_back("..");
    EXPECT_EQ(dosNamesOf(hostNames), expected);
}

TEST(DosNames, NumbersPastNineShortenTheStem) {
    std::vector<std::string> hostNames;
    for (int i = 0; i < 12; ++i)
        hostNames.push_back("collision " + std::to_string(100 + i) + ".txt");
    const auto names = dosNamesOf(hostNames);
    EXPECT_EQ(names.at("collision 100.txt"), "COLLIS~1.TXT");
    EXPECT_EQ(names.at("collision 108.txt"), "COLLIS~9.TXT");
    EXPECT_EQ(names.at("collision 109.txt"), "COLLI~10.TXT");
    EXPECT_EQ(names.at("collision 111.txt"), "COLLI~12.TXT");
}

// The names as the rule states them, one name at a time: in host-name order the 8.3 names
// keep their form (the first of names that differ only in case), then each other name takes
// the smallest number that makes its generated name unique.
std::map<std::string, std::string> namesByTheRule(std::vector<std::string> hostNames) {
    std::sort(hostNames.begin(), hostNames.end());
    std::map<std::string, std::string> names;
    std::set<std::string> taken;
    for (const std::string& host : hostNames) {
        const std::string kept = platform::upperCase(platform::codePageName(host));
        if (platform::isShortName(kept) && taken.insert(kept).second) names[host] = kept;
    }
    for (const std::string& host : hostNames) {
        if (names.count(host) != 0) continue;
        const auto parts = platform::generatedParts(platform::codePageName(host));
        unsigned number = 1;
        while (!taken.insert(platform::generatedName(parts, number)).second)
            ++number;
        names[host] = platform::generatedName(parts, number);
    }
    return names;
}

TEST(DosNames, NumbersAreTheSmallestFreeOnesAlsoWhereShortenedStemsMeet) {
    // Stems that differ only in their last characters meet once their numbers grow and the
    // stems are cut; kept names of the generated form and case twins take numbers too.
    std::vector<std::string> hostNames = {"TRACK~12.MOD", "TRAC~105.MOD", "TR~1.MOD",
                                          "T~1003.MOD",   "ab.mod",       "AB.MOD",
                                          "Ab.Mod",       "TRACK1~1.MOD", "trackx.mod"};
    std::mt19937 random(7);
    const char* stems[] = {"track ", "Track", "tracks ", "tr ", "trac k", "t r a c k"};
    for (int i = 0; i < 3000; ++i) {
        const char* stem = stems[random() % std::size(stems)];
        hostNames.push_back(stem + std::to_string(random() % 2000) + ".mod");
    }
    std::sort(hostNames.begin(), hostNames.end());
    hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
    std::shuffle(hostNames.begin(), hostNames.end(), random);
    const auto names = dosNamesOf(hostNames, "*.MOD");
    EXPECT_EQ(names, namesByTheRule(hostNames));
    std::set<std::string> distinct;
    for (const auto& [host, dos] : names)
        distinct.insert(dos);
    EXPECT_EQ(distinct.size(), hostNames.size());
}

TEST(DosNames, NumbersDependOnTheExtensionGroupOnly) {
    const std::vector<std::string> hostNames = {"longname a.mod", "longname b.txt",
                                                "longname c.mod", "other.mod", "other.txt"};
    const auto all = dosNamesOf(hostNames);
    EXPECT_EQ(all.at("longname a.mod"), "LONGNA~1.MOD");
    EXPECT_EQ(all.at("longname b.txt"), "LONGNA~1.TXT");
    EXPECT_EQ(all.at("longname c.mod"), "LONGNA~2.MOD");
    // A narrower pattern gives the same names to what it matches.
    const auto mods = dosNamesOf(hostNames, "*.MOD");
    const std::map<std::string, std::string> expected = {{"longname a.mod", "LONGNA~1.MOD"},
                                                         {"longname c.mod", "LONGNA~2.MOD"},
                                                         {"other.mod", "OTHER.MOD"}};
    EXPECT_EQ(mods, expected);
    EXPECT_EQ(dosNamesOf(hostNames, "LONGNA~2.MOD"),
              (std::map<std::string, std::string>{{"longname c.mod", "LONGNA~2.MOD"}}));
}

TEST(DosNames, LongNamesMatchThroughTheResolvingRule) {
    platform::NameSelection selection = platform::nameSelectionFor("DOWNLOAD.S");
    for (const char* name : {"Downloads", "downloads", "download.s", "Download"}) {
        platform::addHostName(selection, name, 0);
    }
    const auto entries = namedEntries(selection);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].hostName, "Downloads");
    EXPECT_TRUE(entries[0].longNameMatch);
    EXPECT_FALSE(entries[0].dosNameMatch);
    EXPECT_EQ(entries[1].hostName, "download.s");
    EXPECT_TRUE(entries[1].dosNameMatch);
    EXPECT_EQ(entries[2].hostName, "downloads");
}

TEST(DosNames, ResolvingOneComponent) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"song.mod", "SONG.MOD"},
        {"Downloads", "DOWNLOAD.S"},
        {"abcdefghijk", "ABCDEFGH.IJK"},
        {"abcdefgh.ijklmn", "ABCDEFGH.IJKLMN"},
        {"*.mod", "*.MOD"},
        {"my mods", "MY MODS"},
        {".local", ".LOCAL"},
        {"~1", "~1"},
        {"abcdefghi.x", std::nullopt}, // the inserted dot makes this a second one
        {"a.b.c", std::nullopt},
        {"...", std::nullopt},
        {"..x", std::nullopt},
        {"a\x7f", std::nullopt},
        {"a\x1f", std::nullopt},
        {"\xff", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& [component, resolved] : cases) {
        EXPECT_EQ(platform::resolveComponent(component), resolved) << component;
    }
    for (char forbidden : std::string("\"+,:;<=>[]|")) {
        EXPECT_EQ(platform::resolveComponent(std::string("a") + forbidden), std::nullopt)
            << forbidden;
    }
}

TEST(DosNames, WildcardsInTheEightPlusThreeForm) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"*.*", "TEST", true},         {"*.*", "TEST.EXE", true},
        {"*", "TEST", true},           {"*", "TEST.EXE", false},
        {"*.MOD", "SONG.MOD", true},   {"*.MOD", "SONG.MO", false},
        {"*.MOD", "SONG", false},      {"S*X.MOD", "SONG.MOD", true}, // "*" ends its field
        {"????.MOD", "SON.MOD", true}, {"????.MOD", "SONGS.MOD", false},
        {"SONG.M?", "SONG.M", true},   {"SONG.MOD", "SONG.MOD", true},
        {"SONG", "SONG.MOD", false},   {"SONG.", "SONG", true},
        {"*.MO*", "A.MOD", true},
    };
    for (const auto& [pattern, name, matches] : cases) {
        EXPECT_EQ(platform::matchesPattern(platform::namePatternOf(pattern), name), matches)
            << pattern << " against " << name;
    }
}

TEST(DosNames, CodePageForms) {
    EXPECT_EQ(platform::codePageName("plain"), "plain");
    EXPECT_EQ(platform::codePageName("\xc3\xa9"), "\x82");
    EXPECT_EQ(platform::codePageName("\xe6\x97\xa5"), "?");
    EXPECT_EQ(platform::codePageName("\xc3"), "\xc3");                 // cut short
    EXPECT_EQ(platform::codePageName("\xc0\xaf"), "\xc0\xaf");         // overlong
    EXPECT_EQ(platform::codePageName("\xed\xa0\x80"), "\xed\xa0\x80"); // surrogate
    EXPECT_TRUE(platform::isShortName("ABCDEFGH.MOD"));
    EXPECT_FALSE(platform::isShortName("abc.mod"));
    EXPECT_FALSE(platform::isShortName("ABCDEFGHI"));
    EXPECT_FALSE(platform::isShortName("A.MODS"));
    EXPECT_FALSE(platform::isShortName(".MOD"));
    EXPECT_FALSE(platform::isShortName("A B.MOD"));
}

} // namespace
