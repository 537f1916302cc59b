#pragma once

// The GPU's time per frame, where the GPU can tell it.
//
// With GL_EXT_disjoint_timer_query, each frame ends with a timestamp query,
// and the GL's clock is read as the frame is handed over (just before it is
// presented). A frame's GPU time runs from when the GPU could start on it
// (the hand-over, or the end of the frame before where that ended later) to
// its end stamp: the time the GPU took to finish the frame once it had it.
// The queries stand in a ring and are read a few frames later, when their
// results are there, so reading never waits; a disjoint (the GPU's clock
// jumped: a reset, a change of clocks) drops the frames in flight.
//
// Elapsed-time queries would be the shorter way, but Mesa's llvmpipe stamps
// a query in every tile it rasterizes and keeps only each thread's last
// tile, so its elapsed time is the last tiles' time, not the frame's (and
// its first is the clock itself); its end stamp, the last tile's end, is
// right.
//
// Without timer queries (Raspberry Pi's V3D has none), the kernel's account
// of the process's DRM clients (platform/drmUsage.h) gives how busy the GPU
// was, per second rather than per frame. Otherwise the GPU's time is
// unknown, and nothing stands in for it.

#include <cstdint>

enum GpuTimeSource {
  FIRST_GPU_TIME_SOURCE = 0,
  GPU_TIMER_QUERY = 0,
  GPU_DRM_BUSY,
  GPU_TIME_UNKNOWN,
  NUM_GPU_TIME_SOURCES
};

// As results files name the source.
const char* GpuTimeSourceName(GpuTimeSource source);

struct GpuFrameTime {
  uint64_t frame;  // the frame's number, as GpuTimeFramesPresented counted it
  double microsecs;
};

// With the layer's context current: chooses the source and makes the queries.
void GpuTimeLayerUp();
// The frame's commands are all issued: its end stamp and hand-over time.
void GpuTimeFrameDone();
// The frame was presented: counts it, reads the results that are there.
void GpuTimeFramePresented();
// Before the context goes: deletes the queries; frames in flight are lost.
void GpuTimeLayerDown();

// Waits for the results of the frames presented so far, between
// measurements, so that the last frames of one have their times.
void GpuTimeWaitForFrames();

// The oldest frame time not yet taken; false when there is none.
bool GpuTimeTakeResult(GpuFrameTime* pTime);

GpuTimeSource GpuTimeSourceInUse();
// Frames presented since the program started.
uint64_t GpuTimeFramesPresented();
// DRM: how busy the busiest engine was over the last second, in per cent of
// its capacity; not a number until a second has been seen.
double GpuBusyPercent();
