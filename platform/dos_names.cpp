/*
 * Turns host file names into DOS names and selects the ones that fit a pattern. A search starts
 * with nameSelectionFor or extensionGroupOf, feeds the host names of one directory through
 * addHostName, and ends with namedEntries, which assigns the DOS names. The NameSelection carries
 * the pattern and the candidates between these calls. Names are matched as 11 blank-padded
 * characters, while a separate literal comparison finds host names too long for that form. The
 * numbers come out right only when the whole directory has been fed in first.
 */
#include "platform/dos_names.h"

#include "platform/code_page_437.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

constexpr std::size_t baseLength = 8;
constexpr std::size_t extensionLength = 3;
// What a generated name keeps of the base in front of "~N" while N has one digit.
constexpr std::size_t generatedStemLength = 6;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void appendCodePageName(std::string& out, std::string_view hostName) {
    for (std::size_t i = 0; i < hostName.size();) {
        const Utf8Char c = decodeUtf8(hostName.substr(i));
        // ASCII stays as it is, control codes included, and so does a byte that starts no
        // UTF-8 character or a character cut short.
        if (c.character < 0x80 || !c.valid || c.length == 0) {
            out.push_back(hostName[i]);
            ++i;
            continue;
        }
        const auto code = codeOf(c.character);
        out.push_back(code ? static_cast<char>(*code) : '?');
        i += c.length;
    }
}

// The code page form of a name without a copy where it is plain ASCII, the common case.
std::string_view codePageView(std::string_view hostName, std::string& scratch) {
    // The result is a view of hostName or of scratch, so it goes stale when either changes.
    if (isAscii(hostName)) return hostName;
    scratch.clear();
    appendCodePageName(scratch, hostName);
    return scratch;
}

// A character of a generated name: blanks and dots are dropped (nothing), the others
// upper-cased or "_" when a DOS name cannot hold them.
std::optional<char> generatedCharacter(char c) {
    if (c == ' ' || c == '.') return std::nullopt;
    const char u = upperLetter(c);
    return isDosNameCharacter(static_cast<unsigned char>(u)) ? u : '_';
}

std::string generatedPart(std::string_view raw, std::size_t limit) {
    std::string part;
    for (char c : raw) {
        if (part.size() == limit) break;
        if (const auto g = generatedCharacter(c)) part.push_back(*g);
    }
    return part;
}

struct GeneratedParts {
    std::string stem;      // at most 6 characters
    std::string extension; // at most 3 characters
};

GeneratedParts generatedParts(std::string_view codePage) {
    // The last dot splits the name, so archive.tar.gz gives ARCHIV and GZ. A leading dot leaves
    // the stem empty: .profile becomes ~1.PRO.
    const std::size_t dot = codePage.rfind('.');
    if (dot == std::string_view::npos) return {generatedPart(codePage, generatedStemLength), {}};
    return {generatedPart(codePage.substr(0, dot), generatedStemLength),
            generatedPart(codePage.substr(dot + 1), extensionLength)};
}

std::string generatedName(const GeneratedParts& parts, unsigned number) {
    const std::string digits = std::to_string(number);
    // The stem shrinks as the number grows so that the base stays within 8: number 7 leaves 6
    // characters (ARCHIV~7), number 12 leaves 5 (ARCHI~12). The comparison keeps the unsigned
    // subtraction from wrapping.
    const std::size_t room = baseLength - 1 > digits.size() ? baseLength - 1 - digits.size() : 0;
    std::string name = parts.stem.substr(0, room) + "~" + digits;
    if (!parts.extension.empty()) name += "." + parts.extension;
    return name;
}

// An 8.3 name, or one once its letters are upper-cased.
bool hasShortForm(std::string_view text, bool ignoringCase) {
    // Splitting at the first dot is enough to refuse a second one, as the extension would then
    // hold a dot, which is no DOS name character.
    const std::size_t dot = text.find('.');
    const std::string_view base = text.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (base.empty() || base.size() > baseLength || extension.size() > extensionLength) {
        return false;
    }
    if (dot != std::string_view::npos && extension.empty()) return false;
    const auto valid = [ignoringCase](char c) {
        return isDosNameCharacter(static_cast<unsigned char>(upperLetter(c))) &&
               (ignoringCase || !(c >= 'a' && c <= 'z'));
    };
    return std::all_of(base.begin(), base.end(), valid) &&
           std::all_of(extension.begin(), extension.end(), valid);
}

