#pragma once

#include "display/host.h"

#include <cstdint>

// A scripted benchmark run, or a comparison of the results of earlier runs.
struct BenchmarkOptions {
  bool run;                // --benchmark
  const char* pLoadList;   // its file; null for the standard list
  double durationSeconds;  // of each repeat; 0: not given
  uint32_t repeats;        // 0: not given
  const char* pResults;    // the JSON's path; null: a name of its own
  char** ppCompareFiles;   // --compare: the results files, else null
  int compareFileCount;
};

// The command line. Options only add to what a run without them does.
struct Options {
  uint32_t displayWidth;  // 0: the display's own default
  uint32_t displayHeight;
  // 0: run until a key or a signal stops it; with --benchmark, the frames
  // measured per repeat
  uint32_t benchmarkFrames;
  bool printOverlay;
  bool objectCountGiven;
  uint32_t objectCount;
  const char* pDataFolder;  // null: search the usual places
  HostSettings host;
  BenchmarkOptions benchmark;
  bool listDevices;  // --list-devices: list the GPUs and stop
};

// Fills *pOptions. Returns the exit status when the command line says the
// program is done before it starts (--help, a bad option), or -1 to run.
int ParseCommandLine(int argc, char** argv, Options* pOptions);
