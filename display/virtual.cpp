// The virtual display: Mesa's surfaceless EGL platform, a pbuffer of the
// framebuffer's size, and a screen that exists only as a size. Nobody can see
// it, so the status line goes to the terminal instead. --device names the
// GPU it renders on, by a DRM node, through EGL's device platform; without it
// Mesa picks one.
//
// Multisampling happens in the 4-sample framebuffer of the host's stretch
// pass, resolved into the single-sample pbuffer when a frame is presented, as
// a display's swap would. A 4-sample pbuffer cannot serve: Mesa loses a
// multisampled colour buffer's worth of memory each time one is made current,
// so every P key would leak.

#include "display/backend.h"
#include "display/eglDevices.h"
#include "display/stretch.h"

#include <EGL/eglext.h>

#include <cstdio>

namespace {

constexpr uint32_t DEFAULT_DISPLAY_WIDTH = 1920;
constexpr uint32_t DEFAULT_DISPLAY_HEIGHT = 1080;

struct VirtualDisplay {
  uint32_t displayWidth = DEFAULT_DISPLAY_WIDTH;
  uint32_t displayHeight = DEFAULT_DISPLAY_HEIGHT;
  uint32_t surfaceWidth = 0;
  uint32_t surfaceHeight = 0;
  const char* pDevicePath = nullptr;  // null: Mesa's choice
  RenderDevice device = {.device = EGL_NO_DEVICE_EXT, .driverName = ""};
  bool waitForRefreshAsked = false;
};

VirtualDisplay screen;

bool VirtualOpen(const HostSettings& settings, char* pReason, size_t reasonSize) {
  if (settings.pDevice != nullptr && !FindRenderDevice(settings.pDevice, &screen.device, pReason, reasonSize)) {
    return false;
  }
  screen.pDevicePath = settings.pDevice;
  screen.waitForRefreshAsked = settings.waitForRefresh;
  return true;
}

void VirtualClose() {}

void VirtualDescribe(char* pText, size_t textSize) {
  if (screen.pDevicePath == nullptr) {
    snprintf(pText, textSize, "virtual, %ux%u", screen.displayWidth, screen.displayHeight);
    return;
  }
  snprintf(pText, textSize, "virtual, %ux%u, rendered on %s (driver %s)", screen.displayWidth, screen.displayHeight,
           screen.pDevicePath, screen.device.driverName);
}

int VirtualGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  *pWidth = screen.displayWidth;
  *pHeight = screen.displayHeight;
  return 0;
}

EGLDisplay VirtualGetEGLDisplay() {
  if (screen.pDevicePath != nullptr) {
    return RenderDeviceDisplay(screen.device.device);
  }
  return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

SurfaceConfig VirtualGetSurfaceConfig() {
  return {.surfaceType = EGL_PBUFFER_BIT, .alphaSize = 8, .nativeVisual = 0, .sampledSurfaces = false};
}

// The snapshot stretches the framebuffer-sized surface as a scaler would.
bool VirtualHasScaler() {
  return true;
}

EGLSurface VirtualCreateSurface(EGLDisplay display, EGLConfig config, uint32_t width, uint32_t height) {
  screen.surfaceWidth = width;
  screen.surfaceHeight = height;
  const EGLint attributes[] = {EGL_WIDTH, static_cast<EGLint>(width), EGL_HEIGHT, static_cast<EGLint>(height),
                               EGL_NONE};
  return eglCreatePbufferSurface(display, config, attributes);
}

// A pbuffer has nothing to swap: presenting means the frame gets rendered,
// which the host's frame pacing sees to.
void VirtualPresent(EGLDisplay, EGLSurface, uint64_t) {}

HostPresentMode VirtualGetPresentMode() {
  return {.pWords = screen.waitForRefreshAsked
                        ? "never waits, as the virtual display has no refresh to wait for; one frame in flight"
                        : "never waits; one frame in flight, nothing shown",
          .refreshHz = 0,
          .refreshPaces = false,
          .pFeedback = nullptr};
}

bool VirtualSnapshot(uint8_t* pImage, uint32_t width, uint32_t height, const char**) {
  SnapshotSurface(screen.surfaceWidth, screen.surfaceHeight, pImage, width, height);
  return true;
}

}  // namespace

const DisplayBackend virtualBackend = {
    .pName = "virtual",
    .takesDevice = true,
    .Open = VirtualOpen,
    .Close = VirtualClose,
    .Describe = VirtualDescribe,
    .GetDisplaySize = VirtualGetDisplaySize,
    .GetEGLDisplay = VirtualGetEGLDisplay,
    .GetSurfaceConfig = VirtualGetSurfaceConfig,
    .HasScaler = VirtualHasScaler,
    .pScalerName = "the snapshot's bilinear filter",
    .CreateSurface = VirtualCreateSurface,
    .RemoveSurface = nullptr,
    .Present = VirtualPresent,
    .Snapshot = VirtualSnapshot,
    .GetPresentMode = VirtualGetPresentMode,
    .AwaitFrameFates = nullptr,
    .PollEvents = nullptr,
    .mirrorsStatus = true,
};

void VirtualSetDisplaySize(uint32_t width, uint32_t height) {
  screen.displayWidth = width;
  screen.displayHeight = height;
}
