#pragma once

#include <cstdint>

// Applies one key byte, letters in either case; false when the key ends the
// frame loop (ESC, Ctrl-D).
bool ApplyKey(int32_t key);
