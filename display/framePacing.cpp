#include "display/framePacing.h"

#include "display/partPlan.h"
#include "platform/clock.h"
#include "platform/sparseClock.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cmath>

namespace {

// Between draws the clock is read about this often, every so many calls
// (platform/sparseClock.h), and the fences looked at: a part's length is
// known to this, and a part is seen finished this soon.
constexpr int64_t CLOCK_READ_NANOSECS = 500000;
// At most this many calls between reads. The calls come every 8 draws, so a
// read is never further apart than 128 draws: a robot's first draws after
// frames of cubes (some 100 us each to issue on two processors, against a
// cube's 1.5) are looked at within about 13 ms, and a cube's frame reads the
// clock every 0.2 ms, a cost of some 0.02 %.
constexpr uint32_t MAX_CALLS_PER_READ = 16;
// A part issued in less than this (the end of a frame just after a point)
// tells too little of the load's rendering to measure it by.
constexpr int64_t MIN_MEASURED_NANOSECS = 1000000;
// A wait shorter than this found the part finished already, at a moment
// it cannot tell.
constexpr int64_t WAITED_NANOSECS = 50000;

struct Pending {
  EGLSync fence;
  PendingPart part;
};

struct FramePacing {
  Pending parts[MAX_PENDING_PARTS];  // oldest first
  uint32_t count;
  uint64_t frame;             // the frame being issued, counted from 0
  timespec partStart;         // when the part being issued began
  timespec lastLook;          // when the fences were last looked at between draws
  int64_t partNanosecs;       // how long it may take to issue
  double ratio;               // the load's rendering time over issue time; NAN until seen
  uint64_t loadFirstFrame;    // the first frame of the load
  int64_t lastFinished;       // when the GL was last seen to finish a part, monotonic ns
  bool lastFinishedExact;     // ... seen as it happened, not found finished later
  bool started;               // a frame is being issued (not before the first, nor after a drain)
  SparseClock clock;
  int64_t waitedNanosecs;     // in fence waits, wall and the thread's CPU
  int64_t waitedCpuNanosecs;
};

FramePacing pacing = {.parts = {},
                      .count = 0,
                      .frame = 0,
                      .partStart = {},
                      .lastLook = {},
                      .partNanosecs = UNMEASURED_PART_NANOSECS,
                      .ratio = NAN,
                      .loadFirstFrame = 0,
                      .lastFinished = 0,
                      .lastFinishedExact = false,
                      .started = false,
                      .clock = SPARSE_CLOCK_START,
                      .waitedNanosecs = 0,
                      .waitedCpuNanosecs = 0};

PendingPart PartAt(uint32_t i) {
  return pacing.parts[i].part;
}

// The oldest part is finished at `finished`. Seen as it happened (waited for
// while it rendered, or looked at on every clock read while it did), its
// rendering time sets the load's ratio; found finished later, its time is
// more than the rendering took, and can only lower a ratio known.
void OldestFinished(EGLDisplay display, int64_t finished, bool exact) {
  const PendingPart part = PartAt(0);
  eglDestroySync(display, pacing.parts[0].fence);
  for (uint32_t i = 1; i < pacing.count; ++i) {
    pacing.parts[i - 1] = pacing.parts[i];
  }
  pacing.count -= 1;
  if (part.frame >= pacing.loadFirstFrame && part.issueNanosecs >= MIN_MEASURED_NANOSECS) {
    const double ratio = RenderingRatio(part, pacing.lastFinishedExact ? pacing.lastFinished : 0, finished);
    if (exact || std::isnan(pacing.ratio) || ratio < pacing.ratio) {
      pacing.ratio = ratio;
    }
  }
  pacing.lastFinished = finished;
  pacing.lastFinishedExact = exact;
}

// Takes the parts the GL has finished, without waiting; called every
// CLOCK_READ_NANOSECS between draws, so that each is seen as it ends.
void TakeFinishedParts(EGLDisplay display, const timespec& now) {
  while (pacing.count > 0 &&
         eglClientWaitSync(display, pacing.parts[0].fence, 0, 0) == EGL_CONDITION_SATISFIED) {
    OldestFinished(display, Nanosecs(now), true);
  }
}

// A part already finished is taken without a wait, and without the two
// system calls the wait's CPU time costs (at one cube, a frame's finish is
// usually there by the next frame's end).
void WaitForOldest(EGLDisplay display) {
  const timespec before = MonotonicNow();
  if (eglClientWaitSync(display, pacing.parts[0].fence, 0, 0) == EGL_CONDITION_SATISFIED) {
    OldestFinished(display, Nanosecs(before), false);
    return;
  }
  const timespec cpuBefore = ThreadCpuNow();
  eglClientWaitSync(display, pacing.parts[0].fence, EGL_SYNC_FLUSH_COMMANDS_BIT, EGL_FOREVER);
  const timespec after = MonotonicNow();
  pacing.waitedNanosecs += NanosecsBetween(before, after);
  pacing.waitedCpuNanosecs += NanosecsBetween(cpuBefore, ThreadCpuNow());
  OldestFinished(display, Nanosecs(after), NanosecsBetween(before, after) >= WAITED_NANOSECS);
}

// What was issued since the last point gets a fence and is flushed; older
// parts are waited for while the plan says so.
void PacingPoint(EGLDisplay display, const timespec& now, bool frameEnd) {
  if (pacing.count == MAX_PENDING_PARTS) {
    WaitForOldest(display);
  }
  const PendingPart part = {.frame = pacing.frame,
                            .issueNanosecs = NanosecsBetween(pacing.partStart, now),
                            .handedOverNanosecs = Nanosecs(now),
                            .renderingRatio = pacing.ratio};
  pacing.parts[pacing.count] = {.fence = eglCreateSync(display, EGL_SYNC_FENCE, nullptr), .part = part};
  pacing.count += 1;
  glFlush();
  PendingPart parts[MAX_PENDING_PARTS];
  for (;;) {
    for (uint32_t i = 0; i < pacing.count; ++i) {
      parts[i] = PartAt(i);
    }
    if (!MustWaitForOldest(parts, pacing.count, pacing.frame, frameEnd)) {
      break;
    }
    WaitForOldest(display);
  }
  pacing.partStart = MonotonicNow();
}

// The load's ratio once seen, else the unmeasured part's length.
void SizeNextPart() {
  pacing.partNanosecs = PartNanosecs(pacing.ratio);
}

}  // namespace

