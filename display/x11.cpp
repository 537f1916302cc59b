// A window on an X server. X has no scaler for a window's content, so the
// layer's stretch is the GL stretch pass: the program draws into a
// framebuffer of its size, and presenting draws that over the whole window.
// At the window's own size the program draws straight into the window's
// surface. The window stays for the whole run; a rebuild makes a new surface
// in it. A server that goes away ends the run like a closed window. X tells
// nothing of when a frame reached the screen here: frames are counted as
// rendered only.

#include "display/backend.h"
#include "display/windowEvents.h"

#include <EGL/eglext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct X11Window {
  Display* pDisplay;
  Window window;
  Atom deleteWindow;
  bool fullscreen;
  uint32_t width;  // the window's size, as the server last told it
  uint32_t height;
  bool waitForRefresh;
  EGLint leastSwapInterval;  // of the surface's config
  // Set by Xlib's exit handler: from then on nothing may call Xlib on the
  // connection, whose calls would only fail.
  bool connectionLost;
};

X11Window x11 = {};

Atom InternAtom(const char* pName) {
  return XInternAtom(x11.pDisplay, pName, False);
}

// What a desktop shows for the window and what it matches it by: the title,
// and WM_CLASS, X's counterpart of an application id.
void NameWindow() {
  XStoreName(x11.pDisplay, x11.window, "gridmark");
  const char title[] = "gridmark";
  XChangeProperty(x11.pDisplay, x11.window, InternAtom("_NET_WM_NAME"), InternAtom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title), sizeof(title) - 1);
  char name[] = "gridmark";
  XClassHint classHint = {.res_name = name, .res_class = name};
  XSetClassHint(x11.pDisplay, x11.window, &classHint);
}

// Set before the window is mapped, as a window manager reads it then. Without
// a window manager the window already covers the screen.
void AskForFullscreen() {
  const Atom fullscreenState = InternAtom("_NET_WM_STATE_FULLSCREEN");
  XChangeProperty(x11.pDisplay, x11.window, InternAtom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullscreenState), 1);
}

void CreateWindow() {
  const int screen = DefaultScreen(x11.pDisplay);
  XSetWindowAttributes attributes = {};
  attributes.background_pixel = BlackPixel(x11.pDisplay, screen);
  attributes.event_mask = KeyPressMask | StructureNotifyMask;
  x11.window = XCreateWindow(x11.pDisplay, RootWindow(x11.pDisplay, screen), 0, 0, x11.width, x11.height, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  NameWindow();
  x11.deleteWindow = InternAtom("WM_DELETE_WINDOW");
  XSetWMProtocols(x11.pDisplay, x11.window, &x11.deleteWindow, 1);
  if (x11.fullscreen) {
    AskForFullscreen();
  }
  XMapWindow(x11.pDisplay, x11.window);
  XFlush(x11.pDisplay);
}

// Xlib ends the process once its I/O error handler returns, unless the
// display has an exit handler (libX11 1.7 on): that one records the loss and
// returns, and Xlib's calls on the display then return at once. The I/O
// error handler only keeps Xlib's own report off standard error; the loss
// is reported once, in the program's words.
int KeepQuietAtLostConnection(Display*) {
  return 0;
}

void RecordLostConnection(Display*, void*) {
  x11.connectionLost = true;
}

bool X11Open(const HostSettings& settings, char* pReason, size_t reasonSize) {
  const char* pName = getenv("DISPLAY");
  if (pName == nullptr || pName[0] == '\0') {
    snprintf(pReason, reasonSize, "DISPLAY is not set");
    return false;
  }
  x11.pDisplay = XOpenDisplay(nullptr);
  if (x11.pDisplay == nullptr) {
    snprintf(pReason, reasonSize, "no X server answers at DISPLAY=%s", pName);
    return false;
  }
  XSetIOErrorHandler(KeepQuietAtLostConnection);
  XSetIOErrorExitHandler(x11.pDisplay, RecordLostConnection, nullptr);
  x11.fullscreen = settings.windowWidth == 0;
  x11.waitForRefresh = settings.waitForRefresh;
  const int screen = DefaultScreen(x11.pDisplay);
  x11.width = x11.fullscreen ? static_cast<uint32_t>(DisplayWidth(x11.pDisplay, screen)) : settings.windowWidth;
  x11.height = x11.fullscreen ? static_cast<uint32_t>(DisplayHeight(x11.pDisplay, screen)) : settings.windowHeight;
  CreateWindow();
  return true;
}

// After a loss the connection's memory stays as it is, reachable, for the
// process's end: freeing it takes Xlib calls.
void X11Close() {
  if (x11.connectionLost) {
    return;
  }
  XDestroyWindow(x11.pDisplay, x11.window);
  XCloseDisplay(x11.pDisplay);
  x11 = {};
}

void X11Describe(char* pText, size_t textSize) {
  snprintf(pText, textSize, "x11, %ux%u %s, scaled by a GL pass", x11.width, x11.height,
           x11.fullscreen ? "fullscreen" : "window");
}

int X11GetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  *pWidth = x11.width;
  *pHeight = x11.height;
  return 0;
}

