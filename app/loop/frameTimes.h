#pragma once

// The time a frame took, split: the CPU time of the rendering thread (this
// program's own work and the GL driver's on that thread), of the whole
// process (the driver's threads too: a software renderer's rasterizers, a
// driver's submission thread), and the GPU's time where the GPU tells it
// (display/gpuTime.h). A frame runs from one present to the next, as its
// wall time does.

#include "app/records/split.h"
#include "display/gpuTime.h"

#include <cstddef>
#include <cstdint>

struct FrameTimes {
  uint64_t frame;  // its number, as display/gpuTime.h counts presents
  double threadCpuMicrosecs;
  double processCpuMicrosecs;
};

// What the overlay shows: the last frame's CPU times, and the newest GPU
// time the GPU has told (a few frames old) or its busy share.
struct TimeSplitShown {
  GpuTimeSource source;
  double threadCpuMicrosecs;
  double processCpuMicrosecs;
  double gpuMicrosecs;    // not a number until a frame's time came in
  double gpuBusyPercent;  // with the DRM busy time; else not a number
};

// The totals since StartFrameTimes, for the summary of a run.
struct TimeSplitTotals {
  uint64_t frames;
  double threadCpuSeconds;
  double processCpuSeconds;
  uint64_t gpuFrames;  // frames whose GPU time came in
  double gpuSeconds;
  double gpuBusyPercent;  // with the DRM busy time: over the whole stretch; else not a number
};

// Reads the clocks afresh and empties the totals.
void StartFrameTimes();

// After each present: the frame's CPU times since the previous call (the
// process's no less than the thread's), and the GPU times that came in
// meanwhile (while a split record is open, AddToSplitRecord takes those).
FrameTimes EndFrameTimes();

TimeSplitShown ShownTimeSplit();

// Waits for the GPU times of the frames presented so far (between
// measurements only) and takes them in.
void CollectGpuTimes();

// Recording the split of a stretch of measured frames: its storage made
// beforehand for `capacity` frames, so that nothing is allocated meanwhile;
// each frame's times added as it ends; the GPU times that come in later
// (a few frames on, or when the record ends, waited for then) put in their
// frame's place.
void StartSplitRecord(FrameSplit* pSplit, size_t capacity);
void AddToSplitRecord(FrameSplit* pSplit, const FrameTimes& frame);
void EndSplitRecord(FrameSplit* pSplit);

TimeSplitTotals TimeSplitTotalsSoFar();
