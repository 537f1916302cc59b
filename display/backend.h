#pragma once

#include "display/host.h"

#include <cstddef>

// What a backend's surfaces ask of an EGL config, beside 8 bits of red,
// green and blue and OpenGL ES 2.
struct SurfaceConfig {
  EGLint surfaceType;  // EGL_WINDOW_BIT, or EGL_PBUFFER_BIT
  EGLint alphaSize;
  // The native visual the surface's buffers are made in (an X visual, a DRM
  // format), which the config must render to; 0 for any.
  EGLint nativeVisual;
  // Whether a multisampled surface of this kind may serve where the driver
  // offers one: one that can be made and released again and again without
  // losing memory.
  bool sampledSurfaces;
};

// One display backend: what differs between displays. The host calls only
// the chosen entry's, and puts up the layer, the stretch pass and the frame
// pacing around them. A hook that "may be null" is null in a table where it
// has nothing to do.
struct DisplayBackend {
  const char* pName;
  // Whether --device chooses something here (a card, a GPU). A window
  // renders on its desktop's GPU and takes none.
  bool takesDevice;
  // Whether it can run here, taking what it needs for the whole run (a
  // device, a connection). False with the reason in pReason.
  bool (*Open)(const HostSettings& settings, char* pReason, size_t reasonSize);
  // Gives back what Open took; called once at the end of the run, or from a
  // fatal check.
  void (*Close)();
  // The line that names the backend on standard error.
  void (*Describe)(char* pText, size_t textSize);
  // The display's size in pixels (a window's current size); 0 on success.
  int (*GetDisplaySize)(uint32_t* pWidth, uint32_t* pHeight);
  EGLDisplay (*GetEGLDisplay)();
  SurfaceConfig (*GetSurfaceConfig)();
  // Whether the display stretches a framebuffer-sized surface over itself (a
  // plane scaler, a compositor's viewport); may be null: it does not, and
  // the surface has the display's size.
  bool (*HasScaler)();
  // What stretches the layer where HasScaler says the display does.
  const char* pScalerName;
  // A rendering surface of width x height pixels for the config.
  EGLSurface (*CreateSurface)(EGLDisplay display, EGLConfig config, uint32_t width, uint32_t height);
  // Gives back what the surface holds beyond EGL, before the EGL display is
  // released; may be null.
  void (*RemoveSurface)(EGLDisplay display);
  // Shows the finished frame, numbered by display/presentFeedback.h: the
  // swap, or the flip, itself. Where the display reports its frames, their
  // fates go to display/presentFeedback.h under that number.
  void (*Present)(EGLDisplay display, EGLSurface surface, uint64_t frame);
  // What the display shows (see HostSnapshot), called once a frame has been
  // presented. May be null for a display that cannot be read back, whose
  // surface loses its picture when presented (a window's): the host then
  // reads the frame about to be presented, before its swap.
  bool (*Snapshot)(uint8_t* pImage, uint32_t width, uint32_t height, const char** ppWhyNot);
  // How it presents, with the settings it was opened with.
  HostPresentMode (*GetPresentMode)();
  // Waits up to the timeout for the display's word on frames presented and
  // reports what came. May be null for a display that says nothing of its
  // frames.
  void (*AwaitFrameFates)(int timeoutMilliseconds);
  // Reads what the window system sent, without waiting, and posts its keys,
  // size changes and close requests to display/windowEvents.h. May be null
  // for a display that is no window.
  void (*PollEvents)();
  // Nobody can see the display: the status line goes to the terminal.
  bool mirrorsStatus;
};

extern const DisplayBackend virtualBackend;
#ifdef GRIDMARK_HAVE_KMS
extern const DisplayBackend kmsBackend;
#endif
extern const DisplayBackend waylandBackend;
extern const DisplayBackend x11Backend;

// The virtual display's size, set from the command line.
void VirtualSetDisplaySize(uint32_t width, uint32_t height);