void FramePacingFrameIssued(EGLDisplay display) {
  const timespec now = MonotonicNow();
  PacingPoint(display, now, true);
  pacing.started = true;
  pacing.frame += 1;
  SizeNextPart();
}

bool FramePacingWithinFrame(EGLDisplay display) {
  timespec now;
  if (!SparseClockTick(&pacing.clock, CLOCK_READ_NANOSECS, MAX_CALLS_PER_READ, &now)) {
    return false;
  }
  if (!pacing.started) {
    pacing.started = true;
    pacing.partStart = now;
    return false;
  }
  // The GL is looked at every CLOCK_READ_NANOSECS, so that each part's
  // rendering time is seen as it ends and a load's ratio follows what it
  // renders.
  if (pacing.count > 0 && NanosecsBetween(pacing.lastLook, now) >= CLOCK_READ_NANOSECS) {
    pacing.lastLook = now;
    TakeFinishedParts(display, now);
    SizeNextPart();
  }
  if (NanosecsBetween(pacing.partStart, now) < pacing.partNanosecs) {
    return false;
  }
  PacingPoint(display, now, false);
  SizeNextPart();
  SparseClockReadNext(&pacing.clock, pacing.partStart);
  return true;
}

void FramePacingWaitTimes(int64_t* pWallNanosecs, int64_t* pCpuNanosecs) {
  *pWallNanosecs = pacing.waitedNanosecs;
  *pCpuNanosecs = pacing.waitedCpuNanosecs;
}

void FramePacingDrain(EGLDisplay display) {
  glFinish();
  while (pacing.count > 0) {
    OldestFinished(display, Nanosecs(MonotonicNow()), false);
  }
  pacing.started = false;
  FramePacingNewLoad();
}

// The clock's count starts anew too: a robot's draws issue far slower than
// a cube's, and the count a cube's frames grew would leave the first part
// of robots unmeasured for longer than a part.
void FramePacingNewLoad() {
  pacing.ratio = NAN;
  pacing.loadFirstFrame = pacing.frame;
  SizeNextPart();
  SparseClockReadNext(&pacing.clock, MonotonicNow());
}
