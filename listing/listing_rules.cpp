/*
 * Decides which entries of a module folder are shown, which of them are played, and how a name
 * fills its 12 cells. A search goes from listingPattern through resolvePattern to firstListed and
 * nextListed, which share one DirectorySearch and step over entries that listedEntry refuses. The
 * whole-folder functions run that same walk with a second filter, so their results keep the
 * search's order. Names are judged in two forms: the DOS name for .MOD, the host name for the
 * other extensions.
 */
#include "listing/listing_rules.h"

#include "listing/module_extensions.h"
#include "platform/file_system/dos_names.h"

#include <algorithm>

namespace listing {
namespace {

// What "*.MOD" matches of DOS names, whose one dot is followed by at most three characters.
bool modName(std::string_view dosName) {
    return dosName.ends_with(".MOD");
}

bool isDirectory(const platform::DirectoryEntry& entry) {
    return (entry.attribute & platform::attributeDirectory) != 0;
}

// An entry that is listed already comes back without moving the search on; otherwise the search
// advances until one is listed or it runs out, which gives nothing.
std::optional<platform::DirectoryEntry> listedFrom(platform::DirectorySearch& search,
                                                   std::optional<platform::DirectoryEntry> entry,
                                                   ListingChoice choice) {
    while (entry && !listedEntry(*entry, choice))
        entry = platform::findNext(search);
    return entry;
}

std::vector<platform::DirectoryEntry> entriesWhere(std::string_view modPath, ListingChoice choice,
                                                   bool (*kept)(const platform::DirectoryEntry&,
                                                                ListingChoice)) {
    std::vector<platform::DirectoryEntry> entries;
    const platform::PatternResolution resolution =
        platform::resolvePattern(listingPattern(modPath, choice));
    if (resolution.error != platform::DosError::none) return entries;
    platform::DirectorySearch search;
    for (auto entry = firstListed(search, resolution.resolved, choice); entry;
         entry = nextListed(search, choice))
        if (kept(*entry, choice)) entries.push_back(std::move(*entry));
    return entries;
}

} // namespace

std::string lowerExtension(std::string_view hostName) {
    // Only the last dot counts: "a.tar.gz" gives "gz", and "song." gives an empty text just as
    // "song" does.
    const std::size_t dot = hostName.rfind('.');
    if (dot == std::string_view::npos) return {};
    return platform::lowerCase(hostName.substr(dot + 1));
}

std::string listingPattern(std::string_view modPath, ListingChoice choice) {
    // Nothing is put between the two parts, so modPath has to bring its own separator: "C:\MODS\"
    // gives "C:\MODS\*.mod".
    return std::string(modPath) + (choice.allModules ? "*.*" : "*.mod");
}

bool playableName(std::string_view hostName) {
    // The binary search relies on the generator writing the extensions sorted and in lower case,
    // the form lowerExtension returns.
    return std::binary_search(playableExtensions.begin(), playableExtensions.end(),
                              lowerExtension(hostName));
}

bool archiveName(std::string_view hostName) {
    // tar.gz and the like end in an extension of the list already.
    static constexpr std::string_view extensions[] = {"7z",  "bz2", "gz",  "lha", "lzh", "rar",
                                                      "tar", "tbz", "tbz2", "tgz", "txz", "xz",
                                                      "zip"};
    const std::string extension = lowerExtension(hostName);
    return std::find(std::begin(extensions), std::end(extensions), extension) !=
           std::end(extensions);
}

bool playListName(std::string_view hostName) {
    const std::string extension = lowerExtension(hostName);
    return extension == "m3u" || extension == "m3u8" || extension == "pls";
}

bool listedEntry(const platform::DirectoryEntry& entry, ListingChoice choice) {
    // For *.mod the pattern has already done the choosing. For *.* a DOS name ending in .MOD is
    // enough, even when the host name's extension is not among the playable ones.
    if (!choice.allModules || isDirectory(entry) || modName(entry.name)) return true;
    return playableName(entry.hostName) || archiveName(entry.hostName) ||
           playListName(entry.hostName);
}

bool playedEntry(const platform::DirectoryEntry& entry, ListingChoice choice) {
    // The .MOD test comes before the folder test, so with every module file a folder named X.MOD
    // is kept while one named X is not.
    if (!choice.allModules || modName(entry.name)) return true;
    return !isDirectory(entry) && playableName(entry.hostName);
}

std::optional<platform::DirectoryEntry> firstListed(platform::DirectorySearch& search,
                                                    const platform::ResolvedPattern& pattern,
                                                    ListingChoice choice) {
    // The listing of every module file shows every folder alike, read-only or not.
    return listedFrom(search,
                      platform::findFirst(search, pattern, platform::attributeDirectory,
                                          !choice.allModules),
                      choice);
}

std::optional<platform::DirectoryEntry> nextListed(platform::DirectorySearch& search,
                                                   ListingChoice choice) {
    return listedFrom(search, platform::findNext(search), choice);
}

std::vector<platform::DirectoryEntry> listedEntries(std::string_view modPath,
                                                    ListingChoice choice) {
    return entriesWhere(modPath, choice, [](const platform::DirectoryEntry&, ListingChoice) {
        return true;
    });
}

std::vector<platform::DirectoryEntry> playedEntries(std::string_view modPath,
                                                    ListingChoice choice) {
    return entriesWhere(modPath, choice, playedEntry);
}

std::size_t filesOnlyAllLists(std::string_view modPath) {
    // Searches with *.* whatever the caller itself lists. Folders not named .MOD are already
    // dropped by playedEntry, so only files are left to count.
    const auto entries = playedEntries(modPath, ListingChoice{true});
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(),
        [](const platform::DirectoryEntry& entry) { return !modName(entry.name); }));
}

std::string listedCells(const platform::DirectoryEntry& entry) {
    // "." and ".." have no extension: they fill the name field.
    const std::size_t dot = entry.name == "." || entry.name == ".." ? std::string::npos
                                                                     : entry.name.find('.');
    // "AB.XM" becomes "AB" and six spaces, then ".XM", then one space: 8 + 3 + 1 = 12. Without a
    // dot, npos makes substr take the whole name.
    std::string text = entry.name.substr(0, dot);
    text.resize(8, ' ');
    if (dot != std::string::npos) text += entry.name.substr(dot);
    text.resize(12, ' ');
    return text;
}

} // namespace listing
