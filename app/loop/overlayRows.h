#pragma once

#include "app/loop/frameTimes.h"
#include "scene/renderState.h"

#include <cstdint>

// The overlay's rows, from the top: the figures (frames and triangles per
// second; then, while the stats are on, vertices per frame), a row per key
// in the key table's order (app/loop/keys.h), then the CPU and GPU time of a
// frame and the conditions.

// The figures one pass shows: its scene plus the previous pass's text, and
// the rate and CPU times of the previous pass, unsmoothed.
struct FrameFigures {
  float fps;
  uint32_t tris;
  uint32_t verts;
  uint32_t trisPerSec;
  TimeSplitShown split;
};

// Reads and resets the draw counters, and takes the time split to show.
FrameFigures TakeFrameFigures(uint32_t frameTimeMicrosecs);

// Queues the overlay's rows for the text overlay: the figures, and while the
// stats are on the vertices, a row per setting, the times and the conditions
// (when they are sampled). When asked, mirrors the first row to the
// status line and prints every row on standard output.
void QueueOverlay(const RenderState& settings, const FrameFigures& figures, bool printOverlay, bool mirrorStatus);

// The overlay of a picture that must come out the same on any machine: the
// rates of a fixed frame time, no measured times, no conditions.
void QueueFixedOverlay(const RenderState& settings, uint32_t frameTimeMicrosecs);
