// The virtual display: Mesa's surfaceless EGL platform, a pbuffer of the
// framebuffer's size, and a screen that exists only as a size. Nobody can see
// it, so the status line goes to the terminal instead.
//
// Multisampling happens in the 4-sample framebuffer of the stretch pass,
// resolved into the single-sample pbuffer when a frame is presented, as a
// display's swap would. A 4-sample pbuffer cannot serve: Mesa loses a
// multisampled colour buffer's worth of memory each time one is made current,
// so every P key would leak.

#include "display/backend.h"
#include "display/framePacing.h"
#include "display/stretch.h"
#include "display/stretchPass.h"

#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t DEFAULT_DISPLAY_WIDTH = 1920;
constexpr uint32_t DEFAULT_DISPLAY_HEIGHT = 1080;

const EGLint pbufferConfigAttributes[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                          EGL_DEPTH_SIZE, 16, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                          EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};

struct VirtualDisplay {
  uint32_t displayWidth;
  uint32_t displayHeight;
  uint32_t layerWidth;
  uint32_t layerHeight;
  bool layerMultisampled;
};

VirtualDisplay screen = {DEFAULT_DISPLAY_WIDTH, DEFAULT_DISPLAY_HEIGHT, 0, 0, false};

// Reads the presented frame from the surface as RGBA rows from the bottom,
// leaving the framebuffer binding as it was found.
void ReadSurface(uint8_t* pPixels) {
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, static_cast<GLsizei>(screen.layerWidth), static_cast<GLsizei>(screen.layerHeight), GL_RGBA,
               GL_UNSIGNED_BYTE, pPixels);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
}

bool VirtualOpen(const HostSettings&, char*, size_t) {
  return true;
}

void VirtualClose() {}

void VirtualDescribe(char* pText, size_t textSize) {
  snprintf(pText, textSize, "virtual, %ux%u", screen.displayWidth, screen.displayHeight);
}

int VirtualGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  *pWidth = screen.displayWidth;
  *pHeight = screen.displayHeight;
  return 0;
}

EGLDisplay VirtualGetEGLDisplay() {
  return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

const EGLint* VirtualConfigAttributes(bool) {
  return pbufferConfigAttributes;
}

EGLConfig VirtualChooseConfig(EGLDisplay, const EGLConfig* pConfigs, EGLint) {
  return pConfigs[0];
}

void VirtualAddLayer(uint32_t fbWidth, uint32_t fbHeight, bool multisampling) {
  screen.layerWidth = fbWidth;
  screen.layerHeight = fbHeight;
  screen.layerMultisampled = multisampling;
}

EGLSurface VirtualCreateSurface(EGLDisplay display, EGLConfig config) {
  const EGLint attributes[] = {EGL_WIDTH, static_cast<EGLint>(screen.layerWidth), EGL_HEIGHT,
                               static_cast<EGLint>(screen.layerHeight), EGL_NONE};
  return eglCreatePbufferSurface(display, config, attributes);
}

// The pbuffer is the framebuffer's size: the pass only ever resolves.
void VirtualSurfaceCurrent() {
  StretchPassCreate(screen.layerWidth, screen.layerHeight, screen.layerMultisampled, screen.layerWidth,
                    screen.layerHeight, false);
}

// A pbuffer has nothing to swap: presenting means the frame gets rendered.
void VirtualPresent(EGLDisplay display, EGLSurface) {
  StretchPassDraw();
  FramePacingFrameIssued(display);
}

void VirtualRemoveLayer(EGLDisplay display) {
  FramePacingDrain(display);
  StretchPassDelete();
  screen.layerWidth = 0;
  screen.layerHeight = 0;
  screen.layerMultisampled = false;
}

int VirtualSnapshot(uint8_t* pImage, uint32_t width, uint32_t height) {
  if (screen.layerWidth == 0 || screen.layerHeight == 0) {
    return -1;
  }
  std::vector<uint8_t> surfacePixels(static_cast<size_t>(screen.layerWidth) * screen.layerHeight * 4);
  ReadSurface(surfacePixels.data());
  StretchToDisplay(surfacePixels.data(), screen.layerWidth, screen.layerHeight, pImage, width, height);
  return 0;
}

}  // namespace

const DisplayBackend virtualBackend = {"virtual",
                                        VirtualOpen,
                                        VirtualClose,
                                        VirtualDescribe,
                                        VirtualGetDisplaySize,
                                        VirtualGetEGLDisplay,
                                        VirtualConfigAttributes,
                                        VirtualChooseConfig,
                                        VirtualAddLayer,
                                        VirtualCreateSurface,
                                        VirtualSurfaceCurrent,
                                        VirtualPresent,
                                        VirtualRemoveLayer,
                                        VirtualSnapshot,
                                        nullptr,
                                        nullptr,
                                        true};

void VirtualSetDisplaySize(uint32_t width, uint32_t height) {
  screen.displayWidth = width;
  screen.displayHeight = height;
}
