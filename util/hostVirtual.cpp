// The virtual display: Mesa's surfaceless EGL platform, a pbuffer of the
// framebuffer's size, and a screen that exists only as a size. Nobody can see
// it, so the status line goes to the terminal instead.
//
// Multisampling happens in a 4-sample framebuffer of our own that is resolved
// into the single-sample pbuffer when a frame is presented, as a display's
// swap would. A 4-sample pbuffer cannot serve: Mesa loses a multisampled
// colour buffer's worth of memory each time one is made current, so every P
// key would leak.

#include "util/host.h"

#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GRIDMARK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRIDMARK_LEAK_CHECKED 1
#endif
#endif

namespace {

constexpr uint32_t DEFAULT_DISPLAY_WIDTH = 1920;
constexpr uint32_t DEFAULT_DISPLAY_HEIGHT = 1080;
constexpr int64_t STATUS_INTERVAL_NANOSECS = 250000000;  // 4 updates a second
constexpr GLsizei LAYER_SAMPLES = 4;

const EGLint pbufferConfigAttributes[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                          EGL_DEPTH_SIZE, 16, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                          EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};

// The framebuffer the program draws into while multisampling is on.
struct SampledFramebuffer {
  GLuint framebuffer;
  GLuint colour;
  GLuint depth;
};

struct HostState {
  uint32_t displayWidth;
  uint32_t displayHeight;
  uint32_t layerWidth;
  uint32_t layerHeight;
  bool layerMultisampled;
  bool driverKept;
  SampledFramebuffer sampled;
  EGLSync pendingFrame;
  bool statusToTerminal;
  bool statusShown;
  timespec lastStatus;
};

HostState host = {DEFAULT_DISPLAY_WIDTH, DEFAULT_DISPLAY_HEIGHT, 0, 0, false, false, {0, 0, 0}, EGL_NO_SYNC,
                  false, false, {0, 0}};

int64_t NanosecsBetween(const timespec& from, const timespec& to) {
  return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 + (to.tv_nsec - from.tv_nsec);
}

void WaitForPendingFrame(EGLDisplay display) {
  if (host.pendingFrame == EGL_NO_SYNC) {
    return;
  }
  eglClientWaitSync(display, host.pendingFrame, EGL_SYNC_FLUSH_COMMANDS_BIT, EGL_FOREVER);
  eglDestroySync(display, host.pendingFrame);
  host.pendingFrame = EGL_NO_SYNC;
}

GLuint SampledRenderbuffer(GLenum format) {
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, LAYER_SAMPLES, format, static_cast<GLsizei>(host.layerWidth),
                                   static_cast<GLsizei>(host.layerHeight));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return renderbuffer;
}

// The program never binds a framebuffer itself, so with this one bound all
// its drawing lands here.
void CreateSampledFramebuffer() {
  host.sampled.colour = SampledRenderbuffer(GL_RGBA8);
  host.sampled.depth = SampledRenderbuffer(GL_DEPTH_COMPONENT16);
  glGenFramebuffers(1, &host.sampled.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, host.sampled.framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, host.sampled.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, host.sampled.depth);
}

void DeleteSampledFramebuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &host.sampled.framebuffer);
  glDeleteRenderbuffers(1, &host.sampled.colour);
  glDeleteRenderbuffers(1, &host.sampled.depth);
  host.sampled = {0, 0, 0};
}

void ResolveIntoSurface() {
  const GLsizei width = static_cast<GLsizei>(host.layerWidth);
  const GLsizei height = static_cast<GLsizei>(host.layerHeight);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, host.sampled.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, host.sampled.framebuffer);
}

// Reads the presented frame from the surface as RGBA rows from the bottom,
// leaving the framebuffer binding as it was found.
void ReadSurface(uint8_t* pPixels) {
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, static_cast<GLsizei>(host.layerWidth), static_cast<GLsizei>(host.layerHeight), GL_RGBA,
               GL_UNSIGNED_BYTE, pPixels);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
}

// Where each destination column or row samples the source: two neighbours
// and the weight of the second, as a display scaler filters.
struct SampleSpan {
  uint32_t first;
  uint32_t second;
  float weight;
};

std::vector<SampleSpan> BilinearSpans(uint32_t sourceSize, uint32_t destinationSize) {
  std::vector<SampleSpan> spans(destinationSize);
  const float scale = static_cast<float>(sourceSize) / static_cast<float>(destinationSize);
  const float last = static_cast<float>(sourceSize - 1);
  for (uint32_t i = 0; i < destinationSize; ++i) {
    float position = (static_cast<float>(i) + 0.5f) * scale - 0.5f;
    position = std::fmin(std::fmax(position, 0.0f), last);
    const uint32_t first = static_cast<uint32_t>(position);
    spans[i] = {first, first + 1 < sourceSize ? first + 1 : first, position - static_cast<float>(first)};
  }
  return spans;
}

