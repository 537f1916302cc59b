#pragma once

#include "app/records/abResults.h"
#include "display/host.h"

#include <cstdint>
#include <string>
#include <vector>

// A scripted benchmark run, or a comparison of the results of earlier runs.
struct BenchmarkOptions {
  bool run;                // --benchmark
  bool validate;           // --validate: check the loads' pictures instead
  bool analyse;            // --analyse: what bounds each load
  const char* pLoadList;   // the list's file; null for the standard list
  double durationSeconds;  // of each repeat; 0: not given
  uint32_t repeats;        // 0: not given
  const char* pResults;    // the JSON's path; null: a name of its own
  char** ppCompareFiles;   // --compare: the results files, else null
  int compareFileCount;
  bool stress;              // --stress: a stability run
  uint32_t stressLoops;     // 0: not given
  const char* pStressLoad;  // --stress-load: its load; null for the list's first
  bool ab;  // --ab: the list in slices alternating two child processes
  // --a and --b: each side's environment assignments as given; null: not given
  const char* pAbEnvironments[NUM_AB_SIDES];
  uint32_t trials;      // --trials: fresh pairs of sides; 0: not given
  double sliceSeconds;  // --slice; 0: not given
  bool seedGiven;       // --seed: the A/B schedule's generator
  uint32_t seed;
  // The files for other tools, replaced at every run; null: not asked.
  const char* pPrometheus;   // --prometheus: PATH.prom
  const char* pResultLines;  // --result-lines: PATH.txt
  const char* pJunit;        // --junit: PATH.xml
  // The regression gate; 0: not asked.
  double failBelow;         // --fail-below: of the baseline's frame rate
  const char* pBaseline;    // --baseline: the results --benchmark is judged against
  double failBelowScore;    // --fail-below-score: the score's floor, in FPS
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
  const char* pKeys;  // --keys: pressed at the start, for --analyse alone
  const char* pDataFolder;  // null: search the usual places
  HostSettings host;
  BenchmarkOptions benchmark;
  bool noConditions;  // --no-conditions: no sensor is read
  bool listDevices;  // --list-devices: list the GPUs and stop
  bool abSide;  // --ab-side: a side of an A/B run (app/run/abSide.h), started by gridmark --ab alone
};

// Splits "NAME=VALUE NAME=VALUE" (words apart by blanks) into assignments,
// each NAME a variable's name (a letter or _, then letters, digits or _)
// given once. No shell is involved: quotes and $ are a value's own
// characters. False with the problem said.
bool ParseAssignments(const char* pText, std::vector<std::string>* pAssignments, std::string* pProblem);

// Fills *pOptions. Returns the exit status when the command line says the
// program is done before it starts (--help, a bad option), or -1 to run.
int ParseCommandLine(int argc, char** argv, Options* pOptions);
