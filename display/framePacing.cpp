#include "display/framePacing.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

namespace {

struct FramePacing {
  EGLSync pendingFrame;
};

FramePacing pacing = {EGL_NO_SYNC};

}  // namespace

void FramePacingFrameIssued(EGLDisplay display) {
  const EGLSync frame = eglCreateSync(display, EGL_SYNC_FENCE, nullptr);
  glFlush();
  FramePacingDrain(display);
  pacing.pendingFrame = frame;
}

void FramePacingDrain(EGLDisplay display) {
  if (pacing.pendingFrame == EGL_NO_SYNC) {
    return;
  }
  eglClientWaitSync(display, pacing.pendingFrame, EGL_SYNC_FLUSH_COMMANDS_BIT, EGL_FOREVER);
  eglDestroySync(display, pacing.pendingFrame);
  pacing.pendingFrame = EGL_NO_SYNC;
}
