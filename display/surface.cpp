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

void InitPlatform(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling) {
  SayAtHurriedStop("gridmark: stopping at once; the GL's work in progress is left unfinished\n");
  HostInit();
  InitDisplay(pFbWidth, pFbHeight, multisampling);
  InitKeyboard();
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

bool InitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling) {
  uint32_t display_width = 0;
  uint32_t display_height = 0;
  const int32_t s = HostGetDisplaySize(&display_width, &display_height);
  FATAL_CHECK(s >= 0);
  if (*pFbWidth == 0 || *pFbHeight == 0) {
    *pFbWidth = display_width;
    *pFbHeight = display_height;
  }

  eglDisplay = HostGetEGLDisplay();
  eglInitialize(eglDisplay, nullptr, nullptr);
  FATAL_CHECK(eglGetError() == 0x3000);

  EGLConfig eglConfig = nullptr;
  EGLint numConfigs = 0;
  const EGLBoolean success =
      HostChooseConfig(eglDisplay, *pFbWidth, *pFbHeight, multisampling, &eglConfig, &numConfigs);
  FATAL_CHECK(success && numConfigs > 0);

  const EGLContext eglContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, contextAttributes);
  FATAL_CHECK(eglGetError() == 0x3000 && eglContext != ((EGLContext)0));

  eglSurface = HostAddLayer(eglDisplay, eglConfig);
  FATAL_CHECK(eglGetError() == 0x3000 && eglSurface != ((EGLSurface)0));

  eglMakeCurrent(eglDisplay, eglSurface, eglSurface, eglContext);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglSwapInterval(eglDisplay, HostSwapInterval());
  HostLayerCurrent();
  return true;
}

void ReInitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling) {
  HostRemoveLayer(eglDisplay);
  eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglTerminate(eglDisplay);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglReleaseThread();
  InitDisplay(pFbWidth, pFbHeight, multisampling);
}

// A screenshot asked for during this frame, on a display that can only be
// read before the swap, reads the finished frame here.
void SwapBuffers() {
  HostFinishFrame();
  SaveDueScreenshot();
  HostPresent(eglDisplay, eglSurface);
}

void PaceWithinFrame() {
  HostPaceWithinFrame(eglDisplay);
}
