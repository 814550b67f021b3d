#pragma once
// Short notes that sound in the background while the program goes on.

namespace console {

struct TextConsole;

// Starts a note of the given frequency (37-32767 Hz, or 0 for a silent note) and duration in
// clock ticks of about 56.6 ms, and returns at once. A note still sounding from an earlier
// call is waited for first. A duration of 0 stops the sounding note.
void playTone(TextConsole& console, int frequency, float duration);

// Stops the note that sounds, if any.
void stopTone(TextConsole& console);

} // namespace console
