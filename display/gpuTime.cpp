#include "display/gpuTime.h"

#include "formats/extensions.h"
#include "platform/clock.h"
#include "platform/drmUsage.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Frames whose end stamps may be in flight at once. With one frame in flight
// (display/framePacing.h) a frame's stamp is there one present later: the
// ring leaves room to spare, and a slot still busy when its turn comes again
// gives up its frame rather than waiting.
constexpr uint32_t QUERY_RING = 4;
// Results not yet taken; older ones give way.
constexpr uint32_t RESULT_QUEUE = 16;
constexpr double DRM_SAMPLE_SECONDS = 1.0;
constexpr const char* PROC_SELF = "/proc/self";
// The GPU's clock and the CPU's may tick a little apart, and the CPU's is
// read a little after the event it times: a GPU time passes the wall time by
// more than this before it is refused.
constexpr int64_t WALL_SLACK_NANOSECS = 50000;
constexpr double WALL_SLACK_SHARE = 0.01;
// Frames judged before the source may give way: the first frames of a layer
// are those a driver is most likely to get wrong once.
constexpr uint64_t GIVE_WAY_AFTER_FRAMES = 20;
// A stamp lies on the GL's clock when it falls between two readings of that
// clock taken around it, give or take this (the clocks' steps).
constexpr int64_t SAME_CLOCK_NANOSECS = 1000000;

struct TimerQueryFunctions {
  PFNGLGENQUERIESEXTPROC GenQueries;
  PFNGLDELETEQUERIESEXTPROC DeleteQueries;
  PFNGLQUERYCOUNTEREXTPROC QueryCounter;
  PFNGLGETQUERYIVEXTPROC GetQueryiv;
  PFNGLGETQUERYOBJECTIVEXTPROC GetQueryObjectiv;
  PFNGLGETQUERYOBJECTUI64VEXTPROC GetQueryObjectui64v;
  PFNGLGETINTEGER64VEXTPROC GetInteger64v;
};

struct QuerySlot {
  GLuint startQuery = 0;  // with start stamps only
  GLuint endQuery = 0;
  bool pending = false;
  uint64_t frame = 0;
  int64_t handedOverNanosecs = 0;  // the GL's clock when the frame was handed over
  // On the monotonic clock: when the frame before was handed over (or the
  // layer came up), before which none of this frame's commands existed.
  timespec earliestIssue = {};
};

struct GpuTime {
  GpuTimeSource source = GPU_TIME_UNKNOWN;
  bool startStamps = false;
  TimerQueryFunctions gl = {};
  QuerySlot slots[QUERY_RING];
  uint32_t nextSlot = 0;     // where the next frame's stamps go
  uint32_t oldestSlot = 0;   // the next to read
  bool previousEndKnown = false;  // the end stamp of the frame before the oldest
  uint64_t previousEndNanosecs = 0;
  timespec lastHandOver = {};  // of the last frame, or the layer's start
  uint64_t framesPresented = 0;
  GpuTimeJudged judged = {};
  GpuFrameTime results[RESULT_QUEUE] = {};
  uint32_t firstResult = 0;
  uint32_t resultCount = 0;
  // DRM: the last reading and when it was taken.
  std::vector<DrmEngineBusy> lastBusy;
  timespec lastBusyTime = {};
  double busyPercent = NAN;
};

GpuTime gpu;

bool HasExtension(const char* pName) {
  return ExtensionListed(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), pName);
}

template <typename Function>
bool Look(const char* pName, Function* pFunction) {
  *pFunction = reinterpret_cast<Function>(eglGetProcAddress(pName));
  return *pFunction != nullptr;
}

