#pragma once

#include <EGL/egl.h>

#include <cstddef>
#include <cstdint>

// The display host: what the program needs from whatever shows its frames.
// It is the only code that knows which backend is running (the backends sit
// behind the table in display/backend.h), and it owns what every backend
// would otherwise repeat: the layer's size and multisampling, the GL stretch
// pass, the frame pacing and the EGL config.

// What the command line may ask of the display; zero or null means the
// backend's own choice.
struct HostSettings {
  const char* pBackend;  // "auto", or a backend's name
  const char* pDevice;
  const char* pConnector;
  uint32_t modeWidth;
  uint32_t modeHeight;
  uint32_t modeRefresh;
  // A window of this size instead of the whole screen, where the display is
  // a window on a desktop.
  uint32_t windowWidth;
  uint32_t windowHeight;
  // Presenting waits for the display's refresh (a diagnostic: what a desktop
  // that forces vsync does to a run).
  bool waitForRefresh;
};

// Opens the backend the settings name, or with "auto" the first of the table
// that can run here. On failure prints why on standard error and returns
// false; nothing is left open. Without a call the virtual display is used.
// From then on a fatal check gives back what the backend took.
bool HostChooseBackend(const HostSettings& settings);

// The chosen backend's name, as --backend= names it.
const char* HostBackendName();

// The names of the backends this build has, in the order "auto" tries them:
// the one at the index, or null past the last.
const char* HostBackendNameAt(size_t index);

// Gives back what the chosen backend took for the whole run (the screen's
// previous content, a device); safe to call more than once, and from a fatal
// check.
void HostRelease();

// Makes the host ready; may be called again while it is ready.
void HostInit();

// Takes the GPU's time of every frame from the next layer on
// (display/gpuTime.h), before InitPlatform.
void HostTimeGpu();

// The size the virtual display will report, chosen before it is opened.
void HostSetDisplaySize(uint32_t width, uint32_t height);

// The display's size in pixels; 0 on success.
int HostGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight);

EGLDisplay HostGetEGLDisplay();

// How frames reach the screen, in words for the stderr line and the results:
// whether presenting waits, which frames are shown, and the display's
// refresh where it gives one.
struct HostPresentMode {
  const char* pWords;  // "never waits; newest frame shown, older dropped"
  double refreshHz;    // 0 where the display names no refresh rate
  // Frames reach the screen only at the display's refreshes, so a run can
  // be capped at its rate. Where the display completes a flip at once
  // (virtio-gpu's), its refresh is a number and paces nothing.
  bool refreshPaces;
  // Where the display's word on each frame comes from ("wp_presentation",
  // "page-flip events"); null where it says nothing of its frames.
  const char* pFeedback;
};
HostPresentMode HostGetPresentMode();

// How presenting went, for the summary of a run: the frames the program
// finished, the frames the display showed and those it dropped unseen, and
// how the layer is stretched. False where the display says nothing of its
// frames.
struct HostPresentFigures {
  uint32_t framesRendered;
  uint32_t framesShown;
  uint32_t framesDiscarded;
  // Of the frames shown, those the display marked as shown at a vertical
  // refresh, timed by the display's own clock, and scanned out of the
  // program's own buffer without a copy.
  uint32_t shownWithVsync;
  uint32_t shownWithHardwareClock;
  uint32_t shownZeroCopy;
  const char* pStretch;
};
bool HostGetPresentFigures(HostPresentFigures* pFigures);

// What the display said of one frame: shown (when, on the monotonic clock)
// or dropped unseen. Frames are numbered from 1 in the order presented.
struct HostFrameFate {
  uint64_t frame;
  bool shown;
  int64_t shownNanosecs;
};

// Where the rendering thread waited since the program started: in the
// backend's present (the swap and the flip, in which a driver may wait for
// its frame before), and for frame pacing's fences (display/framePacing.h).
// Wall time and the thread's own CPU time: a driver that waits by spinning,
// or a virtual GPU that holds the guest's processor while it renders, shows
// its waiting as CPU time, which is the GPU's and not the program's.
struct HostWaitTimes {
  int64_t presentNanosecs;
  int64_t presentCpuNanosecs;
  int64_t fenceNanosecs;
  int64_t fenceCpuNanosecs;
};
HostWaitTimes HostWaitTimesSoFar();

// The number of the last frame presented; 0 before the first.
uint64_t HostLastFramePresented();

