// The player on a session bus (MPRIS), against a private dbus-daemon started here and
// playerctl, a client written elsewhere: what it reads of the snapshot published, the commands
// its calls become, PropertiesChanged as a monitor sees it, two players at once, and a bus
// that goes away or is not there. The player is a small program of lines (mpris_probe) that
// publishes what it is told and prints the commands it takes.

#include "player/bus/bus_command.h"
#include "player/bus/engine_link.h"
#include "player/bus/mpris_values.h"
#include "tests/support/alsa_home.h"
#include "tests/support/command_output.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/files.h"
#include "tests/support/private_bus.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

namespace {

using namespace std::chrono_literals;
using testing_support::outputHolds;
using testing_support::PrivateBus;
using testing_support::PtyProgram;
using testing_support::PtySession;

const std::string probePath = std::string(TEST_PROGRAMS_DIR) + "/mpris_probe";

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

PtyProgram programOn(const std::string& path, std::vector<std::string> arguments,
                     const std::string& address) {
    PtyProgram program{path, std::move(arguments), {}, {}, 25, 200};
    program.environment = {"DBUS_SESSION_BUS_ADDRESS=" + address, "XDG_RUNTIME_DIR"};
    return program;
}

// What a command prints: its standard output, the last line break taken off.
std::string run(const std::string& address, const std::string& command) {
    const std::string line = "DBUS_SESSION_BUS_ADDRESS='" + address + "' timeout 10 " + command +
                             " 2>/dev/null";
    std::string out = testing_support::commandOutput(line);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void tell(PtySession& probe, const std::string& line) {
    testing_support::sendBytes(probe, line + "\n");
}

// Asks the probe for its bus's state until it says this one, for a few seconds at most.
bool untilState(PtySession& session, std::string_view state) {
    const std::string answer = "state " + std::string(state);
    for (int tries = 0; tries < 100; ++tries) {
        const std::size_t seen = session.output.size();
        tell(session, "state?");
        if (!outputHolds(session, "\nstate ", 2s)) return false;
        testing_support::pumpFor(session, 20ms);
        if (session.output.find(answer, seen) != std::string::npos) return true;
        session.output.erase(0, seen);
    }
    return false;
}

struct Mpris : ::testing::Test {
    std::optional<PrivateBus> bus;

    void SetUp() override {
        if (!installed("playerctl") || !installed("dbus-monitor") ||
            !installed("/usr/bin/dbus-daemon"))
            GTEST_SKIP() << "dbus-daemon, dbus-monitor or playerctl is not installed";
        bus.emplace();
        ASSERT_FALSE(bus->address.empty()) << bus->daemon->output;
    }

    PtyProgram probe() const { return programOn(probePath, {}, bus->address); }

    // vorn on the bus, in a terminal 80 columns wide, with home as its HOME.
    PtyProgram vornOn(std::vector<std::string> arguments, const std::filesystem::path& home) const {
        PtyProgram program = programOn(VORN_PATH, std::move(arguments), bus->address);
        program.columns = 80;
        program.environment.push_back("HOME=" + home.string());
        program.environment.push_back("VORN_PLAYER");
        return program;
    }

    // The probe once it owns its name, which it says.
    void untilConnected(PtySession& session) const {
        ASSERT_TRUE(untilState(session, "connected")) << session.output;
    }

    std::string playerctl(const std::string& arguments) const {
        return run(bus->address, "playerctl " + arguments);
    }
};

// playerctl reads the snapshot as published, and finds it changed as soon as it is.
TEST_F(Mpris, PlayerctlReadsStatusMetadataAndPosition) {
    PtySession session(probe());
    untilConnected(session);
    tell(session, "artist Ann Artist");
    tell(session, "title Trip to Space");
    tell(session, "path /music/space trek.mod");
    tell(session, "length 83.5");
    tell(session, "track 7");
    tell(session, "status paused");
    tell(session, "position 12.25");
    tell(session, "gain -600");
    tell(session, "loop Playlist");
    testing_support::pumpFor(session, 200ms);
    EXPECT_EQ(playerctl("-p vorn status"), "Paused");
    EXPECT_EQ(playerctl("-p vorn metadata --format "
                        "'{{mpris:trackid}}|{{xesam:title}}|{{xesam:artist}}|{{mpris:length}}|"
                        "{{xesam:url}}'"),
              "'/org/vorn/track/7'|Trip to Space|Ann Artist|83500000|"
              "file:///music/space%20trek.mod");
    // Paused: the position is where the song stands.
    EXPECT_EQ(playerctl("-p vorn position"), "12.250000");
    EXPECT_EQ(playerctl("-p vorn loop"), "Playlist");
    EXPECT_EQ(playerctl("-p vorn volume"), "0.501187");
    tell(session, "status playing");
    testing_support::pumpFor(session, 300ms);
    EXPECT_EQ(playerctl("-p vorn status"), "Playing");
    // Playing: counted on from where it was published.
    const double playing = std::stod(playerctl("-p vorn position"));
    EXPECT_GT(playing, 12.5);
    EXPECT_LT(playing, 20.0);
}

// Every call becomes one command record, in the player's units; a position for another track
// is ignored, as the interface says.
TEST_F(Mpris, CallsBecomeCommandsInTheQueue) {
    const testing_support::ScratchDirectory scratch;
    const std::filesystem::path module = scratch.path / "two words.mod";
    testing_support::writeBytes(module, tools::moduleBytes(testing_support::tuneNamed("DRIFT.MOD")));
    testing_support::writeBytes(scratch.path / "notes.txt", "not a module at all\n");
    PtySession session(probe());
    untilConnected(session);
    tell(session, "track 3");
    testing_support::pumpFor(session, 100ms);
    const struct {
        std::string arguments;
        std::string command;
    } cases[] = {
        {"play-pause", "command playPause"},
        {"play", "command play"},
        {"pause", "command pause"},
        {"stop", "command stop"},
        {"next", "command next"},
        {"previous", "command previous"},
        {"position 10", "command seekTo 10"},
        {"position 5+", "command seekBy 5"},
        {"position 2.5-", "command seekBy -2.5"},
        {"volume 0.5", "command setVolume -602"},
        {"volume 0", "command setVolume " + std::to_string(player::silentGainMillibel)},
        {"loop Track", "command setLoop Track"},
        {"shuffle On", "command setShuffle 1"},
        {"open 'file://" + scratch.path.string() + "/two%20words.mod'",
         "command openFile " + module.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::size_t seen = session.output.size();
        playerctl("-p vorn " + c.arguments);
        EXPECT_TRUE(outputHolds(session, c.command + "\r\n")) << session.output.substr(seen);
        session.output.erase(0, session.output.size());
    }
    // SetPosition for a track that no longer plays.
    run(bus->address, "dbus-send --session --type=method_call --print-reply "
                      "--dest=org.mpris.MediaPlayer2.vorn /org/mpris/MediaPlayer2 "
                      "org.mpris.MediaPlayer2.Player.SetPosition objpath:/org/vorn/track/2 "
                      "int64:1000000");
    // Files that are no modules, or not there, are refused while the caller waits.
    for (const std::string& uri : {"file://" + scratch.path.string() + "/notes.txt",
                                  "file://" + scratch.path.string() + "/gone.mod",
                                  "file://" + scratch.path.string()})
        run(bus->address, "dbus-send --session --type=method_call --print-reply "
                          "--dest=org.mpris.MediaPlayer2.vorn /org/mpris/MediaPlayer2 "
                          "org.mpris.MediaPlayer2.Player.OpenUri string:'" + uri + "'");
    playerctl("-p vorn next");
    EXPECT_TRUE(outputHolds(session, "command next\r\n"));
    EXPECT_EQ(session.output.find("seekTo"), std::string::npos) << session.output;
    EXPECT_EQ(session.output.find("openFile"), std::string::npos) << session.output;
}

// A monitor on the bus sees PropertiesChanged for each change published and Seeked for a
// jump, and no signal for a position that only moves on as the song plays.
TEST_F(Mpris, EachChangeIsSignalledAsAMonitorSees) {
    PtySession session(probe());
    untilConnected(session);
    PtySession monitor(programOn("/usr/bin/dbus-monitor",
                                 {"--address", bus->address, "type='signal',path='/org/mpris/MediaPlayer2'"},
                                 bus->address));
    ASSERT_TRUE(outputHolds(monitor, "NameAcquired")) << monitor.output;
    tell(session, "position 30");
    const struct {
        const char* line;
        std::vector<std::string> seen;
    } cases[] = {
        {"status paused", {"\"PlaybackStatus\"", "\"Paused\""}},
        {"title Another Song", {"\"Metadata\"", "\"Another Song\""}},
        {"loop Track", {"\"LoopStatus\"", "\"Track\""}},
        {"shuffle 1", {"\"Shuffle\""}},
        {"gain 600", {"\"Volume\""}},
        {"next 0", {"\"CanGoNext\""}},
        {"jump", {"member=Seeked", "int64 30000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        tell(session, c.line);
        for (const std::string& text : c.seen)
            EXPECT_TRUE(outputHolds(monitor, text)) << monitor.output;
    }
    EXPECT_EQ(monitor.output.find("\"Position\""), std::string::npos) << monitor.output;
}

// Two players at once: the second owns the name of its own instance, and each hears only
// the calls made to it.
TEST_F(Mpris, TwoPlayersAtOnceEachOwnTheirName) {
    PtySession first(probe());
    untilConnected(first);
    PtySession second(probe());
    untilConnected(second);
    const std::string instance = "vorn.instance" + std::to_string(second.child);
    EXPECT_NE(second.output.find("state connected org.mpris.MediaPlayer2." + instance),
              std::string::npos)
        << second.output;
    const std::string listed = playerctl("-l");
    EXPECT_NE(listed.find("vorn\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(instance), std::string::npos) << listed;
    playerctl("-p " + instance + " next");
    EXPECT_TRUE(outputHolds(second, "command next\r\n")) << second.output;
    playerctl("-p vorn previous");
    EXPECT_TRUE(outputHolds(first, "command previous\r\n")) << first.output;
    testing_support::pumpFor(first, 100ms);
    testing_support::pumpFor(second, 100ms);
    EXPECT_EQ(first.output.find("command next"), std::string::npos) << first.output;
    EXPECT_EQ(second.output.find("command previous"), std::string::npos) << second.output;
}

// A bus that stops answering (its daemon stopped) holds neither the player nor its end: the
// service's thread waits on nothing but its own wake-up and the socket.
TEST_F(Mpris, ABusThatStopsAnsweringHoldsNothing) {
    PtySession session(probe());
    untilConnected(session);
    testing_support::signalProgram(*bus->daemon, SIGSTOP);
    for (int i = 0; i < 20; ++i)
        tell(session, "position " + std::to_string(i) + "\nstatus " + (i % 2 ? "paused" : "playing"));
    ASSERT_TRUE(untilState(session, "connected")) << "the player answers";
    const auto start = std::chrono::steady_clock::now();
    testing_support::sendBytes(session, "\x04");
    EXPECT_EQ(testing_support::waitForExit(session, 2s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    testing_support::signalProgram(*bus->daemon, SIGCONT);
}

// The bus killed under the player, or none there at all: the player goes on, says nothing,
// and ends as it would have.
TEST_F(Mpris, ABusThatGoesAwayOrIsNotThereChangesNothingForThePlayer) {
    {
        PtySession session(probe());
        untilConnected(session);
        testing_support::signalProgram(*bus->daemon, SIGKILL);
        ASSERT_EQ(testing_support::waitForExit(*bus->daemon), 128 + SIGKILL);
        EXPECT_TRUE(untilState(session, "gone")) << session.output;
        session.output.clear();
        tell(session, "status paused");
        testing_support::sendBytes(session, "\x04"); // the end of the input
        EXPECT_EQ(testing_support::waitForExit(session), 0);
        EXPECT_EQ(session.output, "status paused\r\nended\r\n");
    }
    for (const std::string address : {"unix:path=/nonexistent/bus", "nonsense"}) {
        SCOPED_TRACE(address);
        PtySession session(programOn(probePath, {}, address));
        EXPECT_TRUE(untilState(session, "gone")) << session.output;
        testing_support::sendBytes(session, "\x04");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
    }
}

// vorn itself on the bus, without a sound device: what playerctl reads is the song playing,
// and what it asks, the screen shows.
TEST_F(Mpris, VornAnswersPlayerctlAndDoesWhatItAsks) {
    testing_support::ScratchDirectory scratch;
    const std::filesystem::path mods = scratch.path / "mods";
    std::filesystem::create_directories(mods);
    for (const char* name : {"DRIFT.MOD", "NIGHTRUN.MOD"}) {
        tools::DemoTune tune = testing_support::longTune(testing_support::tuneNamed(name));
        tune.title = std::string("tune ") + name;
        testing_support::writeBytes(mods / name, tools::moduleBytes(tune));
    }
    const std::filesystem::path opened = scratch.path / "elsewhere" / "OPENED.MOD";
    std::filesystem::create_directories(opened.parent_path());
    tools::DemoTune openedTune = testing_support::longTune(testing_support::tuneNamed("DRIFT.MOD"));
    openedTune.title = "tune OPENED.MOD";
    testing_support::writeBytes(opened, tools::moduleBytes(openedTune));
    testing_support::writeBytes(scratch.path / "notes.txt", "not a module\n");
    testing_support::routeSoundToMissingCard(scratch.path);
    PtyProgram program = vornOn({"--all", (mods / "DRIFT.MOD").string()}, scratch.path);
    PtySession vorn(program);
    const auto shows = [&](const std::string& text) {
        return testing_support::pumpUntil(
            vorn, [&](const auto& s) { return testing_support::screenContains(s, text); });
    };
    ASSERT_TRUE(shows("Playing")) << testing_support::dump(vorn.screen);
    std::string status;
    for (int tries = 0; tries < 100 && status != "Playing"; ++tries) {
        testing_support::pumpFor(vorn, 20ms);
        status = playerctl("-p vorn status");
    }
    EXPECT_EQ(status, "Playing");
    EXPECT_EQ(playerctl("-p vorn metadata --format '{{xesam:title}}|{{xesam:url}}'"),
              "tune DRIFT.MOD|file://" + (mods / "DRIFT.MOD").string());
    playerctl("-p vorn play-pause");
    EXPECT_TRUE(shows("Paused")) << testing_support::dump(vorn.screen);
    testing_support::pumpFor(vorn, 100ms);
    EXPECT_EQ(playerctl("-p vorn status"), "Paused");
    playerctl("-p vorn play");
    EXPECT_TRUE(shows("Playing")) << testing_support::dump(vorn.screen);
    playerctl("-p vorn position 12");
    EXPECT_TRUE(shows("0:12 /")) << testing_support::dump(vorn.screen);
    playerctl("-p vorn volume 0.5");
    EXPECT_TRUE(shows("Volume -6.0 dB")) << testing_support::dump(vorn.screen);
    playerctl("-p vorn loop Playlist");
    EXPECT_TRUE(shows("At the end: Repeat the list")) << testing_support::dump(vorn.screen);
    // A position asked for lands there, not on a whole second (paused, so that it stays).
    playerctl("-p vorn pause");
    EXPECT_TRUE(shows("Paused")) << testing_support::dump(vorn.screen);
    playerctl("-p vorn position 6.3");
    EXPECT_TRUE(shows("0:06 /")) << testing_support::dump(vorn.screen);
    EXPECT_NEAR(std::stod(playerctl("-p vorn position")), 6.3, 0.15);
    playerctl("-p vorn play");
    // A file opened from elsewhere plays now, and the list goes on after it where it was.
    playerctl("-p vorn open 'file://" + opened.string() + "'");
    EXPECT_TRUE(shows("OPENED.MOD")) << testing_support::dump(vorn.screen);
    testing_support::pumpFor(vorn, 100ms);
    EXPECT_EQ(playerctl("-p vorn metadata --format '{{xesam:title}}|{{xesam:url}}'"),
              "tune OPENED.MOD|file://" + opened.string());
    playerctl("-p vorn open 'file://" + (scratch.path / "notes.txt").string() + "'");
    playerctl("-p vorn next");
    EXPECT_TRUE(shows("NIGHTRUN.MOD")) << testing_support::dump(vorn.screen);
    testing_support::pumpFor(vorn, 100ms);
    EXPECT_EQ(playerctl("-p vorn metadata xesam:title"), "tune NIGHTRUN.MOD");
    // Left while an opened file plays, the list is kept at its own song nearest it.
    playerctl("-p vorn open 'file://" + opened.string() + "'");
    EXPECT_TRUE(shows("OPENED.MOD")) << testing_support::dump(vorn.screen);
    run(bus->address, "dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.vorn "
                      "/org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit");
    EXPECT_EQ(testing_support::waitForExit(vorn), 0);
    EXPECT_TRUE(testing_support::modeAsFound(vorn));
    const std::string state = testing_support::fileBytes(scratch.path / ".local/state/vorn/state");
    EXPECT_NE(state.find("resume_song=" + (mods / "NIGHTRUN.MOD").string() + "\n"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("resume_seconds=0"), std::string::npos) << state;
}

// Two vorns at once, each on its own name and steered alone; the bus killed under them, both
// play on and end as they would have.
TEST_F(Mpris, TwoVornsAtOnceAndTheBusKilledUnderThem) {
    testing_support::ScratchDirectory scratch;
    const std::filesystem::path module = scratch.path / "DRIFT.MOD";
    testing_support::writeBytes(module, tools::moduleBytes(testing_support::longTune(
                                            testing_support::tuneNamed("DRIFT.MOD"))));
    testing_support::routeSoundToMissingCard(scratch.path);
    PtyProgram program = vornOn({module.string()}, scratch.path);
    PtySession first(program);
    const auto shows = [](PtySession& vorn, const std::string& text) {
        return testing_support::pumpUntil(
            vorn, [&](const auto& s) { return testing_support::screenContains(s, text); });
    };
    ASSERT_TRUE(shows(first, "Playing")) << testing_support::dump(first.screen);
    for (int tries = 0; tries < 100 && playerctl("-p vorn status") != "Playing"; ++tries)
        testing_support::pumpFor(first, 20ms);
    PtySession second(program);
    ASSERT_TRUE(shows(second, "Playing")) << testing_support::dump(second.screen);
    const std::string instance = "vorn.instance" + std::to_string(second.child);
    for (int tries = 0; tries < 100 && playerctl("-p " + instance + " status") != "Playing"; ++tries)
        testing_support::pumpFor(second, 20ms);
    playerctl("-p " + instance + " pause");
    EXPECT_TRUE(shows(second, "Paused")) << testing_support::dump(second.screen);
    testing_support::pumpFor(first, 200ms);
    EXPECT_TRUE(testing_support::screenContains(first.screen, "Playing"))
        << testing_support::dump(first.screen);
    EXPECT_EQ(playerctl("-p vorn status"), "Playing");

    testing_support::signalProgram(*bus->daemon, SIGKILL);
    ASSERT_EQ(testing_support::waitForExit(*bus->daemon), 128 + SIGKILL);
    // The first goes on playing, the second takes its keys, and nothing is said of the bus.
    const auto timeShown = [](const testing_support::VtermScreen& screen) {
        for (int row = 0; row < 25; ++row)
            if (const std::string text = testing_support::rowText(screen, row);
                text.find(" / 0:23") != std::string::npos)
                return text.substr(0, text.find(" / "));
        return std::string();
    };
    const std::string before = timeShown(first.screen);
    EXPECT_TRUE(testing_support::pumpUntil(
        first, [&](const auto& s) { return timeShown(s) != before; }))
        << testing_support::dump(first.screen);
    testing_support::sendBytes(second, " ");
    EXPECT_TRUE(shows(second, "Playing")) << testing_support::dump(second.screen);
    for (PtySession* vorn : {&first, &second}) {
        EXPECT_FALSE(testing_support::screenContains(vorn->screen, "bus"))
            << testing_support::dump(vorn->screen);
        testing_support::sendBytes(*vorn, "\x1b");
        EXPECT_EQ(testing_support::waitForExit(*vorn), 0);
        EXPECT_TRUE(testing_support::modeAsFound(*vorn));
    }
}

// Pause over the bus silences the device at once, Play sounds it again: the device is a FIFO
// taken at a card's pace whose pipe holds a page (about 10 ms), so that what it still brings
// after the call is what vorn sent after it.
TEST_F(Mpris, PauseSilencesTheDeviceWithinATenthOfASecondAndPlayGoesOn) {
    testing_support::ScratchDirectory scratch;
    const std::filesystem::path module = scratch.path / "DRIFT.MOD";
    testing_support::writeBytes(
        module, tools::moduleBytes(testing_support::longTune(testing_support::tuneNamed("DRIFT.MOD"))));
    testing_support::routeSoundToFile(scratch.path, scratch.path / "device.fifo");
    testing_support::DeviceFifo device(scratch.path / "device.fifo", testing_support::cardRate,
                                       4096);
    PtyProgram program = vornOn({module.string()}, scratch.path);
    PtySession vorn(program);
    ASSERT_TRUE(testing_support::pumpUntil(vorn, [&](const auto& s) {
        return testing_support::screenContains(s, "Playing") &&
               device.bytesRead > testing_support::cardRate;
    })) << testing_support::dump(vorn.screen);
    std::string status;
    for (int tries = 0; tries < 100 && status != "Playing"; ++tries) {
        testing_support::pumpFor(vorn, 20ms);
        status = playerctl("-p vorn status");
    }
    ASSERT_EQ(status, "Playing");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        playerctl("-p vorn pause");
        const auto paused = std::chrono::steady_clock::now();
        testing_support::pumpFor(vorn, 400ms);
        const auto lastSound = device.lastSoundRead();
        EXPECT_LT(lastSound - paused, 100ms)
            << std::chrono::duration<double, std::milli>(lastSound - paused).count() << " ms";
        EXPECT_TRUE(testing_support::screenContains(vorn.screen, "Paused"));
        playerctl("-p vorn play");
        const auto played = std::chrono::steady_clock::now();
        EXPECT_TRUE(testing_support::pumpUntil(
            vorn, [&](const auto&) { return device.lastSoundRead() > played; }, 2s))
            << "the sound goes on at Play";
        testing_support::pumpFor(vorn, 300ms);
    }
    testing_support::sendBytes(vorn, "q");
    EXPECT_EQ(testing_support::waitForExit(vorn), 0);
}

// The bus's commands as the engine takes them: what is asked, as it is asked, whatever the
// keys did meanwhile.
TEST(MprisEngineLink, CommandsBecomeTheEnginesSteps) {
    using player::BusCommandKind;
    using player::CommandKind;
    using Steps = std::vector<std::pair<CommandKind, int>>;
    const auto steps = [](const player::BusCommand& command) {
        Steps all;
        for (const player::EngineCommand& step :
             player::engineCommandsOf(command, player::SongEnd::backToList))
            all.emplace_back(step.kind, step.amount);
        return all;
    };
    const struct {
        player::BusCommand command;
        Steps steps;
    } cases[] = {
        {{BusCommandKind::play}, {{CommandKind::setPaused, 0}}},
        {{BusCommandKind::pause}, {{CommandKind::setPaused, 1}}},
        {{BusCommandKind::playPause}, {{CommandKind::togglePause, 0}}},
        {{BusCommandKind::stop}, {{CommandKind::setPaused, 1}, {CommandKind::seekTo, 0}}},
        {{BusCommandKind::next}, {{CommandKind::stepListSong, 1}}},
        {{BusCommandKind::previous}, {{CommandKind::stepListSong, -1}}},
        {{BusCommandKind::seekBy, -2.5}, {{CommandKind::seekBy, -2500}}},
        {{BusCommandKind::seekBy, 9.2e12}, {{CommandKind::seekBy, 1'000'000'000}}},
        {{BusCommandKind::seekTo, 12.345}, {{CommandKind::seekTo, 12345}}},
        {{BusCommandKind::setVolume, 0, {}, {}, false, -600}, {{CommandKind::setGain, -600}}},
        {{BusCommandKind::quit}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command.kind));
        EXPECT_EQ(steps(c.command), c.steps);
    }
    const std::vector<player::EngineCommand> open = player::engineCommandsOf(
        {BusCommandKind::openFile, 0, "/mods/two words.mod"}, player::SongEnd::playOn);
    ASSERT_EQ(open.size(), 1U);
    EXPECT_EQ(open[0].kind, CommandKind::playFile);
    EXPECT_EQ(open[0].path, "/mods/two words.mod");
}

// The desktop is told of every jump of the position within a song, however short, and of
// none while the song only plays on or another starts.
TEST(MprisEngineLink, EverySeekIsAJumpAndPlayingOnIsNone) {
    const auto start = std::chrono::steady_clock::now();
    player::EngineSnapshot song;
    song.songNumber = 1;
    song.position.seconds = 10;
    const player::PlayerSnapshot first = player::playerSnapshotOf(song, {}, start);
    song.position.seconds = 10.1; // played on for a tenth of a second
    const player::PlayerSnapshot played =
        player::playerSnapshotOf(song, first, start + std::chrono::milliseconds(100));
    EXPECT_EQ(played.jumps, first.jumps);
    song.position.seconds = 10.3; // a seek of a fifth of a second
    ++song.seeks;
    const player::PlayerSnapshot sought =
        player::playerSnapshotOf(song, played, start + std::chrono::milliseconds(100));
    EXPECT_EQ(sought.jumps, played.jumps + 1);
    song.position.seconds = 0; // the next song
    ++song.songNumber;
    ++song.seeks;
    const player::PlayerSnapshot next =
        player::playerSnapshotOf(song, sought, start + std::chrono::milliseconds(100));
    EXPECT_EQ(next.jumps, sought.jumps);
}

// LoopStatus and Shuffle as the desktop sets them, from each end mode: the end mode that
// shows what was asked and keeps what was not.
TEST(MprisEngineLink, LoopAndShuffleBecomeTheEndMode) {
    using player::BusCommandKind;
    using player::LoopStatus;
    using player::SongEnd;
    const auto endModeFor = [](const player::BusCommand& command, SongEnd now) {
        const std::vector<player::EngineCommand> steps = player::engineCommandsOf(command, now);
        EXPECT_EQ(steps.size(), 1U);
        EXPECT_EQ(steps.at(0).kind, player::CommandKind::setSongEnd);
        return static_cast<SongEnd>(steps.at(0).amount);
    };
    const player::BusCommand track{BusCommandKind::setLoop, 0, {}, LoopStatus::track};
    const player::BusCommand list{BusCommandKind::setLoop, 0, {}, LoopStatus::playlist};
    const player::BusCommand none{BusCommandKind::setLoop, 0, {}, LoopStatus::none};
    const player::BusCommand shuffleOn{BusCommandKind::setShuffle, 0, {}, {}, true};
    const player::BusCommand shuffleOff{BusCommandKind::setShuffle, 0, {}, {}, false};
    const struct {
        const player::BusCommand& command;
        SongEnd now;
        SongEnd wanted;
    } cases[] = {
        {track, SongEnd::backToList, SongEnd::repeat},
        {list, SongEnd::playOn, SongEnd::repeatList},
        {none, SongEnd::repeatList, SongEnd::playOn},
        {none, SongEnd::backToList, SongEnd::backToList},
        {none, SongEnd::shuffle, SongEnd::shuffle},
        {shuffleOn, SongEnd::playOn, SongEnd::shuffle},
        {shuffleOff, SongEnd::shuffle, SongEnd::playOn},
        {shuffleOff, SongEnd::repeat, SongEnd::repeat},
        // The list repeated, shuffled or not, with the other switch kept.
        {shuffleOn, SongEnd::repeatList, SongEnd::repeatListShuffled},
        {list, SongEnd::shuffle, SongEnd::repeatListShuffled},
        {shuffleOff, SongEnd::repeatListShuffled, SongEnd::repeatList},
        {none, SongEnd::repeatListShuffled, SongEnd::shuffle},
        {track, SongEnd::repeatListShuffled, SongEnd::repeat},
        {list, SongEnd::repeatListShuffled, SongEnd::repeatListShuffled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(player::songEndName(c.now) + " -> " + player::songEndName(c.wanted));
        EXPECT_EQ(endModeFor(c.command, c.now), c.wanted);
    }
    // And each end mode as the desktop is told it.
    const struct {
        SongEnd songEnd;
        LoopStatus loop;
        bool shuffle;
    } told[] = {
        {SongEnd::backToList, LoopStatus::none, false},
        {SongEnd::playOn, LoopStatus::none, false},
        {SongEnd::repeat, LoopStatus::track, false},
        {SongEnd::shuffle, LoopStatus::none, true},
        {SongEnd::repeatList, LoopStatus::playlist, false},
        {SongEnd::repeatListShuffled, LoopStatus::playlist, true},
    };
    for (const auto& t : told) {
        SCOPED_TRACE(player::songEndName(t.songEnd));
        player::EngineSnapshot song;
        song.songEnd = t.songEnd;
        const player::PlayerSnapshot shown =
            player::playerSnapshotOf(song, {}, std::chrono::steady_clock::now());
        EXPECT_EQ(shown.loop, t.loop);
        EXPECT_EQ(shown.shuffle, t.shuffle);
    }
}

// The values in MPRIS's words and units.
TEST(MprisValues, UrlsVolumesAndTimes) {
    EXPECT_EQ(player::fileUrl("/a b/ü%.mod"), "file:///a%20b/%C3%BC%25.mod");
    EXPECT_EQ(player::pathOfUri("file:///a%20b/%C3%BC%25.mod"), "/a b/ü%.mod");
    EXPECT_EQ(player::pathOfUri("file://localhost/x.mod"), "/x.mod");
    EXPECT_EQ(player::pathOfUri("/plain/path.mod"), "/plain/path.mod");
    EXPECT_EQ(player::pathOfUri("http://example.org/x.mod"), std::nullopt);
    EXPECT_EQ(player::pathOfUri("file://otherhost/x.mod"), std::nullopt);
    EXPECT_EQ(player::pathOfUri("file:///broken%2"), std::nullopt);
    EXPECT_EQ(player::pathOfUri("file:///nul%00byte"), std::nullopt);
    for (const int gain : {-3000, -600, 0, 1200})
        EXPECT_EQ(player::gainOfVolume(player::volumeOfGain(gain)), gain) << gain;
    EXPECT_EQ(player::gainOfVolume(-1), player::silentGainMillibel);
    EXPECT_EQ(player::microseconds(1.5), 1500000);
    player::PlayerSnapshot snapshot;
    snapshot.positionSeconds = 10;
    snapshot.lengthSeconds = 11;
    snapshot.takenAt = std::chrono::steady_clock::time_point{} + 100s;
    const auto later = snapshot.takenAt + 5s;
    EXPECT_EQ(player::positionNow(snapshot, later), 10) << "stopped";
    snapshot.status = player::PlaybackStatus::playing;
    EXPECT_EQ(player::positionNow(snapshot, later), 11) << "within the length";
}

} // namespace