// The extension, its functions, and a timestamp counter of some bits (the
// extension lets a GL offer elapsed-time queries alone).
bool TimerQueriesOffered() {
  TimerQueryFunctions& gl = gpu.gl;
  if (!HasExtension("GL_EXT_disjoint_timer_query") || !Look("glGenQueriesEXT", &gl.GenQueries) ||
      !Look("glDeleteQueriesEXT", &gl.DeleteQueries) || !Look("glQueryCounterEXT", &gl.QueryCounter) ||
      !Look("glGetQueryivEXT", &gl.GetQueryiv) || !Look("glGetQueryObjectivEXT", &gl.GetQueryObjectiv) ||
      !Look("glGetQueryObjectui64vEXT", &gl.GetQueryObjectui64v) || !Look("glGetInteger64vEXT", &gl.GetInteger64v)) {
    return false;
  }
  GLint bits = 0;
  gl.GetQueryiv(GL_TIMESTAMP_EXT, GL_QUERY_COUNTER_BITS_EXT, &bits);
  return bits > 0;
}

int64_t GlClockNanosecs() {
  GLint64 now = 0;
  gpu.gl.GetInteger64v(GL_TIMESTAMP_EXT, &now);
  return now;
}

// A stamp taken at rest, waited for, against the GL's clock read before and
// after it.
bool StampsOnGlClock(GLuint query) {
  const int64_t before = GlClockNanosecs();
  gpu.gl.QueryCounter(query, GL_TIMESTAMP_EXT);
  GLuint64 stamp = 0;
  gpu.gl.GetQueryObjectui64v(query, GL_QUERY_RESULT_EXT, &stamp);
  const int64_t after = GlClockNanosecs();
  const int64_t signedStamp = static_cast<int64_t>(stamp);
  return signedStamp >= before - SAME_CLOCK_NANOSECS && signedStamp <= after + SAME_CLOCK_NANOSECS;
}

void QueueResult(uint64_t frame, double microsecs) {
  if (gpu.resultCount == RESULT_QUEUE) {
    gpu.firstResult = (gpu.firstResult + 1) % RESULT_QUEUE;
    gpu.resultCount -= 1;
  }
  gpu.results[(gpu.firstResult + gpu.resultCount) % RESULT_QUEUE] = {.frame = frame, .microsecs = microsecs};
  gpu.resultCount += 1;
}

// The clock jumped: no stamp in flight can be set against another.
void ForgetFramesInFlight() {
  for (QuerySlot& slot : gpu.slots) {
    slot.pending = false;
  }
  gpu.oldestSlot = gpu.nextSlot;
  gpu.previousEndKnown = false;
}

// The slot the next frame needs is still waiting for its result: that frame
// goes without, and the next is set against its hand-over alone.
void GiveUpOldestWhenRingIsFull() {
  QuerySlot& slot = gpu.slots[gpu.nextSlot];
  if (slot.pending) {
    slot.pending = false;
    gpu.oldestSlot = (gpu.oldestSlot + 1) % QUERY_RING;
    gpu.previousEndKnown = false;
  }
}

bool Disjoint() {
  GLint disjoint = 0;
  glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint);
  return disjoint != 0;
}

void DeleteQueries() {
  for (QuerySlot& slot : gpu.slots) {
    gpu.gl.DeleteQueries(1, &slot.endQuery);
    if (gpu.startStamps) {
      gpu.gl.DeleteQueries(1, &slot.startQuery);
    }
    slot = QuerySlot();
  }
}

// The timer query's successor: the kernel's busy times where the driver
// keeps them, else nothing.
void ChooseDrmBusyOrUnknown() {
  gpu.lastBusy = ReadDrmBusy(PROC_SELF);
  gpu.lastBusyTime = MonotonicNow();
  gpu.busyPercent = NAN;
  gpu.source = gpu.lastBusy.empty() ? GPU_TIME_UNKNOWN : GPU_DRM_BUSY;
}

void GiveWay() {
  DeleteQueries();
  gpu.resultCount = 0;
  gpu.judged.gaveWay = true;
  ChooseDrmBusyOrUnknown();
}

