#pragma once

// The time a repeat's frames took, split into the CPU's and the GPU's.

#include <cstdint>
#include <vector>

// A repeat's frame times split, frame by frame in the order of its frame
// times (app/loop/frameTimes.h). Files of schema version 1 hold none: empty.
struct FrameSplit {
  std::vector<double> threadCpuMicrosecs;   // the rendering thread's CPU time
  std::vector<double> processCpuMicrosecs;  // every thread's
  std::vector<double> gpuMicrosecs;         // not a number where the GPU told none
  double gpuBusyPercent;  // the DRM busy time's share over the repeat; else not a number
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
};
