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
};

// Opens the backend the settings name, or with "auto" the first of the table
// that can run here. On failure prints why on standard error and returns
// false; nothing is left open. Without a call the virtual display is used.
// From then on a fatal check gives back what the backend took.
bool HostChooseBackend(const HostSettings& settings);

// The chosen backend's name, as --backend= names it.
const char* HostBackendName();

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

// How presenting went, for the summary of a run: the frames the program
// finished and the frames the display showed, and how the layer is
// stretched. False where every finished frame is shown as it is.
struct HostPresentFigures {
  uint32_t framesRendered;
  uint32_t framesShown;
  const char* pStretch;
};
bool HostGetPresentFigures(HostPresentFigures* pFigures);

// The overlay's first line, shown on the terminal where nobody can see the
// display; EndStatusLine ends that line.
void MirrorStatusLine(const char* pText);
void EndStatusLine();

// ---------------------------------------------------------------------------
// The layer, for display/surface.cpp, which drives the EGL display, and for
// the screenshot.

// The EGL config attributes the backend's surfaces need, ending with
// EGL_NONE; valid until the next call.
const EGLint* HostConfigAttributes();

// Of the configs that match the attributes, the one the backend's surfaces
// can use (a buffer with a native format takes only a config of that
// visual).
EGLConfig HostChooseConfig(EGLDisplay display, const EGLConfig* pConfigs, EGLint numConfigs);

// Puts up the one layer that shows an fbWidth x fbHeight framebuffer
// stretched over the whole display, and returns its rendering surface.
EGLSurface HostAddLayer(EGLDisplay display, EGLConfig config, uint32_t fbWidth, uint32_t fbHeight,
                        bool multisampling);

// Called once the layer's surface and its context are current, before
// anything is drawn: the program's drawing goes where the layer needs it.
void HostLayerCurrent();

// Presents the frame without waiting for a refresh, and never lets the caller
// run more than one frame ahead of the rendering.
void HostPresent(EGLDisplay display, EGLSurface surface);

// Called between draws of a frame: a frame whose commands take long to issue
// is paced in parts, as frames are, so that the rendering never falls far
// behind and a stop finds little left to finish.
void HostPaceWithinFrame(EGLDisplay display);

// Finishes what was issued, takes the layer down and drops what the host
// holds in the EGL display, before the display is released.
void HostRemoveLayer(EGLDisplay display);

// What the display shows: width x height RGB bytes, rows from the top, the
// layer stretched over the display and multisampling resolved. False, with
// the reason in *ppWhyNot, when there is nothing to read.
bool HostSnapshot(uint8_t* pImage, uint32_t width, uint32_t height, const char** ppWhyNot);

// Reads what the window system sent, without waiting, and posts its keys,
// size changes and close requests to display/windowEvents.h.
void HostPollEvents();