// Judges and keeps one frame's time; false when the source gave way.
bool TakeFrame(const QuerySlot& slot, int64_t startNanosecs, int64_t endNanosecs) {
  const int64_t start = gpu.previousEndKnown ? std::max<int64_t>(startNanosecs, gpu.previousEndNanosecs) : startNanosecs;
  const GpuFrameStamps stamps = {.startNanosecs = start,
                                 .endNanosecs = endNanosecs,
                                 .wallNanosecs = NanosecsBetween(slot.earliestIssue, MonotonicNow())};
  gpu.previousEndKnown = true;
  gpu.previousEndNanosecs = endNanosecs;
  gpu.judged.frames += 1;
  GpuTimeRefusal refusal = FIRST_GPU_TIME_REFUSAL;
  if (GpuTimeHolds(stamps, &refusal)) {
    QueueResult(slot.frame, static_cast<double>(endNanosecs - start) / 1000.0);
    return true;
  }
  gpu.judged.refused[refusal] += 1;
  uint64_t refused = 0;
  for (uint64_t count : gpu.judged.refused) {
    refused += count;
  }
  if (GpuTimeGivesWay(gpu.judged.frames, refused)) {
    GiveWay();
    return false;
  }
  return true;
}

GLuint64 QueryResult(GLuint query) {
  GLuint64 result = 0;
  gpu.gl.GetQueryObjectui64v(query, GL_QUERY_RESULT_EXT, &result);
  return result;
}

// Reads the oldest stamps whose results are there (waiting for them when
// asked), in order, each frame's time set against the frame before.
void ReadStamps(bool wait) {
  if (Disjoint()) {
    ForgetFramesInFlight();
    return;
  }
  while (gpu.slots[gpu.oldestSlot].pending) {
    QuerySlot& slot = gpu.slots[gpu.oldestSlot];
    GLint available = 0;
    if (!wait) {
      gpu.gl.GetQueryObjectiv(slot.endQuery, GL_QUERY_RESULT_AVAILABLE_EXT, &available);
      if (available == 0) {
        return;
      }
    }
    const int64_t end = static_cast<int64_t>(QueryResult(slot.endQuery));
    const int64_t start = gpu.startStamps ? static_cast<int64_t>(QueryResult(slot.startQuery)) : slot.handedOverNanosecs;
    slot.pending = false;
    gpu.oldestSlot = (gpu.oldestSlot + 1) % QUERY_RING;
    if (Disjoint()) {
      ForgetFramesInFlight();
      return;
    }
    if (!TakeFrame(slot, start, end)) {
      return;
    }
  }
}

// With start stamps, the next frame's start is stamped before its first
// command.
void StartNextFrame() {
  if (gpu.source != GPU_TIMER_QUERY || !gpu.startStamps) {
    return;
  }
  GiveUpOldestWhenRingIsFull();
  gpu.gl.QueryCounter(gpu.slots[gpu.nextSlot].startQuery, GL_TIMESTAMP_EXT);
}

void SampleDrmBusy() {
  const double seconds = SecondsSince(gpu.lastBusyTime);
  if (seconds < DRM_SAMPLE_SECONDS) {
    return;
  }
  std::vector<DrmEngineBusy> busy = ReadDrmBusy(PROC_SELF);
  gpu.busyPercent = BusiestEnginePercent(gpu.lastBusy, busy, seconds);
  gpu.lastBusy = std::move(busy);
  gpu.lastBusyTime = MonotonicNow();
}

}  // namespace

const char* GpuTimeSourceName(GpuTimeSource source) {
  switch (source) {
    case GPU_TIMER_QUERY:
      return "timer query";
    case GPU_DRM_BUSY:
      return "DRM busy time";
    default:
      return "unknown";
  }
}

const char* GpuTimeRefusalReason(GpuTimeRefusal refusal) {
  switch (refusal) {
    case GPU_TIME_ENDS_BEFORE_START:
      return "its end stamp came before its start";
    case GPU_TIME_LONGER_THAN_WALL:
      return "longer than the wall time since the frame before was handed over";
    default:
      return "";
  }
}

const char* GpuTimeRefusalName(GpuTimeRefusal refusal) {
  switch (refusal) {
    case GPU_TIME_ENDS_BEFORE_START:
      return "endsBeforeStart";
    case GPU_TIME_LONGER_THAN_WALL:
      return "longerThanWallTime";
    default:
      return "";
  }
}

