#include "loader/browser_keys.h"

#include "console/program_end.h"
#include "console/run_command.h"
#include "console/text_console.h"
#include "console/tones.h"
#include "loader/browser_folders.h"
#include "loader/browser_pages.h"
#include "loader/browser_screen.h"
#include "loader/host_name_line.h"
#include "loader/player_not_started.h"
#include "platform/file_system/dos_file_system.h"
#include "platform/file_system/handed_over_file.h"
#include "platform/terminal/scan_codes.h"

#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace loader {
namespace {

constexpr float escKey = 27;
constexpr float enterKey = 13;
// The key codes are reals here, compared strictly; the scan codes they stand for are exact.
constexpr float leftKey = platform::scanLeft;
constexpr float rightKey = platform::scanRight;
constexpr float downKey = platform::scanDown;
constexpr float upKey = platform::scanUp;
constexpr float pageDownKey = platform::scanPageDown;
constexpr float pageUpKey = platform::scanPageUp;
// A move right is allowed from columns left of this one, in both layouts.
constexpr float rightMoveLimit = 54;
constexpr std::string_view allModulesOption = "--all";

float codeOf(char c) {
    return static_cast<float>(static_cast<unsigned char>(c));
}

// The player as the settings name it; in DOS form (C:\PLAYER\vorn, as the configuration
// program's hint suggests) it is found through the same mapping as the listing's paths.
std::string hostProgramOf(const std::string& program) {
    if (::access(program.c_str(), F_OK) == 0) return program;
    return platform::hostPathOf(program).value_or(program);
}

// A turn to the previous page lands on the last entry row at most.
constexpr float bottomRow = 24;

// The tones of a refused move down or up, also for a page turn past the last or first page.
void refuseDown(console::TextConsole& console) {
    console::playTone(console, 300, 4);
}

void refuseUp(console::TextConsole& console) {
    console::playTone(console, 600, 5);
}

// Every allowed move: the old highlight goes, the new one comes, and an empty cell sends it
// back where it came from.
void moveTo(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
            const ColourTable& colourB, float row, float column) {
    unhighlightEntry(console, state);
    state.highlightRow = row;
    state.highlightCol = column;
    highlightEntry(console, state, colourA);
    bounceIfEmpty(console, state, colourA, colourB);
    state.bottomNotice.clear();
    showBottomRow(console, state, colourA, colourB);
}

// The host file the page listed under the highlight, when the cells still lead to it: a file
// added, removed or renamed meanwhile can give a generated name to another file. Empty when
// no file was listed there; nothing when it changed.
std::optional<std::string> checkedListedFile(const BrowserState& state, std::string_view modPath) {
    const auto listed = highlightedFile(state);
    if (!listed) return std::string();
    const auto folder = platform::hostDirectoryOf(listedFolder(modPath, state));
    if (!folder || *folder != state.pageFolder) return std::nullopt;
    if (listed->hostName != parentFolderName &&
        platform::hostNameIn(*folder, state.nameBuffer) != listed->hostName)
        return std::nullopt;
    return *folder + (folder->ends_with('/') ? "" : "/") + listed->hostName;
}

} // namespace

void browserKeyLoop(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                    std::string_view playerPath, const ColourTable& colourA,
                    const ColourTable& colourB) {
    for (;;) {
        state.keyText = console::drawScreenAndWaitForKey(console);
        state.keyCode = codeOf(state.keyText.front());
        if (state.keyCode == escKey) {
            console::setColour(console, 7, 0);
            console::endProgram(0);
        }
        if (state.keyText.size() == 1) {
            if (launchIfEnter(console, state, modPath, playerPath)) return;
            continue;
        }
        state.scanCode = codeOf(state.keyText.back());
        if (state.scanCode == leftKey)
            moveLeft(console, state, colourA, colourB);
        else if (state.scanCode == rightKey)
            moveRight(console, state, colourA, colourB);
        else if (state.scanCode == downKey)
            moveDown(console, state, colourA, colourB);
        else if (state.scanCode == upKey)
            moveUp(console, state, colourA, colourB);
        else if (state.scanCode == pageDownKey)
            pageDown(console, state);
        else if (state.scanCode == pageUpKey)
            pageUp(console, state);
        if (pageTurnAsked(state)) return;
    }
}

