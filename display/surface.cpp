#include "display/surface.h"

#include "display/host.h"
#include "display/screenshot.h"
#include "platform/check.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

#include <EGL/egl.h>

namespace {

EGLDisplay eglDisplay = EGL_NO_DISPLAY;
EGLSurface eglSurface = EGL_NO_SURFACE;

const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

}  // namespace

FramebufferSize InitPlatform() {
  SayAtHurriedStop("gridmark: stopping at once; the GL's work in progress is left unfinished\n");
  HostInit();
  const FramebufferSize framebuffer = InitDisplay(0, 0, false);
  InitKeyboard();
  return framebuffer;
}

// Terminating the display takes its context and surface, and every GL
// object made in that context, with it. The steps stand in both functions
// that release the display, so a failed check names the one it failed in.
void DeinitPlatform() {
  ResetKeyboard();
  HostRemoveLayer(eglDisplay);
  eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglTerminate(eglDisplay);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglReleaseThread();
  HostRelease();
}

FramebufferSize InitDisplay(uint32_t fbWidth, uint32_t fbHeight, bool multisampling) {
  eglDisplay = HostGetEGLDisplay();
  eglInitialize(eglDisplay, nullptr, nullptr);
  FATAL_CHECK(eglGetError() == 0x3000);

  const HostLayerPlan plan = HostPlanLayer(eglDisplay, fbWidth, fbHeight, multisampling);
  FATAL_CHECK(plan.configFound);

  const EGLContext eglContext = eglCreateContext(eglDisplay, plan.config, EGL_NO_CONTEXT, contextAttributes);
  FATAL_CHECK(eglGetError() == 0x3000 && eglContext != ((EGLContext)0));

  eglSurface = HostAddLayer(eglDisplay, plan.config);
  FATAL_CHECK(eglGetError() == 0x3000 && eglSurface != ((EGLSurface)0));

  eglMakeCurrent(eglDisplay, eglSurface, eglSurface, eglContext);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglSwapInterval(eglDisplay, HostSwapInterval());
  HostLayerCurrent();
  return plan.framebuffer;
}

FramebufferSize ReInitDisplay(uint32_t fbWidth, uint32_t fbHeight, bool multisampling) {
  HostRemoveLayer(eglDisplay);
  eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglTerminate(eglDisplay);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglReleaseThread();
  return InitDisplay(fbWidth, fbHeight, multisampling);
}

// A screenshot asked for during this frame, on a display that can only be
// read before the swap, reads the finished frame here.
void SwapBuffers() {
  HostFinishFrame();
  SaveDueScreenshot();
  HostPresent(eglDisplay, eglSurface);
}

bool PaceWithinFrame() {
  return HostPaceWithinFrame(eglDisplay);
}
