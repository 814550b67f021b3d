/*
 * Holds what each program says about itself, in tables that the command-line reader works from.
 * answerCommandLine prints the help text and the usage line, and readCommandLine sorts the
 * arguments by the option lists. The fields are set by position in the order ProgramOptions
 * declares them, so a new field in the middle would shift the rest. The included header is what
 * gives these constants external linkage, since a const at namespace scope would otherwise stay
 * private here. They hold vectors and may be built at run time, so an initialiser in another
 * source file must not count on them being ready.
 */
#include "options/program_texts.h"

namespace options {

// Each text fits an 80-column terminal; the manual pages say the same at length.

const ProgramOptions vornloadOptions{
    "vornload",
    "vornload [--all] [--help | --version]",
    "Shows a title screen, then lists the *.mod files of the module folder as DOS\n"
    "names (SONG.MOD, SPACET~1.MOD) on an 80 x 25 colour screen, and plays the\n"
    "highlighted one with vorn from the player folder. Row 25 shows the file's own\n"
    "name where its DOS name differs from it, and its title and length where the\n"
    "index of vorn (~/.cache/vorn/index.sqlite) knows them.\n"
    "\n"
    "Options:\n"
    "  -a, --all     list every module file vorn plays (TUNE.XM, BATTLE.S3M,\n"
    "                SORCER~1.IT), not only *.mod, the archives (.zip, .lha, .7z,\n"
    "                .rar, .tar.gz, ...) and play lists (.m3u, .pls) vorn plays\n"
    "                from, and the subfolders as <DIR>; vorn is started with --all\n"
    "\n"
    "Keys: any key leaves the title screen; the arrow keys move the highlight,\n"
    "PgDn and PgUp turn the pages of a folder of more than 67 modules, Enter\n"
    "plays the highlighted module, archive or list, or with --all lists the\n"
    "highlighted folder (.. the one above), Esc ends the loader.\n"
    "\n"
    "Files:\n"
    "  vornload.cfg  in the current folder: the module folder, then the folder of\n"
    "                vorn, one a line; vorncfg writes it\n"
    "Environment:\n"
    "  COMSPEC       the shell that starts vorn (default /bin/sh)\n"
    "  VORN_PLAYER   handed on to vorn: a player command to use instead of its own\n"
    "\n"
    "Other arguments are ignored. The exit status is 0, also after a failure report.\n"
    "See vornload(1).\n",
    {},
    false,
    {"--all", "-a"}};

// The fields left out at the end, the flags and the number ranges, stay empty, so the reader
// itself knows just --help and --version here. With refusal off, anything else becomes an operand:
// "vorncfg --colour" still comes back with the answer run and "--colour" among the operands. Those
// two options are in no table because the reader tests for them before it looks at the lists, and
// it stops at the first one it meets. The help text needs its own closing line end, as it is
// written out just as it stands, with the "Usage: " line before it.
const ProgramOptions vorncfgOptions{
    "vorncfg",
    "vorncfg [--help | --version]",
    "Asks for the folder of the module files and the folder where vorn is, and\n"
    "writes the two answers to vornload.cfg in the current folder for vornload.\n"
    "End both answers with \"/\" (or \"\\\"); an answer with a comma is asked again.\n"
    "\n"
    "Keys while typing an answer: Ins switches overwrite and insert; Left, Right,\n"
    "Home, End, Ctrl+Left and Ctrl+Right move; Backspace and Del delete; Ctrl+End\n"
    "deletes to the end; Esc clears the answer; Enter takes it; Ctrl+C breaks off\n"
    "without writing anything.\n"
    "\n"
    "Files:\n"
    "  vornload.cfg  in the current folder, replaced whole: two lines ended by CR LF\n"
    "\n"
    "Other arguments are ignored. The exit status is 0, also after a failure report\n"
    "or a break. See vorncfg(1).\n",
    {},
    false};

// A number option must stand in both lists: the value list makes the reader take the next
// argument, and the range, found by the same spelling, then checks it. "--tempo 5" is above 4, so
// the program ends with status 2 and "--tempo takes a factor from 0.25 to 4". "--filter 3" lies
// within 1 to 8 and is whole, but is refused because it is not one of 1, 2, 4 and 8. "--stereo
// 99.5" fails as not whole. Both spellings of --all are listed, and flagGiven compares spellings,
// so a caller has to ask for each.
const ProgramOptions vornOptions{
    "vorn",
    "vorn [OPTION]... MODULE...",
    "Plays a music module with a now-playing screen, as vornload starts it for the\n"
    "highlighted file. MODULE is a file's path, or a folder and a name as the\n"
    "loader's listing shows it (\"mods/SPACET~1.MOD\", \"mods/SONG    .MOD\").\n"
    "MODULE may also be a folder (every module under it), an archive (zip, lha,\n"
    "7z, rar, tar..., read in memory) or a play list (.m3u, .m3u8, .pls); several\n"
    "play as one list: vorn ~/mods, vorn pack.zip, vorn favourites.m3u.\n"
    "\n"
    "Options:\n"
    "  --output FILE.wav  write the song to a WAV file instead of playing it; - for\n"
    "                     standard output; of a list, every song end to end\n"
    "  --subsong N        play (or write) only subsong N, counted from 1; without it\n"
    "                     every subsong plays in turn\n"
    "  -a, --all          N and P go through every module file of the folder, as\n"
    "                     vornload --all lists them (as vorn started by hand does)\n"
    "  --resume           play the last play list on from the song, subsong and\n"
    "                     time where the last run stopped (with no MODULE)\n"
    "  --tempo F          play at F times the tempo, from 0.25 to 4 (default 1),\n"
    "                     in steps of a 24th of an octave as openmpt123's\n"
    "  --pitch F          play at F times the pitch, the same way\n"
    "  --stereo N         stereo separation, 0 to 200 percent (default 100)\n"
    "  --filter N         interpolation filter taps: 1 none, 2 linear, 4 cubic or 8\n"
    "                     windowed sinc (the default)\n"
    "  --index            play nothing: record every module the folders, archives\n"
    "                     and lists hold in the index (~/.cache/vorn/index.sqlite),\n"
    "                     reading only what it does not hold as it is now\n"
    "  --verbose          with --index, name every file that could not be read\n"
    "  --loudness         with --index, measure every song's loudness for --level\n"
    "                     and L too (slower), and those the index holds without one\n"
    "  --level            level every song to one loudness (-18 LUFS, its peaks kept\n"
    "                     under -1 dBFS), as L does; with --output each song is\n"
    "                     measured before it is written\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Keys: Space pause and resume, Left and Right seek 5 s back and forward, the\n"
    "comma and the full stop 1 s, Ctrl+Left and Ctrl+Right 30 s; Up and Down one\n"
    "order forward and back, Home start again, + and - volume, Esc, Enter, Q or\n"
    "Ctrl+C back to the list; L levelling on and off (a song not yet measured\n"
    "plays at 0 dB, the next one measured while this one plays); N and P the next\n"
    "and previous entry of the listing or list, M what happens at the song's end\n"
    "(back to the list, play on, repeat, shuffle, repeat the list, repeat the list\n"
    "shuffled); < and > the previous and next subsong; 1-9 and 0 switch channels\n"
    "1-10 off and on, * every channel on again; Tab the message, instrument names or\n"
    "sample names, PgUp and PgDn scroll them; V the pattern instead, [ and ] its\n"
    "channels, and after them the play list and the song's facts; E the play list\n"
    "(there Up, Down, PgUp, PgDn, Home and End move, Enter plays, / searches names\n"
    "and titles, Esc ends the search); F3 and F4 the tempo a step slower and faster,\n"
    "F5 and F6 the pitch a step down and up (a 24th of an octave), F7 and F8 the\n"
    "stereo separation 10% less and more, F9 the next interpolation filter (1, 2, 4,\n"
    "8 taps). Letter keys act in either case. The stereo separation and the filter\n"
    "are kept for the next run, the tempo and pitch for this run only.\n"
    "\n"
    "Sound goes to ALSA's \"default\" device. Without a sound device vorn says why\n"
    "on one line and the song plays on silently.\n"
    "On a desktop's session bus vorn answers media keys and playerctl (MPRIS) as\n"
    "org.mpris.MediaPlayer2.vorn.\n"
    "\n"
    "Environment:\n"
    "  VORN_PLAYER  a player command to use instead (its words split at blanks, the\n"
    "               file's absolute path added last), for example \"xmp -q\";\n"
    "               a folder, an archive or a list vorn plays itself\n"
    "\n"
    "Exit status: 0 when the song ends or a key returns to the list, 1 when the\n"
    "file cannot be played, 2 for a mistake in the options, 3 when a key stopped a\n"
    "WAV file before its end (nothing is then written); with VORN_PLAYER, the\n"
    "player's own status. See vorn(1).\n",
    {"--output", "--subsong", "--tempo", "--pitch", "--stereo", "--filter"},
    true,
    {"--all", "-a", "--index", "--verbose", "--loudness", "--level", "--resume"},
    {{"--tempo", 0.25, 4, false, {}, "a factor from 0.25 to 4"},
     {"--pitch", 0.25, 4, false, {}, "a factor from 0.25 to 4"},
     {"--stereo", 0, 200, true, {}, "a percentage from 0 to 200"},
     {"--filter", 1, 8, true, {1, 2, 4, 8}, "1, 2, 4 or 8 taps"}}};

} // namespace options
