#pragma once
// The one place that maps host file names to DOS names and back: the code page 437 form of
// a host name, the resolving rule for one path component, 8 + 3 wildcard patterns, and the
// DOS names of the entries of a directory (8.3 names kept, generated "~N" names for the
// rest, numbered in the byte order of the host names).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A host name in code page 437: UTF-8 characters as their code page 437 codes, a UTF-8
// character without a code as "?" (so it never forms part of a kept 8.3 name), and bytes
// that are not UTF-8 as codes unchanged.
std::string codePageName(std::string_view hostName);

// ASCII letters a-z as A-Z; every other byte unchanged. The one case rule of DOS names,
// patterns and drive letters.
char upperLetter(char c);
std::string upperCase(std::string_view text);

// A character a DOS name can hold: 33-255 but for 127 and " * + , . / : ; < = > ? [ \ ] |.
bool isDosNameCharacter(unsigned char c);

// Already a DOS name: 1-8 name characters, optionally a dot and 1-3 more, in upper case.
bool isShortName(std::string_view codePageText);

// One path component ("." and ".." are the caller's) put through the resolving rule:
// letters upper-cased, a dot put before a ninth character of the base. Nothing when it
// holds a character below 32, 127 or above, one of " + , : ; < = > [ ] |, a second dot,
// or a character after "..".
std::optional<std::string> resolveComponent(std::string_view component);

// A name pattern in the 8 + 3 form: blanks pad both fields, "*" fills the rest of its field
// with "?", and "?" matches any character or the padding.
struct NamePattern {
    std::array<char, 11> fields{};
    bool wildcards = false; // "*" or "?" anywhere: matched by fields alone
};

NamePattern namePatternOf(std::string_view name);
bool matchesPattern(const NamePattern& pattern, std::string_view dosName);

// One host entry that a name selection matched.
struct NamedEntry {
    std::string hostName;
    std::string dosName;        // empty only for a long-name match outside the extension group
    unsigned char type = 0;     // d_type as the directory reported it
    bool dosNameMatch = false;  // the DOS name matched the pattern
    bool longNameMatch = false; // the host name resolves to the pattern's very text
};

// Gathers the host names of one directory, one at a time, and names them at the end. Only
// the names whose DOS extension fits the pattern are kept: generated names can only clash
// within one extension, so that group alone decides their numbers, and memory follows the
// number of candidates, not the size of the directory.
struct NameSelection {
    NamePattern pattern;
    std::string literal; // the resolved component when it has no wildcards, else empty
    struct Candidate {
        std::string hostName;
        unsigned char type = 0;
        bool inExtensionGroup = false;
        bool longNameMatch = false;
    };
    std::vector<Candidate> candidates;
    std::string scratch; // the code page form of the name being looked at
};

// The selection for one resolved path component, with or without wildcards.
NameSelection nameSelectionFor(std::string_view resolvedComponent);
void addHostName(NameSelection& selection, std::string_view hostName, unsigned char type);
// The matching entries, sorted by host name (byte order), with their DOS names.
std::vector<NamedEntry> namedEntries(NameSelection& selection);

// The selection of every name whose DOS extension is that of this host name: the names that
// decide the number of its generated name.
NameSelection extensionGroupOf(std::string_view hostName);

} // namespace platform
