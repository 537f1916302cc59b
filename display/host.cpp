// The display host: the backend table, the choice among its entries, the
// layer's lifecycle around the chosen backend's hooks, and the calls that go
// to it.

#include "display/host.h"

#include "display/backend.h"
#include "display/framePacing.h"
#include "display/gpuTime.h"
#include "display/statusLine.h"
#include "display/stretchPass.h"
#include "platform/check.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define GRIDMARK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRIDMARK_LEAK_CHECKED 1
#endif
#endif

namespace {

// In the order "auto" tries them: a desktop's windows, then a real screen,
// before the virtual one, which always works. A backend whose libraries the
// build did not find is left out.
const DisplayBackend* const backendTable[] = {
#ifdef GRIDMARK_HAVE_WAYLAND
    &waylandBackend,
#endif
#ifdef GRIDMARK_HAVE_X11
    &x11Backend,
#endif
#ifdef GRIDMARK_HAVE_KMS
    &kmsBackend,
#endif
    &virtualBackend,
};

// The one layer: the framebuffer the program draws into and the surface
// that shows it stretched over the display.
struct Layer {
  uint32_t fbWidth;
  uint32_t fbHeight;
  bool multisampled;
  uint32_t surfaceWidth;
  uint32_t surfaceHeight;
  bool frameShown;  // a frame has been presented since the layer went up
};

// 8 bits of red, green and blue, alpha, depth, the surface type, OpenGL ES 2.
constexpr size_t CONFIG_ATTRIBUTES_LENGTH = 15;

struct HostState {
  const DisplayBackend* pBackend;
  bool opened;
  bool driverKept;
  bool gpuTimed;  // the GPU's time of every frame is taken (display/gpuTime.h)
  Layer layer;
  EGLint configAttributes[CONFIG_ATTRIBUTES_LENGTH];
};

HostState host = {&virtualBackend, false, false, false, {}, {}};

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

const DisplayBackend* FindBackend(const char* pName) {
  for (const DisplayBackend* pBackend : backendTable) {
    if (strcmp(pBackend->pName, pName) == 0) {
      return pBackend;
    }
  }
  return nullptr;
}

void AnnounceBackend() {
  char description[256];
  host.pBackend->Describe(description, sizeof(description));
  fprintf(stderr, "gridmark: display: %s\n", description);
}

// The status line is ended before the report, and the screen gets back what
// it showed.
void ReleaseAtFatalCheck() {
  StatusLineEnd();
  HostRelease();
}

bool OpenBackend(const DisplayBackend* pBackend, const HostSettings& settings, char* pReason, size_t reasonSize) {
  if (settings.pDevice != nullptr && !pBackend->takesDevice) {
    snprintf(pReason, reasonSize, "--device does not apply to a window, which renders on its desktop's GPU");
    return false;
  }
  if (!pBackend->Open(settings, pReason, reasonSize)) {
    return false;
  }
  host.pBackend = pBackend;
  host.opened = true;
  UndoAtFatalCheck(ReleaseAtFatalCheck);
  AnnounceBackend();
  return true;
}

// What the host decides about the layer, for every backend alike.

// A display that cannot be read back shows a surface whose picture is gone
// once it is presented (a window's buffer after a swap): the picture is kept
// in the stretch pass's framebuffer for the snapshot, and the program never
// draws into that surface itself.
bool KeepsPictureApart() {
  return host.pBackend->Snapshot == nullptr;
}

bool DisplayScales() {
  return host.pBackend->HasScaler != nullptr && host.pBackend->HasScaler();
}

// The program draws into the stretch pass's framebuffer only when the surface
// cannot take its frames as they are: multisampling, a surface of another size
// than the framebuffer, or a picture kept apart. At 1:1 without either it
// draws into the surface itself.
void CreateStretchPassWhenNeeded() {
  const Layer& layer = host.layer;
  const bool otherSize = layer.surfaceWidth != layer.fbWidth || layer.surfaceHeight != layer.fbHeight;
  const bool withPicture = otherSize || KeepsPictureApart();
  if (layer.multisampled || withPicture) {
    StretchPassCreate(layer.fbWidth, layer.fbHeight, layer.multisampled, withPicture, layer.surfaceWidth,
                      layer.surfaceHeight);
  }
}

}  // namespace

bool HostChooseBackend(const HostSettings& settings) {
  char reason[512] = "";
  const bool automatic = settings.pBackend == nullptr || strcmp(settings.pBackend, "auto") == 0;
  if (automatic) {
    for (const DisplayBackend* pBackend : backendTable) {
      if (OpenBackend(pBackend, settings, reason, sizeof(reason))) {
        return true;
      }
    }
    fprintf(stderr, "gridmark: no display can be opened: %s\n", reason);
    return false;
  }
  const DisplayBackend* pBackend = FindBackend(settings.pBackend);
  if (pBackend == nullptr) {
    fprintf(stderr, "gridmark: no display backend named '%s' in this build\n", settings.pBackend);
    return false;
  }
  if (!OpenBackend(pBackend, settings, reason, sizeof(reason))) {
    fprintf(stderr, "gridmark: display %s: %s\n", pBackend->pName, reason);
    return false;
  }
  return true;
}