EGLDisplay X11GetEGLDisplay() {
  return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x11.pDisplay, nullptr);
}

// The window has the screen's default visual, so the surface's config must
// render to that visual; the picture is opaque, so it needs no alpha. Mesa
// offers 4-sample configs for X windows, which the swap resolves.
SurfaceConfig X11GetSurfaceConfig() {
  const VisualID windowVisual = XVisualIDFromVisual(DefaultVisual(x11.pDisplay, DefaultScreen(x11.pDisplay)));
  return {.surfaceType = EGL_WINDOW_BIT,
          .alphaSize = 0,
          .nativeVisual = static_cast<EGLint>(windowVisual),
          .sampledSurfaces = true};
}

// A window's surface has the window's size, which is what the host asks for
// from a display without a scaler.
EGLSurface X11CreateSurface(EGLDisplay display, EGLConfig config, uint32_t, uint32_t) {
  eglGetConfigAttrib(display, config, EGL_MIN_SWAP_INTERVAL, &x11.leastSwapInterval);
  return eglCreatePlatformWindowSurface(display, config, &x11.window, nullptr);
}

void X11Present(EGLDisplay display, EGLSurface surface, uint64_t) {
  eglSwapBuffers(display, surface);
}

// Whether a swap waits is the driver's and the X server's: Mesa's software
// path allows no swap interval below 1, yet puts each frame into the window
// at once.
HostPresentMode X11GetPresentMode() {
  const char* pWords = "never waits; every frame shown as soon as it is finished, may tear";
  if (x11.waitForRefresh) {
    pWords = "waits for the refresh (swap interval 1) where the X server and the driver can";
  } else if (x11.leastSwapInterval > 0) {
    pWords = "asks not to wait, but the driver's least swap interval is 1: may wait for the refresh";
  }
  // Its refresh is not known here: nothing can be said to cap a run.
  return {.pWords = pWords, .refreshHz = 0, .refreshPaces = false, .pFeedback = nullptr};
}

// XLookupString gives the bytes a terminal would: Ctrl applied to letters,
// ESC for Escape, nothing for keys without a character.
void PostKeyBytes(XKeyEvent* pEvent) {
  char bytes[8];
  KeySym keySym = 0;
  const int count = XLookupString(pEvent, bytes, sizeof(bytes), &keySym, nullptr);
  for (int i = 0; i < count; ++i) {
    WindowEventsPostKey(static_cast<uint8_t>(bytes[i]));
  }
}

void FollowWindowSize(const XConfigureEvent& event) {
  const uint32_t width = static_cast<uint32_t>(event.width);
  const uint32_t height = static_cast<uint32_t>(event.height);
  if (width != x11.width || height != x11.height) {
    x11.width = width;
    x11.height = height;
    WindowEventsPostResize();
  }
}

void X11PollEvents() {
  if (x11.connectionLost) {
    return;
  }
  while (XPending(x11.pDisplay) > 0) {
    XEvent event;
    XNextEvent(x11.pDisplay, &event);
    if (event.type == KeyPress) {
      PostKeyBytes(&event.xkey);
    } else if (event.type == ConfigureNotify) {
      FollowWindowSize(event.xconfigure);
    } else if (event.type == ClientMessage &&
               static_cast<Atom>(event.xclient.data.l[0]) == x11.deleteWindow) {
      WindowEventsPostClose();
    }
  }
  if (x11.connectionLost) {
    fprintf(stderr, "gridmark: display: lost the connection to the X server\n");
    WindowEventsPostClose();
  }
}

}  // namespace

const DisplayBackend x11Backend = {
    .pName = "x11",
    .takesDevice = false,
    .Open = X11Open,
    .Close = X11Close,
    .Describe = X11Describe,
    .GetDisplaySize = X11GetDisplaySize,
    .GetEGLDisplay = X11GetEGLDisplay,
    .GetSurfaceConfig = X11GetSurfaceConfig,
    .HasScaler = nullptr,
    .pScalerName = nullptr,
    .CreateSurface = X11CreateSurface,
    .RemoveSurface = nullptr,
    .Present = X11Present,
    .Snapshot = nullptr,
    .GetPresentMode = X11GetPresentMode,
    .AwaitFrameFates = nullptr,
    .PollEvents = X11PollEvents,
    .mirrorsStatus = false,
};
