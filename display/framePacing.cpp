#include "display/framePacing.h"

#include "platform/clock.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>

namespace {

// What a stop may find left to render: about this much. A part of a long
// frame is as long as the rendering needs for this, between
// MIN_PART_NANOSECS and MAX_PART_NANOSECS of issuing. The smallest is long
// enough that the frames of usual loads are not cut even on a busy machine
// (a cut makes the GL store and load the whole framebuffer once more); the
// largest is short enough that a robot's part, which renders some fifteen
// times longer than it took to issue, leaves a stop far less than a second
// of rendering to finish. Parts start at the smallest and grow while the
// rendering keeps up.
constexpr int64_t RENDERING_BEHIND_NANOSECS = 150000000;
constexpr int64_t MAX_PART_NANOSECS = 25000000;
constexpr int64_t MIN_PART_NANOSECS = 15000000;
// A wait this long means the rendering, not the issuing, set the pace.
constexpr int64_t WAITED_NANOSECS = 1000000;

struct FramePacing {
  EGLSync pending = EGL_NO_SYNC;       // the fence of the last frame or part issued
  timespec lastPoint = {0, 0};         // when the wait for the one before it ended
  int64_t partNanosecs = MIN_PART_NANOSECS;  // how long a part's commands may take to issue
  int64_t waitedNanosecs = 0;          // in fence waits, wall and the thread's CPU
  int64_t waitedCpuNanosecs = 0;
};

FramePacing pacing;

// True when it had to wait.
bool WaitForPending(EGLDisplay display) {
  if (pacing.pending == EGL_NO_SYNC) {
    return false;
  }
  const timespec before = MonotonicNow();
  const timespec cpuBefore = ThreadCpuNow();
  eglClientWaitSync(display, pacing.pending, EGL_SYNC_FLUSH_COMMANDS_BIT, EGL_FOREVER);
  const int64_t waited = NanosecsBetween(before, MonotonicNow());
  pacing.waitedNanosecs += waited;
  pacing.waitedCpuNanosecs += NanosecsBetween(cpuBefore, ThreadCpuNow());
  eglDestroySync(display, pacing.pending);
  pacing.pending = EGL_NO_SYNC;
  return waited >= WAITED_NANOSECS;
}

// When the rendering set the pace, the time between the ends of two waits
// is what the rendering of the part before took: the next part is sized to
// take RENDERING_BEHIND_NANOSECS. When it kept up, parts grow again.
void SizeNextPart(bool waited, const timespec& now) {
  const int64_t rendered = NanosecsBetween(pacing.lastPoint, now);
  int64_t next = pacing.partNanosecs * 2;
  if (waited && rendered > 0) {
    next = static_cast<int64_t>(static_cast<double>(pacing.partNanosecs) * RENDERING_BEHIND_NANOSECS / rendered);
  }
  pacing.partNanosecs = std::clamp(next, MIN_PART_NANOSECS, MAX_PART_NANOSECS);
}

// What was issued since the last point gets a fence and is flushed; the
// point before it is waited for.
void PacingPoint(EGLDisplay display) {
  const EGLSync issued = eglCreateSync(display, EGL_SYNC_FENCE, nullptr);
  glFlush();
  const bool waited = WaitForPending(display);
  pacing.pending = issued;
  const timespec now = MonotonicNow();
  SizeNextPart(waited, now);
  pacing.lastPoint = now;
}

}  // namespace

void FramePacingFrameIssued(EGLDisplay display) {
  PacingPoint(display);
}

void FramePacingWithinFrame(EGLDisplay display) {
  if (NanosecsBetween(pacing.lastPoint, MonotonicNow()) >= pacing.partNanosecs) {
    PacingPoint(display);
  }
}

void FramePacingWaitTimes(int64_t* pWallNanosecs, int64_t* pCpuNanosecs) {
  *pWallNanosecs = pacing.waitedNanosecs;
  *pCpuNanosecs = pacing.waitedCpuNanosecs;
}

void FramePacingDrain(EGLDisplay display) {
  glFinish();
  if (pacing.pending != EGL_NO_SYNC) {
    eglDestroySync(display, pacing.pending);
    pacing.pending = EGL_NO_SYNC;
  }
}
