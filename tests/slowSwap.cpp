// A planted difference for A/B tests: preloaded into a gridmark
// (LD_PRELOAD=libslow_swap.so SLOW_SWAP_SHARE=0.03), it makes every frame
// take that share longer than the frame's own time, so that the side it is
// loaded into runs at 1 / (1 + share) of the other's frame rate, whether the
// CPU or the GPU bounds the load.
//
// Where it waits matters. With one frame in flight, the GPU renders frame N
// while the CPU issues frame N + 1: a wait on the rendering thread after
// frame N's fence was waited for overlaps the GPU's work on N + 1 and costs a
// GPU-bound frame less than its share (10 % that way gave 0.94 to 0.97). So
// the wait comes just before the program ends a frame (or a part of a long
// frame) with its fence, or with a swap: first the fence of what was issued
// before is waited for, so that the GPU has nothing left to do, and only then
// the share; the program's own wait for that fence then returns at once.
// That holds where the frame's commands reach the GPU only at its fence. On
// loads of very many triangles llvmpipe sends full parts of a frame to its
// rasterizer threads by itself, and they go on during the wait: there the
// ratio is the share only while the rendering thread sets the pace, so the
// tests plant it on loads of few triangles a copy.
//
// The share is of the time since the previous wait ended: the frame as it
// would have run. A wait that overshoots (the scheduler is late to wake the
// thread) is taken off the next ones, so that over a run the waits add up to
// the share exactly.

#include <EGL/egl.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The last stretch of a wait spins: a sleep's wake-up can be late by more
// than a small frame's share.
constexpr long SPIN_NANOSECS = 100 * 1000;

using CreateSyncFunction = EGLSync (*)(EGLDisplay, EGLenum, const EGLAttrib*);
using DestroySyncFunction = EGLBoolean (*)(EGLDisplay, EGLSync);
using ClientWaitSyncFunction = EGLint (*)(EGLDisplay, EGLSync, EGLint, EGLTime);
using SwapBuffersFunction = EGLBoolean (*)(EGLDisplay, EGLSurface);

struct SlowSwap {
  double share;
  CreateSyncFunction pCreateSync;
  DestroySyncFunction pDestroySync;
  ClientWaitSyncFunction pClientWaitSync;
  SwapBuffersFunction pSwapBuffers;
  EGLDisplay display;
  EGLSync newest;  // the program's latest fence, until it destroys it
  bool started;
  timespec lastEnd;  // of the last wait
  double owedNanosecs;  // waits still to come; below 0 after an overshoot
};

SlowSwap slow = {};

void Fail(const char* pWhat) {
  fprintf(stderr, "slow_swap: %s\n", pWhat);
  _exit(2);
}

template <typename Function>
Function Next(const char* pName) {
  Function pFunction = reinterpret_cast<Function>(dlsym(RTLD_NEXT, pName));
  if (pFunction == nullptr) {
    Fail("cannot find the EGL it stands in front of");
  }
  return pFunction;
}

__attribute__((constructor)) void ReadShare() {
  const char* pShare = getenv("SLOW_SWAP_SHARE");
  char* pEnd = nullptr;
  errno = 0;
  slow.share = pShare == nullptr ? -1 : strtod(pShare, &pEnd);
  if (pShare == nullptr || pEnd == pShare || *pEnd != '\0' || errno != 0 || !(slow.share >= 0 && slow.share < 10)) {
    Fail("SLOW_SWAP_SHARE must be the share of a frame to add, 0 or more (0.03 for 3 %)");
  }
  slow.pCreateSync = Next<CreateSyncFunction>("eglCreateSync");
  slow.pDestroySync = Next<DestroySyncFunction>("eglDestroySync");
  slow.pClientWaitSync = Next<ClientWaitSyncFunction>("eglClientWaitSync");
  slow.pSwapBuffers = Next<SwapBuffersFunction>("eglSwapBuffers");
}

double NanosecsSince(const timespec& then, const timespec& now) {
  return static_cast<double>(now.tv_sec - then.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec - then.tv_nsec);
}

timespec Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

timespec Later(const timespec& time, double nanosecs) {
  const long long total = static_cast<long long>(time.tv_nsec) + static_cast<long long>(nanosecs);
  return {time.tv_sec + static_cast<time_t>(total / 1000000000), static_cast<long>(total % 1000000000)};
}

void WaitUntil(const timespec& end) {
  const timespec wakeUp = Later(end, -SPIN_NANOSECS);
  if (NanosecsSince(Now(), wakeUp) > 0) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wakeUp, nullptr) == EINTR) {
    }
  }
  while (NanosecsSince(Now(), end) > 0) {
  }
}

// Lets the GPU finish what was issued before, then waits the share of the
// time since the last wait; a wait that came out long is paid back.
void HoldBack(EGLDisplay display) {
  if (slow.newest != EGL_NO_SYNC && display == slow.display) {
    // No flush: what the program issued since stays unrendered meanwhile.
    slow.pClientWaitSync(display, slow.newest, 0, EGL_FOREVER);
  }
  const timespec start = Now();
  if (slow.started) {
    slow.owedNanosecs += slow.share * NanosecsSince(slow.lastEnd, start);
    if (slow.owedNanosecs > 0) {
      WaitUntil(Later(start, slow.owedNanosecs));
    }
  }
  slow.lastEnd = Now();
  slow.owedNanosecs -= NanosecsSince(start, slow.lastEnd);
  slow.started = true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) EGLSync eglCreateSync(EGLDisplay display, EGLenum type,
                                                            const EGLAttrib* pAttributes) {
  if (type == EGL_SYNC_FENCE) {
    HoldBack(display);
  }
  const EGLSync sync = slow.pCreateSync(display, type, pAttributes);
  if (type == EGL_SYNC_FENCE && sync != EGL_NO_SYNC) {
    slow.display = display;
    slow.newest = sync;
  }
  return sync;
}

__attribute__((visibility("default"))) EGLBoolean eglDestroySync(EGLDisplay display, EGLSync sync) {
  if (sync == slow.newest) {
    slow.newest = EGL_NO_SYNC;
  }
  return slow.pDestroySync(display, sync);
}

__attribute__((visibility("default"))) EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
  HoldBack(display);
  return slow.pSwapBuffers(display, surface);
}

}  // extern "C"
