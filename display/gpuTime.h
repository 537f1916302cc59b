#pragma once

// The GPU's time per frame, where the GPU can tell it.
//
// With GL_EXT_disjoint_timer_query, each frame ends with a timestamp query. A
// frame's GPU time runs from when the GPU could start on it (the frame's
// start, or the end of the frame before where that ended later) to its end
// stamp: the time the GPU took to finish the frame once it had it. The
// queries stand in a ring and are read a few frames later, when their
// results are there, so reading never waits; a disjoint (the GPU's clock
// jumped: a reset, a change of clocks) drops the frames in flight.
//
// The frame's start is its hand-over, the GL's clock read as it is presented,
// where that clock is the stamps' own. Mesa's llvmpipe needs it so: it stamps
// a query in every tile it rasterizes and keeps each thread's last, so a
// stamp at the frame's start comes as late as the last tiles do, and an
// elapsed-time query is the last tiles' time, not the frame's; its end stamp,
// the last tile's end, is right. A layer whose GL reads another clock than it
// stamps with (virgl reads the guest's, while its stamps come from the host's
// GL, the host's uptime apart) starts each frame with a stamp of its own.
//
// Whatever the method, a frame cannot have taken the GPU longer than the wall
// time from the hand-over of the frame before (its commands were not issued
// before then) to when its end stamp was found: a longer time is refused,
// and that frame's GPU time is unknown. Where most are refused, the source
// gives way to the next one.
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

// Why a frame's GPU time was refused.
enum GpuTimeRefusal {
  FIRST_GPU_TIME_REFUSAL = 0,
  GPU_TIME_ENDS_BEFORE_START = 0,
  GPU_TIME_LONGER_THAN_WALL,
  NUM_GPU_TIME_REFUSALS
};

// In words, for the run's summary.
const char* GpuTimeRefusalReason(GpuTimeRefusal refusal);
// As results files name it: "endsBeforeStart", "longerThanWallTime".
const char* GpuTimeRefusalName(GpuTimeRefusal refusal);

// One frame's stamps, in nanoseconds on the GPU's clock, and the wall time
// from the hand-over of the frame before to when its end stamp was found.
struct GpuFrameStamps {
  int64_t startNanosecs;
  int64_t endNanosecs;
  int64_t wallNanosecs;
};

// Whether the stamps can be the frame's; false with the reason when not.
bool GpuTimeHolds(const GpuFrameStamps& stamps, GpuTimeRefusal* pRefusal);

// Whether the timer query gives way to the next source, after that many
// frames judged and refused.
bool GpuTimeGivesWay(uint64_t framesJudged, uint64_t framesRefused);

// How the timer query's frames fared over the run.
struct GpuTimeJudged {
  uint64_t frames;  // judged: held or refused
  uint64_t refused[NUM_GPU_TIME_REFUSALS];
  // Most were refused, and the source in use is the next one.
  bool gaveWay;
  // Each frame started with a stamp of its own, the GL's clock not being
  // the stamps' (false where no timer query was used).
  bool startStamps;
};
GpuTimeJudged GpuTimeJudgedSoFar();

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