// The fates the display reported since the last call, oldest first, at most
// maxFates of them; a caller that takes them seldom loses the oldest.
size_t HostTakeFrameFates(HostFrameFate* pFates, size_t maxFates);

// Waits, up to timeoutSeconds, until the display has said what became of
// every frame presented.
void HostAwaitFrameFates(double timeoutSeconds);

// The overlay's first line, shown on the terminal where nobody can see the
// display; EndStatusLine ends that line.
void MirrorStatusLine(const char* pText);
void EndStatusLine();

// ---------------------------------------------------------------------------
// The layer, for display/surface.cpp, which drives the EGL display, and for
// the screenshot.

// A framebuffer's size in pixels.
struct FramebufferSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// What HostPlanLayer planned: the framebuffer's size, and the config of the
// layer's surface, found where eglChooseConfig succeeded and a config fits.
struct HostLayerPlan {
  FramebufferSize framebuffer;
  EGLConfig config = nullptr;
  bool configFound = false;
};

// Plans the one layer that shows an fbWidth x fbHeight framebuffer (0 for
// either: the display's size) stretched over the whole display, keeps the
// plan for HostAddLayer, and chooses the config of its surface: one the
// backend's surfaces can use (a buffer with a native format takes only a
// config of that visual), multisampled where the program draws straight into
// the surface and the driver offers one. Multisampling the driver does not
// offer is left out of the layer (HostLayerMultisampled).
HostLayerPlan HostPlanLayer(EGLDisplay display, uint32_t fbWidth, uint32_t fbHeight, bool multisampling);

// Whether the layer is multisampled: false where multisampling was asked
// for and neither the GL nor the surface's configs offer the samples, and
// the layer was made without them.
bool HostLayerMultisampled();

// The samples the driver offers a layer, as the layer up now found them.
struct HostSamples {
  int32_t configSamples;  // the most of the display's EGL configs (EGL_SAMPLES)
  int32_t glSamples;      // the GL's renderbuffers' most (GL_MAX_SAMPLES)
  int32_t wanted;         // what a multisampled layer has
};

// Whether a layer can be multisampled on this display and GL, with what
// they offer in *pSamples. Known once a layer is current.
bool HostOffersMultisampling(HostSamples* pSamples);

// Puts up the layer HostPlanLayer planned, with the config it chose, and
// returns its rendering surface.
EGLSurface HostAddLayer(EGLDisplay display, EGLConfig config);

// Called once the layer's surface and its context are current, before
// anything is drawn: the program's drawing goes where the layer needs it.
void HostLayerCurrent();

// Makes the frame drawn since the last present ready to show: the stretch
// pass resolves or stretches it into the surface. Until HostPresent the
// surface's back buffer holds the frame as the display will show it.
void HostFinishFrame();

// Whether the display can be read back only from the frame about to be
// shown (a window's buffer is gone once swapped): a screenshot then waits for
// the next frame's HostFinishFrame and reads it before HostPresent.
bool HostReadsFrameBeforeSwap();

// Presents the finished frame, without waiting for a refresh unless asked to,
// and never lets the caller run more than one frame ahead of the rendering.
void HostPresent(EGLDisplay display, EGLSurface surface);

// The swap interval the layer's surface gets: 0, or 1 where presenting waits
// for the refresh.
EGLint HostSwapInterval();

// Called between draws of a frame: a frame whose commands take long to issue
// is paced in parts, as frames are, so that the rendering never falls far
// behind and a stop finds little left to finish. True when a part ended.
bool HostPaceWithinFrame(EGLDisplay display);

// The frames from now on render at a pace of their own (a scripted load set
// up): the parts of a long frame start short again until one is rendered.
// Keys typed while running say so themselves (GetKey).
void HostPaceNewLoad();

// Finishes what was issued, takes the layer down and drops what the host
// holds in the EGL display, before the display is released.
void HostRemoveLayer(EGLDisplay display);

// What the display shows: width x height RGB bytes, rows from the top, the
// layer stretched over the display and multisampling resolved. False, with
// the reason in *ppWhyNot, when there is nothing to read. Where the display
// reads the frame before its swap, it is the finished frame not yet
// presented.
bool HostSnapshot(uint8_t* pImage, uint32_t width, uint32_t height, const char** ppWhyNot);

// Reads what the window system sent, without waiting, and posts its keys,
// size changes and close requests to display/windowEvents.h.
void HostPollEvents();
