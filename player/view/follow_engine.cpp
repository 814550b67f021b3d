#include "player/view/follow_engine.h"

#include "console/text_console.h"
#include "player/bus/engine_link.h"
#include "player/bus/mpris_service.h"
#include "player/engine/engine.h"
#include "player/engine/facts_reader.h"
#include "player/view/session_keys.h"
#include "player/view/session_screen.h"

namespace player {

namespace {

// The list's new entries into the view and to the reader, the facts read into the view.
void followList(SessionView& session, Engine& engine, FactsReader& reader) {
    const std::vector<PlayListEntry> added = takeNewEntries(engine);
    if (!added.empty()) {
        session.listed = true;
        addListEntries(session.list, added);
        addEntriesToRead(reader, added);
    }
    for (ReadFacts& read : takeReadFacts(reader))
        if (!session.list.read[read.entry])
            setEntryFacts(session.list, read.entry, std::move(read.facts));
}

} // namespace

int followEngine(console::TextConsole& console, SessionView& session, Engine& engine,
                 std::string indexPath) {
    int patternLines = 0; // as asked of the engine
    std::uint64_t serial = 0; // of the snapshot taken last
    // The desktop's media controls, through the session bus when there is one; their
    // commands wake this loop through the engine's wake-up.
    BusCommandQueue busCommands(engine.published.wakeFd);
    MprisService bus;
    PlayerSnapshot shown;
    startMpris(bus, busCommands, shown);
    FactsReader reader;
    startFactsReader(reader, engine.published.wakeFd, std::move(indexPath));
    for (;;) {
        const KeysTaken keys = takeKeys(console, session, &engine.commands);
        if (keys.leave) break;
        bool quit = false;
        for (const BusCommand& command : takeBusCommands(busCommands)) {
            quit = quit || command.kind == BusCommandKind::quit;
            for (const EngineCommand& step : engineCommandsOf(command, session.song.songEnd))
                pushCommand(engine.commands, step);
        }
        if (quit) break;
        const int wanted = showsPattern(session.textRows) ? textRowCount : 0;
        if (wanted != patternLines) {
            patternLines = wanted;
            pushCommand(engine.commands, {CommandKind::showPattern, wanted});
        }
        takeLatestSnapshot(engine, session.song, serial);
        if (session.song.ended) break;
        followList(session, engine, reader);
        const auto now = std::chrono::steady_clock::now();
        takeHeardFigures(session.song, now);
        shown = playerSnapshotOf(session.song, shown, now);
        publishSnapshot(bus, shown);
        // The pattern shows once the engine has published its cells, not empty before.
        const bool cellsComing =
            session.song.pattern.lines.size() != static_cast<std::size_t>(patternLines);
        // Each wake-up is a frame due, a key or news of the engine: the figures are looked at.
        if (!cellsComing) redrawIfChanged(console, session, true);
        // Paused, nothing on the screen moves until a key or the engine says so.
        console::waitForKeyTimeoutOrWake(
            console, session.song.paused ? -1 : msUntilNextFrame(session), engine.published.wakeFd);
        takeEngineWake(engine);
    }
    stopEngine(engine);
    takeLatestSnapshot(engine, session.song, serial);
    return 0;
}

} // namespace player
