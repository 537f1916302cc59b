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

// Whether the display's size changed since the last call (a window resized);
// the framebuffer follows it only when the display is opened again.
bool DisplaySizeChanged();