const char* HostBackendName() {
  return host.pBackend->pName;
}

void HostRelease() {
  if (host.opened) {
    host.opened = false;
    host.pBackend->Close();
  }
}

void HostInit() {
  StatusLineInit();
}

void HostTimeGpu() {
  host.gpuTimed = true;
}

void HostSetDisplaySize(uint32_t width, uint32_t height) {
  VirtualSetDisplaySize(width, height);
}

int HostGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  return host.pBackend->GetDisplaySize(pWidth, pHeight);
}

EGLDisplay HostGetEGLDisplay() {
  return host.pBackend->GetEGLDisplay();
}

bool HostGetPresentFigures(HostPresentFigures* pFigures) {
  if (host.pBackend->GetPresentFigures == nullptr) {
    return false;
  }
  *pFigures = host.pBackend->GetPresentFigures();
  return true;
}

void MirrorStatusLine(const char* pText) {
  if (host.pBackend->mirrorsStatus) {
    StatusLineShow(pText);
  }
}

void EndStatusLine() {
  StatusLineEnd();
}

// A depth buffer only where the program may draw into the surface itself.
const EGLint* HostConfigAttributes() {
  const SurfaceConfig surface = host.pBackend->GetSurfaceConfig();
  const EGLint depthSize = KeepsPictureApart() ? 0 : 16;
  const EGLint attributes[CONFIG_ATTRIBUTES_LENGTH] = {EGL_RED_SIZE,        8,
                                                       EGL_GREEN_SIZE,      8,
                                                       EGL_BLUE_SIZE,       8,
                                                       EGL_ALPHA_SIZE,      surface.alphaSize,
                                                       EGL_DEPTH_SIZE,      depthSize,
                                                       EGL_SURFACE_TYPE,    surface.surfaceType,
                                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                                       EGL_NONE};
  std::copy(attributes, attributes + CONFIG_ATTRIBUTES_LENGTH, host.configAttributes);
  return host.configAttributes;
}

// Mesa refuses a surface whose buffers' native format is not the config's
// visual.
EGLConfig HostChooseConfig(EGLDisplay display, const EGLConfig* pConfigs, EGLint numConfigs) {
  const EGLint nativeVisual = host.pBackend->GetSurfaceConfig().nativeVisual;
  for (EGLint i = 0; nativeVisual != 0 && i < numConfigs; ++i) {
    EGLint visual = 0;
    if (eglGetConfigAttrib(display, pConfigs[i], EGL_NATIVE_VISUAL_ID, &visual) && visual == nativeVisual) {
      return pConfigs[i];
    }
  }
  return pConfigs[0];
}

// The surface has the framebuffer's size where the display stretches it,
// else the display's, over which the stretch pass draws.
EGLSurface HostAddLayer(EGLDisplay display, EGLConfig config, uint32_t fbWidth, uint32_t fbHeight,
                        bool multisampling) {
  Layer layer = {fbWidth, fbHeight, multisampling, fbWidth, fbHeight, false};
  if (!DisplayScales()) {
    HostGetDisplaySize(&layer.surfaceWidth, &layer.surfaceHeight);
  }
  host.layer = layer;
  return host.pBackend->CreateSurface(display, config, layer.surfaceWidth, layer.surfaceHeight);
}

void HostLayerCurrent() {
  KeepDriverMappedWhenLeakChecked();
  CreateStretchPassWhenNeeded();
  if (host.gpuTimed) {
    GpuTimeLayerUp();
  }
}

void HostPresent(EGLDisplay display, EGLSurface surface) {
  StretchPassDraw();
  GpuTimeFrameDone();
  host.pBackend->Present(display, surface);
  FramePacingFrameIssued(display);
  GpuTimeFramePresented();
  host.layer.frameShown = true;
}

void HostPaceWithinFrame(EGLDisplay display) {
  FramePacingWithinFrame(display);
}

void HostRemoveLayer(EGLDisplay display) {
  FramePacingDrain(display);
  GpuTimeLayerDown();
  StretchPassDelete();
  if (host.pBackend->RemoveSurface != nullptr) {
    host.pBackend->RemoveSurface(display);
  }
  host.layer = {};
}

// Before the layer's first frame the display shows nothing of the program's:
// there is no picture to read yet.
bool HostSnapshot(uint8_t* pImage, uint32_t width, uint32_t height, const char** ppWhyNot) {
  if (!host.layer.frameShown) {
    *ppWhyNot = "no frame has been shown yet";
    return false;
  }
  if (KeepsPictureApart()) {
    return StretchPassRead(pImage, width, height, ppWhyNot);
  }
  return host.pBackend->Snapshot(pImage, width, height, ppWhyNot);
}

void HostPollEvents() {
  if (host.pBackend->PollEvents != nullptr) {
    host.pBackend->PollEvents();
  }
}
