// The display host: the backend table, the choice among its entries, the
// layer's lifecycle around the chosen backend's hooks, and the calls that go
// to it.

#include "display/host.h"

#include "display/backend.h"
#include "display/driverKeeping.h"
#include "display/framePacing.h"
#include "display/gpuTime.h"
#include "display/presentFeedback.h"
#include "display/statusLine.h"
#include "display/stretch.h"
#include "display/stretchPass.h"
#include "platform/check.h"
#include "platform/clock.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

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
  uint32_t fbWidth = 0;
  uint32_t fbHeight = 0;
  bool multisampled = false;
  uint32_t surfaceWidth = 0;
  uint32_t surfaceHeight = 0;
  // The surface itself has 4 samples: the program draws straight into it,
  // and the swap resolves them.
  bool sampledSurface = false;
  // The surface's config has a depth buffer: it was planned for the program
  // to draw straight into it.
  bool surfaceDepth = false;
  bool frameShown = false;  // a frame has been presented since the layer went up
};

// What the driver offers for multisampling, as the layers found it: the
// most samples of the display's configs (EGL_SAMPLES) and of the GL's
// renderbuffers (GL_MAX_SAMPLES). The GL's figure is known from the first
// layer's context on; the driver is the same for the whole run.
struct SamplesOffered {
  EGLint configSamples = 0;
  GLint glSamples = 0;
  bool glKnown = false;
};
// Enough for every config a driver offers for one attribute list.
constexpr EGLint MAX_CONFIGS = 64;
// 8 bits of red, green and blue, alpha, depth, the surface type, OpenGL ES 2,
// the samples.
constexpr size_t CONFIG_ATTRIBUTES_LENGTH = 19;

struct HostState {
  const DisplayBackend* pBackend = &virtualBackend;
  bool opened = false;
  bool gpuTimed = false;  // the GPU's time of every frame is taken (display/gpuTime.h)
  bool waitForRefresh = false;
  bool layerAnnounced = false;
  Layer layer;
  int64_t presentNanosecs = 0;  // in the backend's present, wall and the thread's CPU
  int64_t presentCpuNanosecs = 0;
  SamplesOffered samplesOffered;
};

HostState host;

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
  host.waitForRefresh = settings.waitForRefresh;
  UndoAtFatalCheck(ReleaseAtFatalCheck);
  AnnounceBackend();
  return true;
}

// What the host decides about the layer, for every backend alike.

bool DisplayScales() {
  return host.pBackend->HasScaler != nullptr && host.pBackend->HasScaler();
}

bool SurfaceHasFramebufferSize(const Layer& layer) {
  return layer.surfaceWidth == layer.fbWidth && layer.surfaceHeight == layer.fbHeight;
}

// The program draws straight into the surface that is shown whenever the
// surface has the framebuffer's size and carries the samples asked for: no
// pass, no copy. Otherwise it draws into the stretch pass's framebuffer,
// which presenting resolves (multisampling without a multisampled surface)
// and stretches (a surface of the display's size) into the surface.
bool DrawsStraight(const Layer& layer) {
  return SurfaceHasFramebufferSize(layer) && (!layer.multisampled || layer.sampledSurface);
}

bool GlOffersLayerSamples() {
  return !host.samplesOffered.glKnown || host.samplesOffered.glSamples >= LAYER_SAMPLES;
}

// A GL without multisampled renderbuffers leaves GL_MAX_SAMPLES below 4 (1
// in softpipe), or, before OpenGL ES 3, answers it with an error.
void ReadGlSamples() {
  GLint samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  while (glGetError() != GL_NO_ERROR) {
    samples = 0;
  }
  host.samplesOffered.glSamples = samples;
  host.samplesOffered.glKnown = true;
}

// The first layer of a run learns the GL's samples only once its context is
// current: asked for multisampling the GL does not offer, it is made
// without, drawn into a single-sample framebuffer with depth where the
// surface has none.
void CreateStretchPassWhenNeeded() {
  Layer& layer = host.layer;
  if (layer.multisampled && !layer.sampledSurface && !GlOffersLayerSamples()) {
    layer.multisampled = false;
  }
  if (!DrawsStraight(layer) || !layer.surfaceDepth) {
    const bool multisampledPass = layer.multisampled && !layer.sampledSurface;
    StretchPassCreate(layer.fbWidth, layer.fbHeight, multisampledPass,
                      !SurfaceHasFramebufferSize(layer) || (!multisampledPass && !layer.surfaceDepth),
                      layer.surfaceWidth, layer.surfaceHeight);
  }
}

