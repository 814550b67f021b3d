#pragma once
// The rules of DOS names: the code page 437 form of a host name, the resolving rule for one
// path component, 8 + 3 wildcard patterns, and the parts of the names they generate for
// host names that are not 8.3 names. How a directory's names are numbered is
// platform/file_system/name_selection.h's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A host name in code page 437: UTF-8 characters as their code page 437 codes, a UTF-8
// character without a code as "?" (so it never forms part of a kept 8.3 name), and bytes
// that are not UTF-8 as codes unchanged.
std::string codePageName(std::string_view hostName);

// ASCII letters a-z as A-Z; every other byte unchanged. The one case rule of DOS names,
// patterns and drive letters.
char upperLetter(char c);
std::string upperCase(std::string_view text);
// A-Z as a-z, every other byte unchanged: host names' extensions and words compared in either
// case.
std::string lowerCase(std::string_view text);

// A character a DOS name can hold: 33-255 but for 127 and " * + , . / : ; < = > ? [ \ ] |.
bool isDosNameCharacter(unsigned char c);

// Already a DOS name: 1-8 name characters, optionally a dot and 1-3 more, in upper case,
// the first not code 255, which would make the listing's field read as empty.
bool isShortName(std::string_view codePageText);
// One once its letters are upper-cased: a name that may keep its 8.3 form.
bool isShortNameInAnyCase(std::string_view codePageText);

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

// The parts a generated name is made of: the name's characters with blanks and dots but
// the last dropped, "_" for those a DOS name cannot hold and for code 255 first, letters
// upper-cased.
struct GeneratedParts {
    std::string stem;      // at most 6 characters
    std::string extension; // at most 3 characters
};

// Of a name in its code page form.
GeneratedParts generatedParts(std::string_view codePage);
// The stem cut so that "~" and the number fit in 8 characters, then the extension.
std::string generatedName(const GeneratedParts& parts, unsigned number);

// The code page form of a host name, without a copy where it is plain ASCII (the common
// case); otherwise made in scratch.
std::string_view codePageView(std::string_view hostName, std::string& scratch);

// The extension a name in its code page form has as a DOS name, kept or generated.
std::string dosExtension(std::string_view codePage);
// Whether a DOS extension fits the extension field of the pattern.
bool extensionFits(const NamePattern& pattern, std::string_view extension);

} // namespace platform