// The extension a name has as a DOS name, whether kept or generated.
std::string dosExtension(std::string_view codePage) {
    // This has to agree with the name namedEntries will give, or a candidate would land in the
    // wrong group. Case is ignored since that function upper-cases before it tests for the 8.3
    // form: notes.txt gives TXT, notes.text gives TEX.
    if (hasShortForm(codePage, true)) {
        const std::size_t dot = codePage.find('.');
        return dot == std::string_view::npos ? std::string() : upperCase(codePage.substr(dot + 1));
    }
    return generatedParts(codePage).extension;
}

bool extensionFits(const NamePattern& pattern, std::string_view extension) {
    for (std::size_t i = 0; i < extensionLength; ++i) {
        const char p = pattern.fields[baseLength + i];
        const char c = i < extension.size() ? extension[i] : ' ';
        if (p != '?' && p != c) return false;
    }
    return true;
}

void fillField(char* field, std::size_t width, std::string_view text) {
    std::size_t i = 0;
    for (; i < width && i < text.size(); ++i) {
        // Text after the star in the same field has no effect: "A*B" fills the base with A and
        // seven question marks. Text longer than the field is cut, so NAME as an extension becomes
        // NAM.
        if (text[i] == '*') {
            std::fill(field + i, field + width, '?');
            return;
        }
        field[i] = text[i];
    }
    std::fill(field + i, field + width, ' ');
}

// Without a dot the extension is blank, so "*" matches only names that have no extension, while
// "*.*" matches all.
std::array<char, 11> fieldsOf(std::string_view name) {
    std::array<char, 11> fields{};
    const std::size_t dot = name.find('.');
    fillField(fields.data(), baseLength, name.substr(0, dot));
    fillField(fields.data() + baseLength, extensionLength,
              dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    return fields;
}

bool isDot(std::string_view name) {
    return name == "." || name == "..";
}

} // namespace

std::string codePageName(std::string_view hostName) {
    std::string out;
    appendCodePageName(out, hostName);
    return out;
}

char upperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upperLetter(c);
    return out;
}

bool isDosNameCharacter(unsigned char c) {
    return c > 32 && c != 127 && std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool isShortName(std::string_view text) {
    return hasShortForm(text, false);
}

std::optional<std::string> resolveComponent(std::string_view component) {
    std::string out;
    std::size_t baseCount = 0;
    bool dotSeen = false;
    for (char raw : component) {
        const auto c = static_cast<unsigned char>(raw);
        if (out == "..") return std::nullopt; // a character after ".."
        if (c == '.') {
            if (dotSeen && out != ".") return std::nullopt; // a second dot
            dotSeen = true;
            out.push_back('.');
            continue;
        }
        if (c < 32 || c >= 127 || std::strchr("\"+,:;<=>[]|", c) != nullptr) return std::nullopt;
        // The dot is put in when the ninth base character arrives: longfilename gives
        // LONGFILE.NAME. Nothing is cut here; the field form later reduces the extension to three
        // characters. A dot that follows in the typed name then counts as a second one and is
        // refused.
        if (!dotSeen && baseCount == baseLength) {
            dotSeen = true;
            out.push_back('.');
        }
        if (!dotSeen) ++baseCount;
        out.push_back(upperLetter(static_cast<char>(c)));
    }
    return out;
}

NamePattern namePatternOf(std::string_view name) {
    NamePattern pattern;
    pattern.fields = fieldsOf(name);
    pattern.wildcards = name.find_first_of("*?") != std::string_view::npos;
    return pattern;
}

bool matchesPattern(const NamePattern& pattern, std::string_view dosName) {
    const auto fields = fieldsOf(dosName);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (pattern.fields[i] != '?' && pattern.fields[i] != fields[i]) return false;
    }
    return true;
}

