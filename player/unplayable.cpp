/*
 * Turns the reason why something cannot be played into a full text, an exit status and a few words
 * for lists. The table holds one template for each reason, unplayableMessage looks the reason up,
 * and filledIn puts the names at hand into both of its texts. unreadable comes before that: it
 * derives the reason from what is known about a file that was read, for the caller to pass on. A
 * new reason needs a row in the table, or its message comes out empty.
 */
#include "player/unplayable.h"

#include "player/engine/module_file.h"

#include <array>
#include <span>
#include <cerrno>
#include <string_view>
#include <utility>

namespace player {
namespace {

// Ends with its own line end, so a template that closes with {usage} adds none.
constexpr std::string_view usageAdvice =
    "What to do: name a module file, a folder, an archive or a play list, for example:\n"
    "vorn /home/me/mods/SONG.MOD   or   vorn /home/me/mods\n"
    "or, to write it as a WAV file:  vorn --output song.wav /home/me/mods/SONG.MOD\n";

// The texts are views, so they must point at something that lives as long as the table, as string
// literals do.
struct Entry {
    Unplayable why;
    int status;
    std::string_view text; // {argument}, {directory}, {name}, {hostDirectory}, {path},
                           // {reason}, {limit} and {usage} stand for their texts
    std::string_view brief = {}; // the same in a few words, for a file that a list passes over
};

// The size must be raised with each new row, as a row too many does not compile. The order of rows
// carries no meaning, but of two rows for the same reason only the first would be found. Rows
// without a brief text give an empty one. The status tells a wrong command line (exitUsage) from a
// file or folder that cannot be used (exitBadFile).
constexpr std::array<Entry, 17> messages{{
    {Unplayable::noModuleGiven, exitUsage, "vorn: no module file was given.\n{usage}"},
    {Unplayable::folderNotFound, exitBadFile,
     "vorn: cannot find the folder of \"{argument}\".\n"
     "No folder on this machine answers to \"{directory}\".\n"
     "What to do: check the module folder, the first line of vornload.cfg\n"
     "(run vorncfg to change it); it must end with \"/\" or \"\\\".\n"},
    {Unplayable::fileNotFound, exitBadFile,
     "vorn: cannot find \"{name}\" in {hostDirectory}.\n"
     "It may have been renamed or removed since the listing was drawn.\n"
     "What to do: return to the fresh listing and pick the file again.\n"},
    {Unplayable::folder, exitBadFile,
     "vorn: {path} is a folder, not a module file.\n"
     "What to do: pick a file; folders cannot be played.\n", "a folder"},
    {Unplayable::notRegularFile, exitBadFile,
     "vorn: {path} is not a regular file (a device, pipe or socket).\n"
     "What to do: pick a module file.\n", "not a regular file"},
    {Unplayable::readDenied, exitBadFile,
     "vorn: cannot read {path}: {reason}.\n"
     "What to do: make the file readable for you and its folder searchable,\n"
     "for example with chmod u+r and chmod u+x, or pick another file.\n", "{reason}"},
    {Unplayable::readFailed, exitBadFile,
     "vorn: cannot read {path}: {reason}.\nWhat to do: pick another file.\n", "{reason}"},
    {Unplayable::tooLarge, exitBadFile,
     "vorn: {path} is larger than any module (over {limit} MB).\n"
     "What to do: pick a module file.\n", "larger than any module"},
    {Unplayable::notAModule, exitBadFile,
     "vorn: {path} is not a module that vorn can play.\n"
     "The decoder says: {reason}.\n"
     "What to do: pick another file; vorn plays the module formats of\n"
     "libopenmpt (MOD, S3M, XM, IT and many more).\n", "{reason}"},
    {Unplayable::archiveBroken, exitBadFile,
     "vorn: cannot unpack {path}: {reason}.\n"
     "The archive is damaged, or of a kind that vorn cannot read.\n"
     "What to do: fetch the archive again, or pick another file.\n", "broken archive ({reason})"},
    {Unplayable::archiveEncrypted, exitBadFile,
     "vorn: {path} is encrypted; vorn does not read archives that need a password.\n"
     "What to do: unpack it with its password, then play the module file.\n", "encrypted"},
    {Unplayable::noModulesInside, exitBadFile,
     "vorn: {path} holds no module file that vorn plays.\n"
     "What to do: pick another archive or folder; vorn plays the module formats of\n"
     "libopenmpt (MOD, S3M, XM, IT and many more).\n", "no module files inside"},
    {Unplayable::unpacksTooLarge, exitBadFile,
     "vorn: {path} unpacks to more than any module (over {limit} MB); it is not unpacked.\n"
     "What to do: pick another file.\n", "unpacks to more than {limit} MB"},
    {Unplayable::memberNotFound, exitBadFile,
     "vorn: {path} is no longer in its archive.\n"
     "What to do: play the archive again.\n", "no longer in the archive"},
    {Unplayable::nothingPlays, exitBadFile,
     "vorn: nothing that was named can be played.\n{reason}\n"
     "What to do: name module files, folders, archives or play lists that hold them.\n"},
    {Unplayable::subsongNotANumber, exitUsage,
     "vorn: --subsong needs the number of a subsong, counted from 1 (not \"{subsong}\").\n"
     "What to do: for the second subsong, for example:  vorn --subsong 2 SONG.MOD\n"},
    {Unplayable::noSuchSubsong, exitUsage,
     "vorn: {path} has {subsongs}, not {subsong}.\n"
     "What to do: give --subsong a number from 1 to {count}, or leave it out for all of them.\n"},
}};

using Fields = std::span<const std::pair<std::string_view, std::string>>;

// Field by field from the left, so that a name holding "{...}" stays as it is.
std::string filledIn(std::string_view text, Fields fields) {
    // Values go straight into the result and are not searched again. For "{path} is a folder" and
    // a path of "/mods/{name}", the result is "/mods/{name} is a folder", even though {name} is a
    // field too.
    std::string filled;
    while (!text.empty()) {
        const std::size_t open = text.find('{');
        // Without a further brace, open is npos and this takes all the remaining text, after which
        // the loop ends.
        filled.append(text.substr(0, open));
        if (open == std::string_view::npos) break;
        text.remove_prefix(open);
        bool replaced = false;
        // A field is compared with its closing brace included, so {subsong} does not match the
        // start of {subsongs} and the order of the fields does not matter.
        for (const auto& [field, value] : fields)
            if (text.starts_with(field)) {
                filled += value;
                text.remove_prefix(field.size());
                replaced = true;
                break;
            }
        // A brace that starts no known field is copied as a plain character. Stepping over it is
        // also what lets the loop go on, since the next search would find the same brace again.
        if (!replaced) {
            filled += text.front();
            text.remove_prefix(1);
        }
    }
    return filled;
}

} // namespace

UnplayableMessage unplayableMessage(Unplayable why, const UnplayableNames& names) {
    // Every field is prepared whichever reason is asked for, so names that do not apply may stay
    // empty as long as that reason's template does not use them. The limit is divided as a whole
    // number, so a part of a megabyte is dropped. A count of 1 gives "1 subsong", and 0 or 3 give
    // "0 subsongs" and "3 subsongs".
    const std::pair<std::string_view, std::string> fields[] = {
        {"{argument}", names.argument},
        {"{directory}", names.directory},
        {"{name}", names.name},
        {"{hostDirectory}", names.hostDirectory},
        {"{path}", names.path},
        {"{reason}", names.reason},
        {"{limit}", std::to_string(moduleReadLimit / (1024 * 1024))},
        {"{usage}", std::string(usageAdvice)},
        {"{subsongs}", std::to_string(names.subsongs) + (names.subsongs == 1 ? " subsong" : " subsongs")},
        {"{subsong}", names.subsong},
        {"{count}", std::to_string(names.subsongs)},
    };
    // The brief text goes through the same fields, so "broken archive ({reason})" carries the same
    // reason as the long text.
    for (const Entry& entry : messages)
        if (entry.why == why)
            return {filledIn(entry.text, fields), entry.status, filledIn(entry.brief, fields)};
    // No row has this reason: the caller gets a message with nothing filled in.
    return {};
}

// Gives true when the file cannot be used, with the reason in why; on false, why is left as it was
// and must not be read as an answer.
bool unreadable(const ModuleFile& file, Unplayable& why) {
    // The order of the tests decides which reason wins. A folder is not a regular file either, so
    // it is tested first to get its own message. A read error comes before the size, and only
    // EACCES and EPERM lead to the advice about permissions; another error, such as EIO, becomes
    // readFailed.
    if (file.directory)
        why = Unplayable::folder;
    else if (!file.regular)
        why = Unplayable::notRegularFile;
    else if (file.error != 0)
        why = file.error == EACCES || file.error == EPERM ? Unplayable::readDenied
                                                          : Unplayable::readFailed;
    else if (file.tooLarge)
        why = Unplayable::tooLarge;
    else
        return false;
    return true;
}

} // namespace player
