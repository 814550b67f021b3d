#include "listing/listing_rules.h"

#include "listing/module_extensions.h"
#include "platform/file_system/dos_names.h"

#include <algorithm>
#include <array>

namespace listing {
namespace {

// What "*.MOD" matches of DOS names, whose one dot is followed by at most three characters.
bool modName(std::string_view dosName) {
    return dosName.ends_with(".MOD");
}

std::optional<platform::DirectoryEntry> listedFrom(platform::DirectorySearch& search,
                                                   std::optional<platform::DirectoryEntry> entry,
                                                   ListingChoice choice) {
    while (entry && !listedEntry(*entry, choice))
        entry = platform::findNext(search);
    return entry;
}

// The extension of a host name in lower case; empty for none.
std::string lowerExtension(std::string_view hostName) {
    const std::size_t dot = hostName.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension;
    for (const char c : hostName.substr(dot + 1))
        extension.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return extension;
}

template <std::size_t size>
bool among(const std::string& extension, const std::array<std::string_view, size>& sorted) {
    return !extension.empty() && std::binary_search(sorted.begin(), sorted.end(), extension);
}

// tar.gz, tar.bz2 and tar.xz end as one packed file does.
constexpr std::array<std::string_view, 12> archiveExtensions{
    "7z", "bz2", "gz", "lha", "lzh", "rar", "tar", "tbz2", "tgz", "txz", "xz", "zip"};
constexpr std::array<std::string_view, 3> playListExtensions{"m3u", "m3u8", "pls"};

bool isDirectory(const platform::DirectoryEntry& entry) {
    return (entry.attribute & platform::attributeDirectory) != 0;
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

std::string listingPattern(std::string_view modPath, ListingChoice choice) {
    return std::string(modPath) + (choice.allModules ? "*.*" : "*.mod");
}

bool playableName(std::string_view hostName) {
    return among(lowerExtension(hostName), playableExtensions);
}

bool archiveName(std::string_view hostName) {
    return among(lowerExtension(hostName), archiveExtensions);
}

bool playListName(std::string_view hostName) {
    return among(lowerExtension(hostName), playListExtensions);
}

bool listedEntry(const platform::DirectoryEntry& entry, ListingChoice choice) {
    if (!choice.allModules || isDirectory(entry) || modName(entry.name)) return true;
    const std::string extension = lowerExtension(entry.hostName);
    return among(extension, playableExtensions) || among(extension, archiveExtensions) ||
           among(extension, playListExtensions);
}

bool playedEntry(const platform::DirectoryEntry& entry, ListingChoice choice) {
    if (!choice.allModules || modName(entry.name)) return true;
    return !isDirectory(entry) && playableName(entry.hostName);
}

std::optional<platform::DirectoryEntry> firstListed(platform::DirectorySearch& search,
                                                    const platform::ResolvedPattern& pattern,
                                                    ListingChoice choice) {
    return listedFrom(search, platform::findFirst(search, pattern, platform::attributeDirectory),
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
    const auto entries = playedEntries(modPath, ListingChoice{true});
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(),
        [](const platform::DirectoryEntry& entry) { return !modName(entry.name); }));
}

std::string listedCells(const platform::DirectoryEntry& entry) {
    // "." and ".." have no extension: they fill the name field.
    const std::size_t dot = entry.name == "." || entry.name == ".." ? std::string::npos
                                                                     : entry.name.find('.');
    std::string text = entry.name.substr(0, dot);
    text.resize(8, ' ');
    if (dot != std::string::npos) text += entry.name.substr(dot);
    text.resize(12, ' ');
    return text;
}

} // namespace listing
