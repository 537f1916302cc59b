#pragma once

// The time a repeat's frames took, split into the CPU's and the GPU's, the
// rendering thread's waiting apart, and how far the GPU's times held.

#include "display/gpuTime.h"

#include <cstdint>
#include <string>
#include <vector>

// A repeat's frame times split, frame by frame in the order of its frame
// times (app/loop/frameTimes.h). Files of schema version 1 hold none: empty.
struct FrameSplit {
  std::vector<double> threadCpuMicrosecs;   // the rendering thread's CPU time
  std::vector<double> processCpuMicrosecs;  // every thread's
  std::vector<double> gpuMicrosecs;         // not a number where the GPU told none
  double gpuBusyPercent;  // the DRM busy time's share over the repeat; else not a number
  // The rendering thread's waiting in the present and for the frame before's
  // fence: wall time, and the CPU time the thread was charged meanwhile,
  // which is part of its CPU time above. Empty in files from before
  // GPU_JUDGED_SCHEMA_VERSION.
  std::vector<double> waitMicrosecs;
  std::vector<double> waitCpuMicrosecs;
};

// What the split times of a load's frames come to.
struct SplitStatistics {
  uint32_t frames;  // with CPU times
  double threadCpuMeanMicrosecs;
  double processCpuMeanMicrosecs;
  uint32_t gpuFrames;  // with a GPU time
  double gpuMeanMicrosecs;  // not a number without one
  double gpuMedianMicrosecs;
  double gpuBusyPercent;  // mean of the repeats'; not a number without one
  uint32_t waitFrames;    // with waiting times
  double waitMeanMicrosecs;     // not a number without them
  double waitCpuMeanMicrosecs;
};

// How the timer query's frame times fared over a run (display/gpuTime.h):
// how many were judged and refused, and whether it gave way to the next
// source, while which load ran. Unknown in files from before
// GPU_JUDGED_SCHEMA_VERSION.
struct RunGpuJudgement {
  bool known;
  GpuTimeJudged judged;
  std::string gaveWayDuring;  // the load; empty when it did not give way
};
