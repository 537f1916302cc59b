#include "display/gpuTime.h"

#include "formats/extensions.h"
#include "platform/clock.h"
#include "platform/drmUsage.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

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
  GLuint query;
  bool pending;
  uint64_t frame;
  int64_t handedOverNanosecs;  // the GL's clock when the frame was handed over
};

struct GpuTime {
  GpuTimeSource source;
  TimerQueryFunctions gl;
  QuerySlot slots[QUERY_RING];
  uint32_t nextSlot;         // where the next frame's stamp goes
  uint32_t oldestSlot;       // the next to read
  bool previousEndKnown;     // the end stamp of the frame before the oldest
  uint64_t previousEndNanosecs;
  uint64_t framesPresented;
  GpuFrameTime results[RESULT_QUEUE];
  uint32_t firstResult;
  uint32_t resultCount;
  // DRM: the last reading and when it was taken.
  std::vector<DrmEngineBusy> lastBusy;
  timespec lastBusyTime;
  double busyPercent;
};

GpuTime gpu = {GPU_TIME_UNKNOWN, {}, {}, 0, 0, false, 0, 0, {}, 0, 0, {}, {0, 0}, NAN};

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

void QueueResult(uint64_t frame, double microsecs) {
  if (gpu.resultCount == RESULT_QUEUE) {
    gpu.firstResult = (gpu.firstResult + 1) % RESULT_QUEUE;
    gpu.resultCount -= 1;
  }
  gpu.results[(gpu.firstResult + gpu.resultCount) % RESULT_QUEUE] = {frame, microsecs};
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

bool Disjoint() {
  GLint disjoint = 0;
  glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint);
  return disjoint != 0;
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
      gpu.gl.GetQueryObjectiv(slot.query, GL_QUERY_RESULT_AVAILABLE_EXT, &available);
      if (available == 0) {
        return;
      }
    }
    GLuint64 endNanosecs = 0;
    gpu.gl.GetQueryObjectui64v(slot.query, GL_QUERY_RESULT_EXT, &endNanosecs);
    slot.pending = false;
    gpu.oldestSlot = (gpu.oldestSlot + 1) % QUERY_RING;
    if (Disjoint()) {
      ForgetFramesInFlight();
      return;
    }
    const int64_t handedOver = slot.handedOverNanosecs;
    const int64_t start = gpu.previousEndKnown ? std::max<int64_t>(handedOver, gpu.previousEndNanosecs) : handedOver;
    const int64_t end = static_cast<int64_t>(endNanosecs);
    // An end before the hand-over is no time this frame can have taken.
    if (end >= handedOver) {
      QueueResult(slot.frame, static_cast<double>(end - start) / 1000.0);
    }
    gpu.previousEndKnown = true;
    gpu.previousEndNanosecs = endNanosecs;
  }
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

void GpuTimeLayerUp() {
  gpu.nextSlot = 0;
  gpu.oldestSlot = 0;
  gpu.previousEndKnown = false;
  if (TimerQueriesOffered()) {
    gpu.source = GPU_TIMER_QUERY;
    GLuint queries[QUERY_RING];
    gpu.gl.GenQueries(QUERY_RING, queries);
    for (uint32_t i = 0; i < QUERY_RING; ++i) {
      gpu.slots[i] = {queries[i], false, 0, 0};
    }
    // A disjoint from before the layer says nothing of its frames.
    Disjoint();
    return;
  }
  gpu.lastBusy = ReadDrmBusy(PROC_SELF);
  gpu.lastBusyTime = MonotonicNow();
  gpu.source = gpu.lastBusy.empty() ? GPU_TIME_UNKNOWN : GPU_DRM_BUSY;
}

void GpuTimeFrameDone() {
  if (gpu.source != GPU_TIMER_QUERY) {
    return;
  }
  QuerySlot& slot = gpu.slots[gpu.nextSlot];
  if (slot.pending) {
    // Its result never came in time: that frame goes without.
    gpu.oldestSlot = (gpu.oldestSlot + 1) % QUERY_RING;
    gpu.previousEndKnown = false;
  }
  gpu.gl.QueryCounter(slot.query, GL_TIMESTAMP_EXT);
  GLint64 now = 0;
  gpu.gl.GetInteger64v(GL_TIMESTAMP_EXT, &now);
  slot = {slot.query, true, gpu.framesPresented + 1, now};
  gpu.nextSlot = (gpu.nextSlot + 1) % QUERY_RING;
}

void GpuTimeFramePresented() {
  gpu.framesPresented += 1;
  if (gpu.source == GPU_TIMER_QUERY) {
    ReadStamps(false);
  } else if (gpu.source == GPU_DRM_BUSY) {
    SampleDrmBusy();
  }
}

void GpuTimeLayerDown() {
  if (gpu.source == GPU_TIMER_QUERY) {
    for (QuerySlot& slot : gpu.slots) {
      gpu.gl.DeleteQueries(1, &slot.query);
      slot = {0, false, 0, 0};
    }
  }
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
