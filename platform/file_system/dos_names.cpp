#include "platform/file_system/dos_names.h"

#include "platform/terminal/code_page_437.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t baseLength = 8;
constexpr std::size_t extensionLength = 3;
// What a generated name keeps of the base in front of "~N" while N has one digit.
constexpr std::size_t generatedStemLength = 6;
// A field whose first cell holds this code reads as empty to the browser, so no name may
// begin with it: such a name is generated, and its first character made "_".
constexpr char blankLookingCode = '\xFF';

// Looked up for every character of every name of a directory, so a table.
constexpr std::array<bool, 256> dosNameCharacters = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 33; c < table.size(); ++c)
        table[c] = c != 127;
    for (char c : std::string_view("\"*+,./:;<=>?[\\]|"))
        table[static_cast<unsigned char>(c)] = false;
    return table;
}();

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

// Blanks and dots are dropped, the other characters upper-cased, or "_" where a DOS name
// cannot hold them, up to limit of them. Made for every long name of a directory more than
// once, so without growing a string a character at a time.
std::string generatedPart(std::string_view raw, std::size_t limit) {
    std::array<char, 8> part{};
    std::size_t size = 0;
    for (std::size_t i = 0; i < raw.size() && size < limit; ++i) {
        if (raw[i] == ' ' || raw[i] == '.') continue;
        const char c = upperLetter(raw[i]);
        part[size++] = isDosNameCharacter(static_cast<unsigned char>(c)) ? c : '_';
    }
    return std::string(part.data(), size);
}

// What a generated extension is made of: what follows the last dot.
std::string_view generatedExtensionSource(std::string_view codePage) {
    const std::size_t dot = codePage.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : codePage.substr(dot + 1);
}

// An 8.3 name, or one once its letters are upper-cased.
bool hasShortForm(std::string_view text, bool ignoringCase) {
    const std::size_t dot = text.find('.');
    const std::string_view base = text.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (base.empty() || base.size() > baseLength || extension.size() > extensionLength ||
        base.front() == blankLookingCode) {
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

void fillField(char* field, std::size_t width, std::string_view text) {
    std::size_t i = 0;
    for (; i < width && i < text.size(); ++i) {
        if (text[i] == '*') {
            std::fill(field + i, field + width, '?');
            return;
        }
        field[i] = text[i];
    }
    std::fill(field + i, field + width, ' ');
}

std::array<char, 11> fieldsOf(std::string_view name) {
    std::array<char, 11> fields{};
    const std::size_t dot = name.find('.');
    fillField(fields.data(), baseLength, name.substr(0, dot));
    fillField(fields.data() + baseLength, extensionLength,
              dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    return fields;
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

std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isDosNameCharacter(unsigned char c) {
    return dosNameCharacters[c];
}

bool isShortName(std::string_view text) {
    return hasShortForm(text, false);
}

bool isShortNameInAnyCase(std::string_view text) {
    return hasShortForm(text, true);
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

std::string_view codePageView(std::string_view hostName, std::string& scratch) {
    if (isAscii(hostName)) return hostName;
    scratch.clear();
    appendCodePageName(scratch, hostName);
    return scratch;
}

GeneratedParts generatedParts(std::string_view codePage) {
    const std::size_t dot = codePage.rfind('.');
    GeneratedParts parts{generatedPart(codePage.substr(0, dot), generatedStemLength),
                         generatedPart(generatedExtensionSource(codePage), extensionLength)};
    if (!parts.stem.empty() && parts.stem.front() == blankLookingCode) parts.stem.front() = '_';
    return parts;
}

std::string generatedName(const GeneratedParts& parts, unsigned number) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    const auto digitCount = static_cast<std::size_t>(end - digits.data());
    const std::size_t room = baseLength - 1 > digitCount ? baseLength - 1 - digitCount : 0;
    std::string name(std::string_view(parts.stem).substr(0, room));
    name.push_back('~');
    name.append(digits.data(), digitCount);
    if (!parts.extension.empty()) name.append(".").append(parts.extension);
    return name;
}

std::string dosExtension(std::string_view codePage) {
    if (isShortNameInAnyCase(codePage)) {
        const std::size_t dot = codePage.find('.');
        return dot == std::string_view::npos ? std::string() : upperCase(codePage.substr(dot + 1));
    }
    return generatedPart(generatedExtensionSource(codePage), extensionLength);
}

bool extensionFits(const NamePattern& pattern, std::string_view extension) {
    for (std::size_t i = 0; i < extensionLength; ++i) {
        const char p = pattern.fields[baseLength + i];
        const char c = i < extension.size() ? extension[i] : ' ';
        if (p != '?' && p != c) return false;
    }
    return true;
}

} // namespace platform