// 8 bits of red, green and blue, and a depth buffer only where the program
// draws into the surface itself.
void ConfigAttributes(bool sampled, EGLint* pAttributes) {
  const SurfaceConfig surface = host.pBackend->GetSurfaceConfig();
  Layer plan = host.layer;
  plan.sampledSurface = sampled;
  const EGLint attributes[CONFIG_ATTRIBUTES_LENGTH] = {EGL_RED_SIZE,
                                                       8,
                                                       EGL_GREEN_SIZE,
                                                       8,
                                                       EGL_BLUE_SIZE,
                                                       8,
                                                       EGL_ALPHA_SIZE,
                                                       surface.alphaSize,
                                                       EGL_DEPTH_SIZE,
                                                       DrawsStraight(plan) ? 16 : 0,
                                                       EGL_SURFACE_TYPE,
                                                       surface.surfaceType,
                                                       EGL_RENDERABLE_TYPE,
                                                       EGL_OPENGL_ES2_BIT,
                                                       EGL_SAMPLE_BUFFERS,
                                                       sampled ? 1 : 0,
                                                       EGL_SAMPLES,
                                                       sampled ? LAYER_SAMPLES : 0,
                                                       EGL_NONE};
  std::copy(attributes, attributes + CONFIG_ATTRIBUTES_LENGTH, pAttributes);
}

// EGL lists configs with more samples than asked for too, after those with
// fewer. Mesa refuses a surface whose buffers' native format is not the
// config's visual. False where eglChooseConfig fails or no config fits.
bool FindConfig(EGLDisplay display, bool sampled, EGLConfig* pConfig) {
  EGLint attributes[CONFIG_ATTRIBUTES_LENGTH];
  ConfigAttributes(sampled, attributes);
  EGLConfig configs[MAX_CONFIGS];
  EGLint numConfigs = 0;
  if (eglChooseConfig(display, attributes, configs, MAX_CONFIGS, &numConfigs) != EGL_TRUE) {
    return false;
  }
  const EGLint nativeVisual = host.pBackend->GetSurfaceConfig().nativeVisual;
  for (EGLint i = 0; i < numConfigs; ++i) {
    EGLint samples = 0;
    EGLint visual = 0;
    eglGetConfigAttrib(display, configs[i], EGL_SAMPLES, &samples);
    eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &visual);
    if (samples == (sampled ? LAYER_SAMPLES : 0) && (nativeVisual == 0 || visual == nativeVisual)) {
      *pConfig = configs[i];
      return true;
    }
  }
  // A driver whose only configs have another visual: the first, as EGL
  // orders them.
  if (numConfigs > 0 && !sampled) {
    *pConfig = configs[0];
    return true;
  }
  return false;
}

// The most samples of any config of the backend's surface type that OpenGL
// ES 2 renders to.
EGLint MostConfigSamples(EGLDisplay display) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE, host.pBackend->GetSurfaceConfig().surfaceType, EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig configs[MAX_CONFIGS];
  EGLint numConfigs = 0;
  EGLint most = 0;
  if (eglChooseConfig(display, attributes, configs, MAX_CONFIGS, &numConfigs) == EGL_TRUE) {
    for (EGLint i = 0; i < numConfigs; ++i) {
      EGLint samples = 0;
      eglGetConfigAttrib(display, configs[i], EGL_SAMPLES, &samples);
      most = std::max(most, samples);
    }
  }
  return most;
}

