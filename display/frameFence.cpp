/*
 * Keeps one fence between calls: settling a frame first waits out the previous one.
 */
#include "display/frameFence.h"

#include <EGL/eglext.h>

namespace {

struct FrameFenceState {
  EGLSync pendingFrame;
};

FrameFenceState fence = {EGL_NO_SYNC};

}  // namespace

void FrameFenceWaitPending(EGLDisplay display) {
  if (fence.pendingFrame == EGL_NO_SYNC) {
    return;
  }
  // Without the flush bit, a fence still unflushed could keep this endless wait from returning.
  eglClientWaitSync(display, fence.pendingFrame, EGL_SYNC_FLUSH_COMMANDS_BIT, EGL_FOREVER);
  eglDestroySync(display, fence.pendingFrame);
  fence.pendingFrame = EGL_NO_SYNC;
}

void FrameFenceSettle(EGLDisplay display, EGLSync frame) {
  FrameFenceWaitPending(display);
  fence.pendingFrame = frame;
}