bool GpuTimeHolds(const GpuFrameStamps& stamps, GpuTimeRefusal* pRefusal) {
  if (stamps.endNanosecs < stamps.startNanosecs) {
    *pRefusal = GPU_TIME_ENDS_BEFORE_START;
    return false;
  }
  const double slack = std::max(static_cast<double>(WALL_SLACK_NANOSECS), WALL_SLACK_SHARE * stamps.wallNanosecs);
  if (static_cast<double>(stamps.endNanosecs - stamps.startNanosecs) > stamps.wallNanosecs + slack) {
    *pRefusal = GPU_TIME_LONGER_THAN_WALL;
    return false;
  }
  return true;
}

bool GpuTimeGivesWay(uint64_t framesJudged, uint64_t framesRefused) {
  return framesJudged >= GIVE_WAY_AFTER_FRAMES && framesRefused * 2 > framesJudged;
}

GpuTimeJudged GpuTimeJudgedSoFar() {
  return gpu.judged;
}

// A source that gave way stays given way for the rest of the run.
void GpuTimeLayerUp() {
  gpu.nextSlot = 0;
  gpu.oldestSlot = 0;
  gpu.previousEndKnown = false;
  gpu.lastHandOver = MonotonicNow();
  if (gpu.judged.gaveWay || !TimerQueriesOffered()) {
    ChooseDrmBusyOrUnknown();
    return;
  }
  gpu.source = GPU_TIMER_QUERY;
  GLuint endQueries[QUERY_RING];
  gpu.gl.GenQueries(QUERY_RING, endQueries);
  gpu.startStamps = !StampsOnGlClock(endQueries[0]);
  gpu.judged.startStamps = gpu.judged.startStamps || gpu.startStamps;
  GLuint startQueries[QUERY_RING] = {};
  if (gpu.startStamps) {
    gpu.gl.GenQueries(QUERY_RING, startQueries);
  }
  for (uint32_t i = 0; i < QUERY_RING; ++i) {
    gpu.slots[i] = QuerySlot();
    gpu.slots[i].startQuery = startQueries[i];
    gpu.slots[i].endQuery = endQueries[i];
  }
  // A disjoint from before the layer says nothing of its frames.
  Disjoint();
  StartNextFrame();
}

void GpuTimeFrameDone() {
  if (gpu.source != GPU_TIMER_QUERY) {
    return;
  }
  GiveUpOldestWhenRingIsFull();
  QuerySlot& slot = gpu.slots[gpu.nextSlot];
  gpu.gl.QueryCounter(slot.endQuery, GL_TIMESTAMP_EXT);
  slot.pending = true;
  slot.frame = gpu.framesPresented + 1;
  slot.handedOverNanosecs = gpu.startStamps ? 0 : GlClockNanosecs();
  slot.earliestIssue = gpu.lastHandOver;
  gpu.lastHandOver = MonotonicNow();
  gpu.nextSlot = (gpu.nextSlot + 1) % QUERY_RING;
}

void GpuTimeFramePresented() {
  gpu.framesPresented += 1;
  if (gpu.source == GPU_TIMER_QUERY) {
    ReadStamps(false);
    StartNextFrame();
  } else if (gpu.source == GPU_DRM_BUSY) {
    SampleDrmBusy();
  }
}

void GpuTimeLayerDown() {
  if (gpu.source == GPU_TIMER_QUERY) {
    DeleteQueries();
  }
  gpu.startStamps = false;
  gpu.source = GPU_TIME_UNKNOWN;
}

void GpuTimeWaitForFrames() {
  if (gpu.source == GPU_TIMER_QUERY) {
    ReadStamps(true);
  }
}

bool GpuTimeTakeResult(GpuFrameTime* pTime) {
  if (gpu.resultCount == 0) {
    return false;
  }
  *pTime = gpu.results[gpu.firstResult];
  gpu.firstResult = (gpu.firstResult + 1) % RESULT_QUEUE;
  gpu.resultCount -= 1;
  return true;
}

GpuTimeSource GpuTimeSourceInUse() {
  return gpu.source;
}

uint64_t GpuTimeFramesPresented() {
  return gpu.framesPresented;
}

double GpuBusyPercent() {
  return gpu.source == GPU_DRM_BUSY ? gpu.busyPercent : NAN;
}
