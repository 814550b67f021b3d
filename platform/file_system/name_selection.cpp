#include "platform/file_system/name_selection.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

namespace platform {

namespace {

// Each gathered name: its length, a byte of flags and d_type, then its bytes.
constexpr std::size_t headerSize = 2;
constexpr std::size_t longestName = 255; // NAME_MAX: no host file system has longer names
constexpr unsigned char typeBits = 0x0F;
constexpr unsigned char inGroupBit = 0x10;
constexpr unsigned char longMatchBit = 0x20;
constexpr unsigned char mayKeepFormBit = 0x40;
constexpr std::size_t firstNamesSize = 16 * 1024;

// The number a name holds while its generated number is not yet known.
constexpr std::uint32_t numberPending = std::numeric_limits<std::uint32_t>::max();

constexpr std::size_t baseLength = 8;

std::uint32_t* words(PageBuffer& buffer) {
    return reinterpret_cast<std::uint32_t*>(buffer.data);
}

std::uint32_t wordAt(const PageBuffer& buffer, std::size_t index) {
    return reinterpret_cast<const std::uint32_t*>(buffer.data)[index];
}

const unsigned char* recordAt(const NameSelection& selection, std::size_t offset) {
    return reinterpret_cast<const unsigned char*>(selection.names.data) + offset;
}

std::size_t recordSize(const unsigned char* record) {
    return headerSize + record[0];
}

std::string_view hostNameOf(const unsigned char* record) {
    return {reinterpret_cast<const char*>(record + headerSize), record[0]};
}

std::uint32_t hashOf(std::string_view text) {
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Sorting by the first twelve bytes as numbers decides nearly every comparison without
// reading the names themselves, which lie all over memory; only names that share those bytes
// are compared further.
struct SortKey {
    std::uint64_t prefix = 0;
    std::uint32_t morePrefix = 0;
    std::uint32_t offset = 0;
};

std::uint64_t bigEndian(std::string_view name, std::size_t from, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + bytes; ++i)
        value = value << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return value;
}

// Where each name starts, in host-name order.
PageBuffer sortedOffsets(const NameSelection& selection) {
    PageBuffer keys;
    reserve(keys, selection.count * sizeof(SortKey));
    auto* sorted = reinterpret_cast<SortKey*>(keys.data);
    for (std::size_t i = 0, offset = 0; i < selection.count; ++i) {
        const unsigned char* record = recordAt(selection, offset);
        const std::string_view name = hostNameOf(record);
        sorted[i] = {bigEndian(name, 0, 8), static_cast<std::uint32_t>(bigEndian(name, 8, 4)),
                     static_cast<std::uint32_t>(offset)};
        offset += recordSize(record);
    }
    std::sort(sorted, sorted + selection.count, [&selection](const SortKey& a, const SortKey& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (a.morePrefix != b.morePrefix) return a.morePrefix < b.morePrefix;
        return hostNameOf(recordAt(selection, a.offset)) < hostNameOf(recordAt(selection, b.offset));
    });
    PageBuffer offsets;
    reserve(offsets, selection.count * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < selection.count; ++i)
        words(offsets)[i] = sorted[i].offset;
    return offsets;
}

// The upper-case code page form of a name, the DOS name it has when it keeps its 8.3 form.
std::string keptFormOf(std::string_view hostName, std::string& scratch) {
    return upperCase(codePageView(hostName, scratch));
}

// The 8.3 names kept so far, to find a second host name with the same one (a name that
// differs only in case): that one gets a generated name. Open addressing over slots of the
// name's offset + 1 and its hash.
struct KeptNames {
    PageBuffer slots;
    std::size_t capacity = 0;
};

KeptNames keptNamesFor(std::size_t names) {
    KeptNames kept;
    kept.capacity = names + names / 2 + 1;
    reserve(kept.slots, kept.capacity * 2 * sizeof(std::uint32_t));
    return kept;
}

// False when the name is kept already.
bool keepName(KeptNames& kept, const NameSelection& selection, std::string_view name,
              std::size_t offset) {
    const std::uint32_t hash = hashOf(name);
    std::uint32_t* slots = words(kept.slots);
    std::string scratch;
    for (std::size_t i = hash % kept.capacity;; i = (i + 1) % kept.capacity) {
        std::uint32_t* slot = slots + 2 * i;
        if (slot[0] == 0) {
            slot[0] = static_cast<std::uint32_t>(offset + 1);
            slot[1] = hash;
            return true;
        }
        if (slot[1] == hash &&
            keptFormOf(hostNameOf(recordAt(selection, slot[0] - 1)), scratch) == name)
            return false;
    }
}

// The numbers that generated names, and kept names of their form, have taken: for each
// space of names (the part before "~" and the extension) the runs of numbers taken, so that
// the first free number after a run of thousands is found at once. A run is keyed by its
// space and its first number, packed in two words so that keys compare fast: the 6
// characters before "~" and the first 2 of the extension, then the third above the number.
struct NameSpace {
    std::uint64_t characters = 0;
    std::uint64_t lastCharacter = 0; // shifted above the 32 bits of a number
};

struct RunStart {
    std::uint64_t characters = 0;
    std::uint64_t lastCharacterAndNumber = 0;
    auto operator<=>(const RunStart&) const = default;
};

using TakenNumbers = std::map<RunStart, std::uint32_t>; // the last number of each run

NameSpace nameSpaceOf(std::string_view beforeTilde, std::string_view extension) {
    const auto at = [](std::string_view text, std::size_t i) -> std::uint64_t {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    NameSpace space;
    for (std::size_t i = 0; i < 6; ++i)
        space.characters = space.characters << 8 | at(beforeTilde, i);
    space.characters = (space.characters << 8 | at(extension, 0)) << 8 | at(extension, 1);
    space.lastCharacter = at(extension, 2) << 32;
    return space;
}

RunStart runStart(const NameSpace& space, std::uint32_t number) {
    return {space.characters, space.lastCharacter | number};
}

// The run of the space that holds number, if any.
TakenNumbers::iterator runHolding(TakenNumbers& taken, const NameSpace& space,
                                  std::uint32_t number) {
    auto after = taken.upper_bound(runStart(space, number));
    if (after == taken.begin()) return taken.end();
    const auto run = std::prev(after);
    if (run->first < runStart(space, 0) || run->second < number) return taken.end();
    return run;
}

void takeNumber(TakenNumbers& taken, const NameSpace& space, std::uint32_t number) {
    if (runHolding(taken, space, number) != taken.end()) return;
    const auto before = number > 1 ? runHolding(taken, space, number - 1) : taken.end();
    const auto after = taken.find(runStart(space, number + 1));
    std::uint32_t last = number;
    if (after != taken.end()) {
        last = after->second;
        taken.erase(after);
    }
    if (before != taken.end()) {
        before->second = last;
    } else {
        taken.emplace(runStart(space, number), last);
    }
}

// A kept 8.3 name of the form a generated name has ("LONGNA~1.MOD") takes its number.
void takeKeptNumber(TakenNumbers& taken, std::string_view keptName) {
    const std::size_t dot = keptName.find('.');
    const std::string_view base = keptName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : keptName.substr(dot + 1);
    const std::size_t tilde = base.rfind('~');
    if (tilde == std::string_view::npos) return;
    const std::string_view digits = base.substr(tilde + 1);
    // Generated numbers have no leading zero; a kept name has at most 7 digits.
    if (digits.empty() || digits.front() == '0') return;
    std::uint32_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    takeNumber(taken, nameSpaceOf(base.substr(0, tilde), extension), number);
}

// Takes the smallest free number from `from` on in the spaces of these parts: while the
// number has d digits, the stem is cut to 7 - d characters, so each count of digits has a
// space of its own. Every number below `from` must be taken already.
std::uint32_t takeFreeNumber(TakenNumbers& taken, const GeneratedParts& parts,
                             std::uint32_t from) {
    std::uint64_t first = 1;
    std::size_t digits = 1;
    for (; first * 10 <= from; first *= 10)
        ++digits;
    for (;; ++digits, first *= 10) {
        const std::size_t room = baseLength - 1 > digits ? baseLength - 1 - digits : 0;
        const NameSpace space =
            nameSpaceOf(std::string_view(parts.stem).substr(0, room), parts.extension);
        auto number = static_cast<std::uint32_t>(std::max<std::uint64_t>(first, from));
        if (const auto run = runHolding(taken, space, number); run != taken.end())
            number = run->second + 1;
        if (number < first * 10) {
            takeNumber(taken, space, number);
            return number;
        }
    }
}

void numberEntries(NameSelection& selection) {
    reserve(selection.numbers, selection.count * sizeof(std::uint32_t));
    std::uint32_t* numbers = words(selection.numbers);
    // Every 8.3 name is kept before any number is given, in host-name order, so a second
    // host name that differs only in case keeps no 8.3 form of its own.
    KeptNames kept = keptNamesFor(selection.mayKeepForm);
    TakenNumbers taken;
    std::string scratch;
    for (std::size_t i = 0; i < selection.count; ++i) {
        const std::size_t offset = words(selection.order)[i];
        const unsigned char* record = recordAt(selection, offset);
        if (record[1] & mayKeepFormBit) {
            const std::string name = keptFormOf(hostNameOf(record), scratch);
            numbers[i] = keepName(kept, selection, name, offset) ? 0 : numberPending;
            if (numbers[i] == 0) takeKeptNumber(taken, name);
        } else {
            numbers[i] = record[1] & inGroupBit ? numberPending : 0;
        }
    }
    kept = {};
    // Host-name order mostly brings the names of one stem together: each takes up after the
    // one before, since every number below that one's is taken.
    GeneratedParts previous;
    std::uint32_t previousNumber = 0;
    for (std::size_t i = 0; i < selection.count; ++i) {
        if (numbers[i] != numberPending) continue;
        const unsigned char* record = recordAt(selection, words(selection.order)[i]);
        GeneratedParts parts = generatedParts(codePageView(hostNameOf(record), scratch));
        const bool sameStem = previousNumber != 0 && parts.stem == previous.stem &&
                              parts.extension == previous.extension;
        numbers[i] = takeFreeNumber(taken, parts, sameStem ? previousNumber + 1 : 1);
        previous = std::move(parts);
        previousNumber = numbers[i];
    }
}

} // namespace

NameSelection nameSelectionFor(std::string_view resolvedComponent) {
    NameSelection selection;
    selection.pattern = namePatternOf(resolvedComponent);
    if (!selection.pattern.wildcards) selection.literal = resolvedComponent;
    return selection;
}

NameSelection extensionGroupOf(std::string_view hostName) {
    std::string scratch;
    NameSelection selection;
    selection.pattern = namePatternOf("*." + dosExtension(codePageView(hostName, scratch)));
    return selection;
}

void addHostName(NameSelection& selection, std::string_view hostName, unsigned char type) {
    if (selection.named || hostName.empty() || hostName == "." || hostName == ".." ||
        hostName.size() > longestName)
        return;
    const std::string_view codePage = codePageView(hostName, selection.scratch);
    const bool mayKeepForm = isShortNameInAnyCase(codePage);
    const bool inGroup = extensionFits(selection.pattern, dosExtension(codePage));
    // The resolving rule can only give the literal from a name of its length or one less
    // (the dot it puts before a ninth character).
    const std::size_t literalSize = selection.literal.size();
    const bool longMatch = literalSize != 0 &&
                           (codePage.size() == literalSize || codePage.size() + 1 == literalSize) &&
                           resolveComponent(codePage) == selection.literal;
    if (!inGroup && !longMatch) return;
    const std::size_t size = headerSize + hostName.size();
    // Offsets are 32 bits: a directory with gigabytes of names is read no further.
    if (selection.namesSize + size > std::numeric_limits<std::uint32_t>::max()) return;
    if (selection.namesSize + size > selection.names.capacity)
        reserve(selection.names,
                std::max({firstNamesSize, selection.namesSize + size, 2 * selection.names.capacity}));
    auto* record = reinterpret_cast<unsigned char*>(selection.names.data) + selection.namesSize;
    record[0] = static_cast<unsigned char>(hostName.size());
    record[1] = static_cast<unsigned char>((type & typeBits) | (inGroup ? inGroupBit : 0) |
                                           (longMatch ? longMatchBit : 0) |
                                           (inGroup && mayKeepForm ? mayKeepFormBit : 0));
    std::memcpy(record + headerSize, hostName.data(), hostName.size());
    selection.namesSize += size;
    ++selection.count;
    if (inGroup && mayKeepForm) ++selection.mayKeepForm;
}

void nameEntries(NameSelection& selection) {
    if (selection.named) return;
    selection.named = true;
    if (selection.count == 0) return;
    selection.order = sortedOffsets(selection);
    numberEntries(selection);
}

std::optional<NamedEntry> nextEntry(const NameSelection& selection, EntryCursor& cursor) {
    if (!selection.named || cursor.position >= selection.count) return std::nullopt;
    const unsigned char* record = recordAt(selection, wordAt(selection.order, cursor.position));
    const std::uint32_t number = wordAt(selection.numbers, cursor.position);
    ++cursor.position;
    NamedEntry entry;
    entry.hostName = hostNameOf(record);
    entry.type = record[1] & typeBits;
    entry.longNameMatch = (record[1] & longMatchBit) != 0;
    if (!(record[1] & inGroupBit)) return entry;
    std::string scratch;
    const std::string_view codePage = codePageView(entry.hostName, scratch);
    entry.dosName = number == 0 ? upperCase(codePage) : generatedName(generatedParts(codePage), number);
    entry.dosNameMatch = matchesPattern(selection.pattern, entry.dosName);
    return entry;
}

} // namespace platform
