#pragma once
// The signal side of the terminal: what a signal handler may do to the terminal, and how a
// resize or a resume reaches the key wait. A handler can only use what is prepared here
// before it runs, so the terminal code keeps this state current as it changes modes.

#include <termios.h>

namespace platform {

// Remembers the terminal the handlers restore and installs them (once per process; a
// signal that was ignored when the program started stays ignored).
void watchSignals(int fd, const termios& original, const termios& raw);
// Stops the handlers from touching fd, which is about to be closed.
void forgetSignalTerminal(int fd);

// Whether the terminal is in raw mode now, so that a handler must put it back.
void setSignalRestore(bool rawModeOn);
// What the restore bytes must also undo or place: the console cursor that the terminal cursor
// is left at, and the control that undoes a cursor shape of the program's own (a string
// literal, or null when the shape is the terminal's own).
void setSignalCursor(int row, int column, const char* shapeResetControl);

// The program now writes plain text below its screen: a restore leaves the cursor where that
// text ends, and a resume keeps autowrap on and the cursor shown.
void setSignalPlainText();

// The read end of the pipe that a resize or a resume writes a byte to; -1 before
// watchSignals.
int signalWakeFd();
// Empties that pipe once a wait has woken.
void drainSignalWake();
// True once after every resize or resume: the terminal's content is no longer known.
bool takeScreenDisturbed();

} // namespace platform
