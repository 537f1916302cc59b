#pragma once

#include <cstdint>

// What the user asks of the program, from the terminal and from the
// display's window alike.

// The next key as the terminal would send it, or -1 without waiting: keys
// typed into the display's window come first, then standard input's, one a
// call either way.
int32_t GetKey();

// True once a stop signal has arrived or the display's window was closed.
bool ShouldTerminate();

// Whether the user asked for a stop, looked at without waiting and without
// taking a key: a stop signal, the window closed or its server gone, a key
// for which IsStopKey is true typed into the window or on the terminal, or
// standard output's reader gone. For a frame in progress, which a stop cuts
// short: a signal is seen at every call, the rest every 20 ms or so (the
// clock is read every few calls only).
bool StopRequested(bool (*IsStopKey)(int32_t key));

// Whether the display's size changed since the last call (a window resized);
// the framebuffer follows it only when the display is opened again.
bool DisplaySizeChanged();
