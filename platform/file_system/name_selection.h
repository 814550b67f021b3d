#pragma once
// The DOS names of the entries of one directory. The host names that a pattern can take are
// gathered one at a time, kept once each in one block of memory, then sorted by host name
// (byte order) and named: 8.3 names keep their form, the others get generated "~N" names,
// numbered in that order. Only the names whose DOS extension fits the pattern are kept:
// generated names can only clash within one extension, so that group alone decides their
// numbers, and memory follows the number of candidates, not the size of the directory. It
// goes back to the system with the selection.

#include "platform/file_system/dos_names.h"
#include "platform/file_system/page_buffer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One host entry of a selection, as named.
struct NamedEntry {
    std::string_view hostName;  // valid while the selection lives
    std::string dosName;        // empty only for a long-name match outside the extension group
    unsigned char type = 0;     // d_type as the directory reported it
    bool dosNameMatch = false;  // the DOS name matched the pattern
    bool longNameMatch = false; // the host name resolves to the pattern's very text
};

struct NameSelection {
    NamePattern pattern;
    std::string literal; // the resolved component when it has no wildcards, else empty
    // The gathered names one after another, each as its length, a byte of flags and type,
    // and its bytes.
    PageBuffer names;
    std::size_t namesSize = 0;
    std::size_t count = 0;
    std::size_t mayKeepForm = 0; // names of the extension group that are 8.3 names in any case
    bool named = false;
    // Once named, by position in host-name order: where the name starts in names, and the
    // number of its generated name (0 for a name that keeps its 8.3 form). 32 bits each.
    PageBuffer order;
    PageBuffer numbers;
    std::string scratch; // the code page form of the name being looked at
};

// The selection for one resolved path component, with or without wildcards.
NameSelection nameSelectionFor(std::string_view resolvedComponent);
// The selection of every name whose DOS extension is that of this host name: the names that
// decide the number of its generated name.
NameSelection extensionGroupOf(std::string_view hostName);

// Keeps the name when the selection can take it ("." and ".." never).
void addHostName(NameSelection& selection, std::string_view hostName, unsigned char type);
// Sorts the names gathered and gives each its DOS name; once, after the last addHostName.
// Its cost grows with the number of names as a sort does, also where thousands of generated
// names share a stem.
void nameEntries(NameSelection& selection);

// Where a walk through the named entries stands; a walk starts from {}.
struct EntryCursor {
    std::size_t position = 0;
};

// The entry at the cursor, in host-name order, and the cursor moved past it; nothing at the
// end. An entry that is only in the extension group matches neither way.
std::optional<NamedEntry> nextEntry(const NameSelection& selection, EntryCursor& cursor);

} // namespace platform