// Stretches bottom-up RGBA source rows over a top-down RGB destination.
void StretchToDisplay(const uint8_t* pSource, uint32_t sourceWidth, uint32_t sourceHeight, uint8_t* pImage,
                      uint32_t width, uint32_t height) {
  const std::vector<SampleSpan> columns = BilinearSpans(sourceWidth, width);
  const std::vector<SampleSpan> rows = BilinearSpans(sourceHeight, height);
  for (uint32_t y = 0; y < height; ++y) {
    const SampleSpan& row = rows[y];
    const uint8_t* pUpper = pSource + static_cast<size_t>(sourceHeight - 1 - row.first) * sourceWidth * 4;
    const uint8_t* pLower = pSource + static_cast<size_t>(sourceHeight - 1 - row.second) * sourceWidth * 4;
    uint8_t* pOut = pImage + static_cast<size_t>(y) * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      const SampleSpan& column = columns[x];
      for (uint32_t channel = 0; channel < 3; ++channel) {
        const float upper = pUpper[column.first * 4 + channel] +
                            column.weight * (pUpper[column.second * 4 + channel] - pUpper[column.first * 4 + channel]);
        const float lower = pLower[column.first * 4 + channel] +
                            column.weight * (pLower[column.second * 4 + channel] - pLower[column.first * 4 + channel]);
        *pOut++ = static_cast<uint8_t>(upper + row.weight * (lower - upper) + 0.5f);
      }
    }
  }
}

// Mesa unloads its GL driver when the display is terminated, and the caches
// the driver keeps (the shaders of its mipmap generation, say) are then
// referenced from nowhere: the leak checker of a sanitizer build would report
// Mesa's memory as ours. Such builds keep the driver mapped once EGL has
// loaded it, so everything our code allocates is still checked.
void KeepDriverMappedWhenLeakChecked() {
#ifdef GRIDMARK_LEAK_CHECKED
  if (host.driverKept) {
    return;
  }
  dl_iterate_phdr(
      [](dl_phdr_info* pInfo, size_t, void*) {
        if (strstr(pInfo->dlpi_name, "_dri.so") != nullptr) {
          // Never closed: the one extra reference is what keeps it.
          dlopen(pInfo->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
  host.driverKept = true;
#endif
}

}  // namespace

void HostInit() {
  host.statusToTerminal = isatty(STDERR_FILENO) == 1;
}

void HostSetDisplaySize(uint32_t width, uint32_t height) {
  host.displayWidth = width;
  host.displayHeight = height;
}

int HostGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  *pWidth = host.displayWidth;
  *pHeight = host.displayHeight;
  return 0;
}

EGLDisplay HostGetEGLDisplay() {
  return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

const EGLint* HostConfigAttributes(bool) {
  return pbufferConfigAttributes;
}

void HostAddLayer(uint32_t fbWidth, uint32_t fbHeight, bool multisampling) {
  host.layerWidth = fbWidth;
  host.layerHeight = fbHeight;
  host.layerMultisampled = multisampling;
}

EGLSurface HostCreateSurface(EGLDisplay display, EGLConfig config) {
  const EGLint attributes[] = {EGL_WIDTH, static_cast<EGLint>(host.layerWidth), EGL_HEIGHT,
                               static_cast<EGLint>(host.layerHeight), EGL_NONE};
  return eglCreatePbufferSurface(display, config, attributes);
}

void HostSurfaceCurrent() {
  KeepDriverMappedWhenLeakChecked();
  if (host.layerMultisampled) {
    CreateSampledFramebuffer();
  }
}

// A pbuffer has nothing to swap: presenting means the frame gets rendered.
// The fence of this frame is waited for one frame later, so the next frame's
// commands are built while this one renders.
void HostPresent(EGLDisplay display, EGLSurface) {
  if (host.layerMultisampled) {
    ResolveIntoSurface();
  }
  const EGLSync frame = eglCreateSync(display, EGL_SYNC_FENCE, nullptr);
  glFlush();
  WaitForPendingFrame(display);
  host.pendingFrame = frame;
}

void HostRemoveLayer(EGLDisplay display) {
  WaitForPendingFrame(display);
  if (host.layerMultisampled) {
    DeleteSampledFramebuffer();
  }
  host.layerWidth = 0;
  host.layerHeight = 0;
  host.layerMultisampled = false;
}

int HostSnapshot(uint8_t* pImage, uint32_t width, uint32_t height) {
  if (host.layerWidth == 0 || host.layerHeight == 0) {
    return -1;
  }
  std::vector<uint8_t> surfacePixels(static_cast<size_t>(host.layerWidth) * host.layerHeight * 4);
  ReadSurface(surfacePixels.data());
  StretchToDisplay(surfacePixels.data(), host.layerWidth, host.layerHeight, pImage, width, height);
  return 0;
}

void HostShowStatus(const char* pText) {
  if (!host.statusToTerminal) {
    return;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (host.statusShown && NanosecsBetween(host.lastStatus, now) < STATUS_INTERVAL_NANOSECS) {
    return;
  }
  fprintf(stderr, "\r%s\033[K", pText);
  host.statusShown = true;
  host.lastStatus = now;
}

void HostEndStatus() {
  if (host.statusShown) {
    fputc('\n', stderr);
    host.statusShown = false;
  }
}
