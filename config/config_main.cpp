/*
 * Runs the dialogue from banner to settings file. Both answers are collected before anything is
 * written, so a break at either question leaves the settings file as it was.
 */
#include "config/config_main.h"

#include "config/ask_line.h"
#include "settings/settings.h"
#include "console/program_end.h"

namespace config {

namespace {

constexpr int blue = 1;
constexpr int brightWhite = 15;

} // namespace

void configMain(console::TextConsole& console) {
    console::clearScreen(console);
    console::putLine(console, "                   Vorn Loader 1.0 Config");
    console::putLine(console, "                     By Halvenmoorwick");
    console::putLine(console, "");
    console::setColour(console, blue);
    console::putLine(console, "End all path names with a backslash! (Ex- c:\\sound\\ )");
    console::putLine(console, "");
    console::setColour(console, brightWhite);

    settings::Settings answers;
    answers.modPath = askLine(console, "Enter path for Mod files ");
    answers.playerPath = askLine(console, "Enter path where Vornblaster is ");
    settings::writeSettings(answers);
    console::putLine(console, "Thats it!");
    // configMain is declared noreturn, so this call must leave by other means than returning; main
    // catches what is thrown and closes the console.
    console::endProgram(0);
}

} // namespace config
