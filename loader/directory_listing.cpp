/*
 * Resolves a DOS pattern, walks the matching entries and writes them as a listing, either whole or
 * one page of it. Both public listing functions go through writeListing and differ only in the
 * window they give it. It counts every match but writes just those inside the window, and it
 * records the written names in screen order, so that a cell can later be traced back to its file.
 * The row and column arithmetic of the browser depends on the one-row header and the fixed entry
 * width kept here.
 */
#include "loader/directory_listing.h"

#include "console/failure_numbers.h"
#include "console/program_end.h"
#include "console/text_console.h"
#include "platform/file_system/dos_file_system.h"

#include <limits>
#include <string>
#include <vector>

namespace loader {

// 0 is what writeListing takes as success. The return after the switch covers a value that is none
// of the named errors.
int failureOf(platform::DosError error) {
    switch (error) {
    case platform::DosError::none:
        return 0;
    case platform::DosError::badName:
        return console::badFileName;
    case platform::DosError::noSuchDrive:
        return console::deviceUnavailable;
    }
    return console::deviceUnavailable;
}

namespace {

constexpr int entryWidth = 18;
constexpr std::string_view elision = "...";

// The header must stay on one row, or the browser would no longer find ":\" in cells 2
// and 3 of it nor the entries on the rows it expects: a deep working directory loses its
// leading components to "...".
std::string listingHeader(char drive, std::string_view directory) {
    std::string header{drive, ':', '\\'};
    if (header.size() + directory.size() <= console::screenColumns) return header.append(directory);
    // With 80 columns, 73 cells remain after "C:\", "..." and a backslash. This branch needs a
    // directory of at least 78 characters, so neither this subtraction nor the index of the
    // character before the tail can go below 0.
    const std::size_t room = console::screenColumns - header.size() - elision.size() - 1;
    std::string_view tail = directory.substr(directory.size() - room);
    const bool atComponent = directory[directory.size() - room - 1] == '\\';
    const std::size_t boundary = tail.find('\\');
    // A tail that starts inside a component loses the rest of that component. If it holds no
    // backslash, the last component alone is too long and stays cut.
    if (!atComponent && boundary != std::string_view::npos) tail.remove_prefix(boundary + 1);
    return header.append(elision).append("\\").append(tail);
}

// Without allModules the attribute must be the directory bit and nothing else: a folder that is
// also hidden gets blanks instead of "<DIR> ".
bool shownAsFolder(const platform::DirectoryEntry& entry, listing::ListingChoice choice) {
    if (choice.allModules) return (entry.attribute & platform::attributeDirectory) != 0;
    return entry.attribute == platform::attributeDirectory;
}

std::string listingEntry(const platform::DirectoryEntry& entry, listing::ListingChoice choice) {
    std::string text = listing::listedCells(entry);
    // Both endings are six cells wide, so folders and files keep the same column step.
    text += shownAsFolder(entry, choice) ? "<DIR> " : "      ";
    return text;
}

// Which of the matching entries a listing writes: from index `first` on, at most `most` of
// them; but every one when they number no more than `allUpTo`. Which of the two holds is
// known only once the entry after `allUpTo` has or has not come, so the few entries between
// are held back until then.
struct ListingWindow {
    std::size_t first = 0;
    // By default no index reaches this limit, so showDirectoryListing writes every entry.
    std::size_t most = std::numeric_limits<std::size_t>::max();
    std::size_t allUpTo = 0;
};

struct ListingCount {
    // Counts the whole listing, whereas shown and names cover only the entries written.
    std::size_t matching = 0;
    std::size_t shown = 0;
    std::string hostDirectory;
    std::vector<ListedName> names;
};

void putEntry(console::TextConsole& console, const platform::DirectoryEntry& entry,
              listing::ListingChoice choice, ListingCount& count) {
    console::putText(console, listingEntry(entry, choice));
    // Breaks the row when another entry would reach the last column. After three entries 54 + 18 =
    // 72 and the row goes on; after four 72 + 18 = 90 and it ends, which gives the four to a row
    // that entriesPerRow states.
    if ((console::cursorColumn(console) - 1) + entryWidth >= console::screenColumns) {
        console::putLine(console, "");
    }
    ++count.shown;
    count.names.push_back(
        {entry.hostName, entry.name,
         choice.allModules && (entry.attribute & platform::attributeDirectory) != 0});
}

ListingCount writeListing(console::TextConsole& console, std::string_view pattern,
                          const ListingWindow& window, listing::ListingChoice choice,
                          bool parentEntry) {
    const platform::PatternResolution resolution = platform::resolvePattern(pattern);
    if (const int failure = failureOf(resolution.error); failure != 0)
        console::raiseFailure(failure);
    const platform::ResolvedPattern& resolved = resolution.resolved;
    const auto directory = platform::currentDirectory(resolved.drive);
    // The code below dereferences directory, so it relies on raiseFailure not returning.
    if (!directory) console::raiseFailure(console::deviceUnavailable);

    platform::DirectorySearch search;
    // The search comes before the header because the header may name the folder that the search
    // holds.
    auto entry = listing::firstListed(search, resolved, choice);
    // Where the listing of every module file goes from folder to folder, the header tells
    // which one it shows.
    const bool folderHeader = choice.allModules && !search.hostDirectory.empty();
    console::putText(console, listingHeader(resolved.drive,
                                            folderHeader
                                                ? platform::dosDirectoryText(search.hostDirectory)
                                                : *directory));
    console::putLine(console, "");

    if (!entry && !parentEntry) console::raiseFailure(console::fileNotFound);
    ListingCount count;
    count.hostDirectory = search.hostDirectory;
    std::vector<platform::DirectoryEntry> heldBack;
    // On page 1 the window is 0, 64, 67: entries 0 to 63 are written, 64 to 66 held back and later
    // ones only counted. The early return keeps the unsigned subtraction from wrapping.
    const auto place = [&](platform::DirectoryEntry& placed) {
        const std::size_t index = count.matching++;
        if (index < window.first) return;
        if (index - window.first < window.most)
            putEntry(console, placed, choice, count);
        else if (index < window.allUpTo)
            heldBack.push_back(std::move(placed));
    };
    // Going through place makes ".." entry 0, so it takes one of the places on page 1 and is not
    // written on later pages.
    if (parentEntry) {
        platform::DirectoryEntry parent{std::string(parentFolderName), platform::attributeDirectory,
                                        std::string(parentFolderName)};
        place(parent);
    }
    for (; entry; entry = listing::nextListed(search, choice))
        place(*entry);
    // With 67 matches the three held entries follow the first 64, still in order; with 68 they are
    // dropped here and belong to page 2.
    if (count.matching <= window.allUpTo)
        for (const platform::DirectoryEntry& held : heldBack)
            putEntry(console, held, choice, count);
    console::putLine(console, "");
    console::putLine(console, " " + std::to_string(platform::freeSpace(search)) + " Bytes free");
    return count;
}

} // namespace

void showDirectoryListing(console::TextConsole& console, std::string_view pattern) {
    writeListing(console, pattern, ListingWindow{}, listing::ListingChoice{}, false);
}

ListedPage showListingPage(console::TextConsole& console, std::string_view pattern,
                           std::size_t page, listing::ListingChoice choice, bool parentEntry) {
    const ListingWindow window =
        page <= 1 ? ListingWindow{0, entriesPerPage, mostEntriesOnOnePage}
                  : ListingWindow{entriesPerPage * (page - 1), entriesPerPage, 0};
    ListingCount count = writeListing(console, pattern, window, choice, parentEntry);
    // 68 matches give (68 + 63) / 64 = 2 pages, and 129 give 3. The result is at least 1 even with
    // no match, so drawBrowserScreen's retry on the last page has a page to go to.
    const std::size_t pages = count.matching <= mostEntriesOnOnePage
                                  ? 1
                                  : (count.matching + entriesPerPage - 1) / entriesPerPage;
    return {count.shown, pages, std::move(count.hostDirectory), std::move(count.names)};
}

} // namespace loader