NameSelection nameSelectionFor(std::string_view resolvedComponent) {
    NameSelection selection;
    selection.pattern = namePatternOf(resolvedComponent);
    // An empty literal switches the long name comparison in addHostName off.
    if (!selection.pattern.wildcards) selection.literal = resolvedComponent;
    return selection;
}

void addHostName(NameSelection& selection, std::string_view hostName, unsigned char type) {
    if (isDot(hostName)) return;
    const std::string_view codePage = codePageView(hostName, selection.scratch);
    // The base is not compared yet: a name that misses the pattern can still take a number that
    // moves the others.
    const bool inGroup = extensionFits(selection.pattern, dosExtension(codePage));
    // The resolving rule can only give the literal from a name of its length or one less
    // (the dot it puts before a ninth character).
    const std::size_t literalSize = selection.literal.size();
    const bool longMatch = literalSize != 0 &&
                           (codePage.size() == literalSize || codePage.size() + 1 == literalSize) &&
                           resolveComponent(codePage) == selection.literal;
    if (inGroup || longMatch) {
        selection.candidates.push_back({std::string(hostName), type, inGroup, longMatch});
    }
}

std::vector<NamedEntry> namedEntries(NameSelection& selection) {
    auto& candidates = selection.candidates;
    // Directory order is arbitrary, so sorting is what gives the same files the same numbers on
    // each listing.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.hostName < b.hostName; });

    std::vector<std::string> dosNames(candidates.size());
    std::unordered_set<std::string> taken;
    taken.reserve(candidates.size());
    std::vector<std::size_t> generated; // in host-name order
    // Real 8.3 names are claimed in a pass of their own before any number is given out. README.TXT
    // sorts before readme.txt and keeps its name; the second becomes README~1.TXT.
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].inExtensionGroup) continue;
        std::string name = upperCase(codePageName(candidates[i].hostName));
        // A second host name that differs only in case keeps no 8.3 form of its own.
        if (isShortName(name) && taken.insert(name).second) {
            dosNames[i] = std::move(name);
        } else {
            generated.push_back(i);
        }
    }
    // The next number worth trying for each stem and extension: every smaller one is taken.
    std::unordered_map<std::string, unsigned> nextNumber;
    for (std::size_t i : generated) {
        const GeneratedParts parts = generatedParts(codePageName(candidates[i].hostName));
        // The counter is a reference into the map, so each step is remembered for the next file
        // with this stem and extension.
        unsigned& number =
            nextNumber.try_emplace(parts.stem + "." + parts.extension, 1).first->second;
        std::string name = generatedName(parts, number);
        // A number can be taken by a host file really called LONGFI~1, or by another stem once
        // both are shortened: ARCHIV and ARCHIX both give ARCHI~10.
        while (!taken.insert(name).second)
            name = generatedName(parts, ++number);
        ++number;
        dosNames[i] = std::move(name);
    }

    std::vector<NamedEntry> entries;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        auto& candidate = candidates[i];
        // Filtering waits until the whole group has been named. A long name match from outside the
        // group passes with an empty DOS name, which the caller has to look up.
        const bool dosMatch =
            candidate.inExtensionGroup && matchesPattern(selection.pattern, dosNames[i]);
        if (!dosMatch && !candidate.longNameMatch) continue;
        entries.push_back({std::move(candidate.hostName), std::move(dosNames[i]), candidate.type,
                           dosMatch, candidate.longNameMatch});
    }
    // The host names were moved out, so the selection has to be filled again before another call.
    candidates.clear();
    return entries;
}

NameSelection extensionGroupOf(std::string_view hostName) {
    std::string scratch;
    NameSelection selection;
    // A TXT name gives "*.TXT"; a name without extension gives "*.", whose blank extension field
    // matches only its like.
    selection.pattern.fields = fieldsOf("*." + dosExtension(codePageView(hostName, scratch)));
    selection.pattern.wildcards = true;
    return selection;
}

} // namespace platform
