#pragma once

#include <cstdint>

// The terminal on standard input as the keyboard: raw, unechoed, and reads
// that never wait. InitKeyboard also has a fatal check give the terminal
// back.
void InitKeyboard();
void ResetKeyboard();

// The next byte waiting on standard input, 0 to 255, or -1 when none is.
int32_t ReadKeyFromStandardInput();
