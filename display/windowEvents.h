#pragma once

#include <cstdint>

// What a window sends that the program must act on: keys typed into it, a
// new size, a request to close. The window backends post them while they
// read their window system's events; display/input.cpp hands them out.

// A byte as the terminal would send it for the key. Keys beyond what the
// queue holds between two reads are dropped.
void WindowEventsPostKey(uint8_t byte);
void WindowEventsPostResize();
void WindowEventsPostClose();

// The oldest key not yet taken, or -1.
int32_t WindowEventsTakeKey();
// Whether a key not yet taken matches; a window's keys are always typed, so
// any of them may jump the queue.
bool WindowEventsKeyMatches(bool (*Matches)(int32_t key));
// Whether the window's size changed since the last call.
bool WindowEventsTakeResize();
// Stays true once a close was posted.
bool WindowEventsCloseRequested();
