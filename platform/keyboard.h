#pragma once

#include <cstdint>

// The terminal on standard input as the keyboard: raw, unechoed, and reads
// that never wait. InitKeyboard also has a fatal check and a hurried stop
// give the terminal back.
void InitKeyboard();
void ResetKeyboard();

// The next byte typed on standard input, 0 to 255, or -1 when none is
// waiting: bytes looked at by TypedKeyMatches first, in the order they came.
int32_t ReadKeyFromStandardInput();

// Reads what has been typed on the terminal into the keyboard's queue,
// without waiting, and says whether a key in that queue matches. Only a
// terminal is looked into: the bytes of a file or a pipe are a script, one
// key a frame, and none of them jumps the queue.
bool TypedKeyMatches(bool (*Matches)(int32_t key));
