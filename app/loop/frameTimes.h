#pragma once

// The time a frame took, split: the CPU time of the rendering thread (this
// program's own work and the GL driver's on that thread), of the whole
// process (the driver's threads too: a software renderer's rasterizers, a
// driver's submission thread), and the GPU's time where the GPU tells it
// (display/gpuTime.h). Apart from those, the rendering thread's waiting in
// the present and for the frame before (display/host.h): where a driver
// waits by spinning, or a virtual GPU holds the guest's processor while the
// host renders, that waiting is CPU time of the thread, and it is the GPU's,
// not the program's. A frame runs from one present to the next, as its wall
// time does.
//
// Where the timer query gives way (most of its times refused), the totals
// start again from that frame with the next source: a stretch's GPU figure
// is one source's.

#include "app/records/split.h"
#include "display/gpuTime.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

struct FrameTimes {
  uint64_t frame;  // its number, as display/gpuTime.h counts presents
  double threadCpuMicrosecs;
  double processCpuMicrosecs;
  double waitMicrosecs;  // in the present and for the fence of the frame before
  double waitCpuMicrosecs;  // the thread's CPU time meanwhile, part of threadCpuMicrosecs
};

// What the overlay shows: the last frame's CPU times, and the newest GPU
// time the GPU has told (a few frames old) or its busy share.
struct TimeSplitShown {
  GpuTimeSource source = GPU_TIME_UNKNOWN;
  double threadCpuMicrosecs = NAN;
  double processCpuMicrosecs = NAN;
  double gpuMicrosecs = NAN;    // not a number until a frame's time came in
  double gpuBusyPercent = NAN;  // with the DRM busy time; else not a number
};

// The totals since StartFrameTimes, for the summary of a run.
struct TimeSplitTotals {
  uint64_t frames = 0;
  double threadCpuSeconds = 0;
  double processCpuSeconds = 0;
  double waitSeconds = 0;
  double waitCpuSeconds = 0;
  uint64_t gpuFrames = 0;  // frames whose GPU time came in
  double gpuSeconds = 0;
  // With the DRM busy time: over the whole stretch, or since the timer query
  // gave way to it; else not a number.
  double gpuBusyPercent = NAN;
  // The frames of the stretch before the timer query gave way, whose times
  // it no longer counts; 0 when it did not give way during the stretch.
  uint64_t framesBeforeGivingWay = 0;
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