// The lines that say what renders and how frames reach the screen, once a
// layer is up and the swap interval is known.
void AnnounceLayer() {
  if (host.layerAnnounced) {
    return;
  }
  host.layerAnnounced = true;
  // What was measured, as the field's benchmarks name it first.
  fprintf(stderr, "gridmark: GL: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
          reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  const HostPresentMode mode = HostGetPresentMode();
  char refresh[64] = "refresh unknown";
  if (mode.refreshHz > 0) {
    snprintf(refresh, sizeof(refresh), "refresh %.2f Hz", mode.refreshHz);
  }
  fprintf(stderr, "gridmark: present: %s; %s%s%s\n", mode.pWords, refresh,
          mode.pFeedback != nullptr ? "; frames timed by " : "", mode.pFeedback != nullptr ? mode.pFeedback : "");
}

// The framebuffer's size: the display's where either side asks for 0.
FramebufferSize FramebufferSizeOnDisplay(uint32_t fbWidth, uint32_t fbHeight) {
  if (fbWidth != 0 && fbHeight != 0) {
    return {.width = fbWidth, .height = fbHeight};
  }
  FramebufferSize display;
  FATAL_CHECK(HostGetDisplaySize(&display.width, &display.height) >= 0);
  return display;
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

const char* HostBackendNameAt(size_t index) {
  return index < std::size(backendTable) ? backendTable[index]->pName : nullptr;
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

HostPresentMode HostGetPresentMode() {
  return host.pBackend->GetPresentMode();
}

// Where the display says nothing of its frames, shown means nothing.
bool ReportsFrames() {
  return host.pBackend->GetPresentMode().pFeedback != nullptr;
}

bool HostGetPresentFigures(HostPresentFigures* pFigures) {
  if (!ReportsFrames()) {
    return false;
  }
  *pFigures = PresentFeedbackFigures();
  pFigures->pStretch = DisplayScales() ? host.pBackend->pScalerName : "GL stretch";
  return true;
}

HostWaitTimes HostWaitTimesSoFar() {
  HostWaitTimes times = {.presentNanosecs = host.presentNanosecs,
                         .presentCpuNanosecs = host.presentCpuNanosecs,
                         .fenceNanosecs = 0,
                         .fenceCpuNanosecs = 0};
  FramePacingWaitTimes(&times.fenceNanosecs, &times.fenceCpuNanosecs);
  return times;
}

uint64_t HostLastFramePresented() {
  return PresentFeedbackLastFrame();
}

size_t HostTakeFrameFates(HostFrameFate* pFates, size_t maxFates) {
  return PresentFeedbackTakeFates(pFates, maxFates);
}

void HostAwaitFrameFates(double timeoutSeconds) {
  if (!ReportsFrames()) {
    return;
  }
  const timespec start = MonotonicNow();
  constexpr int AWAIT_STEP_MILLISECONDS = 5;
  while (!PresentFeedbackSettled() && SecondsSince(start) < timeoutSeconds) {
    host.pBackend->AwaitFrameFates(AWAIT_STEP_MILLISECONDS);
  }
}

void MirrorStatusLine(const char* pText) {
  if (host.pBackend->mirrorsStatus) {
    StatusLineShow(pText);
  }
}

void EndStatusLine() {
  StatusLineEnd();
}

// The surface has the framebuffer's size where the display stretches it,
// else the display's, over which the stretch pass draws. A multisampled
// surface where the program can draw straight into it and the driver offers
// one; else the resolve of the stretch pass. Where neither a multisampled
// surface nor, as an earlier layer found, the GL's renderbuffers have the
// samples, the layer is planned without them.
HostLayerPlan HostPlanLayer(EGLDisplay display, uint32_t fbWidth, uint32_t fbHeight, bool multisampling) {
  HostLayerPlan plan = {.framebuffer = FramebufferSizeOnDisplay(fbWidth, fbHeight)};
  host.layer = {.fbWidth = plan.framebuffer.width,
                .fbHeight = plan.framebuffer.height,
                .multisampled = multisampling,
                .surfaceWidth = plan.framebuffer.width,
                .surfaceHeight = plan.framebuffer.height};
  Layer& layer = host.layer;
  if (!DisplayScales()) {
    HostGetDisplaySize(&layer.surfaceWidth, &layer.surfaceHeight);
  }
  host.samplesOffered.configSamples = MostConfigSamples(display);
  const bool sampledSurfaces = host.pBackend->GetSurfaceConfig().sampledSurfaces;
  if (multisampling && sampledSurfaces && SurfaceHasFramebufferSize(layer) && FindConfig(display, true, &plan.config)) {
    layer.sampledSurface = true;
    layer.surfaceDepth = true;
    plan.configFound = true;
    return plan;
  }
  if (multisampling && !GlOffersLayerSamples()) {
    layer.multisampled = false;
  }
  layer.surfaceDepth = DrawsStraight(layer);
  plan.configFound = FindConfig(display, false, &plan.config);
  return plan;
}

EGLSurface HostAddLayer(EGLDisplay display, EGLConfig config) {
  return host.pBackend->CreateSurface(display, config, host.layer.surfaceWidth, host.layer.surfaceHeight);
}

void HostLayerCurrent() {
  KeepDriverMapped();
  ReadGlSamples();
  CreateStretchPassWhenNeeded();
  if (host.gpuTimed) {
    GpuTimeLayerUp();
  }
  AnnounceLayer();
}

bool HostLayerMultisampled() {
  return host.layer.multisampled;
}

bool HostOffersMultisampling(HostSamples* pSamples) {
  *pSamples = {.configSamples = host.samplesOffered.configSamples,
               .glSamples = host.samplesOffered.glSamples,
               .wanted = LAYER_SAMPLES};
  const bool sampledSurfaces = host.pBackend->GetSurfaceConfig().sampledSurfaces;
  return host.samplesOffered.glSamples >= LAYER_SAMPLES ||
         (sampledSurfaces && host.samplesOffered.configSamples >= LAYER_SAMPLES);
}

void HostFinishFrame() {
  StretchPassDraw();
  GpuTimeFrameDone();
}

bool HostReadsFrameBeforeSwap() {
  return host.pBackend->Snapshot == nullptr;
}

void HostPresent(EGLDisplay display, EGLSurface surface) {
  const timespec before = MonotonicNow();
  const timespec cpuBefore = ThreadCpuNow();
  host.pBackend->Present(display, surface, PresentFeedbackFrameIssued());
  host.presentNanosecs += NanosecsBetween(before, MonotonicNow());
  host.presentCpuNanosecs += NanosecsBetween(cpuBefore, ThreadCpuNow());
  FramePacingFrameIssued(display);
  GpuTimeFramePresented();
  host.layer.frameShown = true;
}

EGLint HostSwapInterval() {
  return host.waitForRefresh ? 1 : 0;
}

bool HostPaceWithinFrame(EGLDisplay display) {
  return FramePacingWithinFrame(display);
}

void HostPaceNewLoad() {
  FramePacingNewLoad();
}

// Mesa frees a multisampled window surface's sample buffer only once the
// surface has been swapped: one released before its first frame (a rebuild
// straight after another) would keep it for the rest of the run.
void SwapSampledSurfaceNeverShown(EGLDisplay display) {
  if (host.layer.sampledSurface && !host.layer.frameShown) {
    eglSwapBuffers(display, eglGetCurrentSurface(EGL_DRAW));
  }
}

void HostRemoveLayer(EGLDisplay display) {
  SwapSampledSurfaceNeverShown(display);
  FramePacingDrain(display);
  GpuTimeLayerDown();
  StretchPassDelete();
  if (host.pBackend->RemoveSurface != nullptr) {
    host.pBackend->RemoveSurface(display);
  }
  host.layer = {};
}

// Before the layer's first frame the display shows nothing of the program's:
// there is no picture to read yet. A window's surface is read while it
// holds the finished frame, which the stretch pass has drawn as the display
// will show it; the compositor's scaler is stretched for on the CPU.
bool HostSnapshot(uint8_t* pImage, uint32_t width, uint32_t height, const char** ppWhyNot) {
  if (HostReadsFrameBeforeSwap()) {
    SnapshotSurface(host.layer.surfaceWidth, host.layer.surfaceHeight, pImage, width, height);
    return true;
  }
  if (!host.layer.frameShown) {
    *ppWhyNot = "no frame has been shown yet";
    return false;
  }
  return host.pBackend->Snapshot(pImage, width, height, ppWhyNot);
}

void HostPollEvents() {
  if (host.pBackend->PollEvents != nullptr) {
    host.pBackend->PollEvents();
  }
}
