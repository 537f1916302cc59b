#pragma once

#include "app/commandLine.h"

#include <cstdint>
#include <ctime>

// What a run did, for the summary of a --frames run.
struct RunSummary {
  timespec processStart;
  timespec loopStart;
  timespec loopEnd;
  uint32_t framesDrawn;
  uint32_t keysApplied;
  double keySeconds;
};

// Runs passes until a signal, a quitting key, or the frame count of a
// benchmark run; fills in the loop's part of *pSummary.
void RunFrameLoop(const Options& options, RunSummary* pSummary);

void PrintRunSummary(const RunSummary& summary);
