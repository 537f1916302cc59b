#pragma once

#include "display/host.h"

#include <cstdint>

// The command line. Options only add to what a run without them does.
struct Options {
  uint32_t displayWidth;  // 0: the display's own default
  uint32_t displayHeight;
  uint32_t benchmarkFrames;  // 0: run until a key or a signal stops it
  bool printOverlay;
  bool objectCountGiven;
  uint32_t objectCount;
  const char* pDataFolder;  // null: search the usual places
  HostSettings host;
};

// Fills *pOptions. Returns the exit status when the command line says the
// program is done before it starts (--help, a bad option), or -1 to run.
int ParseCommandLine(int argc, char** argv, Options* pOptions);
