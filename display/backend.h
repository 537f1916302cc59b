#pragma once

#include "display/host.h"

#include <cstddef>

// One display backend: the host's functions as that backend does them. The
// host calls only the chosen entry's.
struct DisplayBackend {
  const char* pName;
  // Whether it can run here, taking what it needs for the whole run (a
  // device, a connection). False with the reason in pReason.
  bool (*Open)(const HostSettings& settings, char* pReason, size_t reasonSize);
  // Gives back what Open took; called once, at the end of the run.
  void (*Close)();
  // The line that names the backend on standard error.
  void (*Describe)(char* pText, size_t textSize);
  int (*GetDisplaySize)(uint32_t* pWidth, uint32_t* pHeight);
  EGLDisplay (*GetEGLDisplay)();
  const EGLint* (*ConfigAttributes)(bool multisampling);
  EGLConfig (*ChooseConfig)(EGLDisplay display, const EGLConfig* pConfigs, EGLint numConfigs);
  void (*AddLayer)(uint32_t fbWidth, uint32_t fbHeight, bool multisampling);
  EGLSurface (*CreateSurface)(EGLDisplay display, EGLConfig config);
  void (*SurfaceCurrent)();
  void (*Present)(EGLDisplay display, EGLSurface surface);
  void (*RemoveLayer)(EGLDisplay display);
  int (*Snapshot)(uint8_t* pImage, uint32_t width, uint32_t height);
  // Null where every finished frame is shown as it is.
  HostPresentFigures (*GetPresentFigures)();
  // Reads what the window system sent, without waiting, and posts its keys,
  // size changes and close requests to display/windowEvents.h. Null for a
  // display that is no window.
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