bool launchIfEnter(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                   std::string_view playerPath) {
    if (state.keyCode != enterKey) return false;
    const std::optional<std::string> checked = checkedListedFile(state, modPath);
    if (!checked) {
        state.bottomNotice = folderChangedNotice;
        return true;
    }
    if (folderHighlighted(state)) {
        if (enterHighlightedFolder(state, modPath)) return true;
        refuseDown(console);
        state.bottomNotice = folderWithoutDosPathNotice;
        state.entryToHighlight = highlightedEntry(state); // drawn again where it stands
        return true;
    }
    const std::string program = std::string(playerPath) + "vorn";
    const std::string argument = listedFolder(modPath, state) + state.nameBuffer;
    const std::string hostProgram = hostProgramOf(program);
    std::vector<std::string> words{hostProgram, argument};
    state.commandLine = program + " " + argument;
    if (state.choice.allModules) {
        // vorn is to follow the same listing.
        words.insert(words.begin() + 1, std::string(allModulesOption));
        state.commandLine = program + " " + std::string(allModulesOption) + " " + argument;
    }
    std::string lastPlayed;
    // The player takes the file just checked, not what the cells may lead to by the time it
    // looks.
    const platform::HandedOverFile handedOver(argument, *checked);
    const int status = console::runCommand(console, state.commandLine, words, lastPlayed);
    if (playerNotStarted(status, hostProgram)) reportPlayerNotStarted(console, program, playerPath);
    openPageOf(state, modPath, lastPlayed);
    return true;
}

void moveLeft(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
              const ColourTable& colourB) {
    if (!(state.highlightCol > state.colStep)) return;
    moveTo(console, state, colourA, colourB, state.highlightRow, state.highlightCol - state.colStep);
}

void moveRight(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
               const ColourTable& colourB) {
    if (!(state.highlightCol < rightMoveLimit)) {
        console::playTone(console, 500, 5);
        return;
    }
    moveTo(console, state, colourA, colourB, state.highlightRow, state.highlightCol + state.colStep);
}

void moveDown(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
              const ColourTable& colourB) {
    if (state.page < state.pageCount && state.highlightRow == lastEntryRow(state)) {
        turnPage(state, state.page + 1, state.firstRow, state.highlightCol);
        return;
    }
    if (!(state.highlightRow < state.savedRow - (state.firstRow + 4))) {
        refuseDown(console);
        return;
    }
    moveTo(console, state, colourA, colourB, state.highlightRow + 1, state.highlightCol);
}

void moveUp(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
            const ColourTable& colourB) {
    if (state.page > 1 && state.highlightRow == state.firstRow) {
        turnPage(state, state.page - 1, bottomRow, state.highlightCol);
        return;
    }
    if (!(state.highlightRow > state.firstRow)) {
        refuseUp(console);
        return;
    }
    moveTo(console, state, colourA, colourB, state.highlightRow - 1, state.highlightCol);
}

void pageDown(console::TextConsole& console, BrowserState& state) {
    if (state.pageCount <= 1) return;
    if (state.page >= state.pageCount) {
        refuseDown(console);
        return;
    }
    turnPage(state, state.page + 1, state.highlightRow, state.highlightCol);
}

void pageUp(console::TextConsole& console, BrowserState& state) {
    if (state.pageCount <= 1) return;
    if (state.page <= 1) {
        refuseUp(console);
        return;
    }
    turnPage(state, state.page - 1, state.highlightRow, state.highlightCol);
}

void unhighlightEntry(console::TextConsole& console, const BrowserState& state) {
    console::locate(console, whole(state.highlightRow), whole(state.highlightCol));
    console::setColour(console, 7, 0);
    console::putText(console, state.nameBuffer);
}

void bounceIfEmpty(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
                   const ColourTable& colourB) {
    const auto first = static_cast<unsigned char>(state.nameBuffer.front());
    if (first != 32 && first != 255) return;
    if (state.scanCode == downKey) {
        state.scanCode = upKey;
        moveUp(console, state, colourA, colourB);
    } else if (state.scanCode == rightKey) {
        state.scanCode = leftKey;
        moveLeft(console, state, colourA, colourB);
    }
}

} // namespace loader
