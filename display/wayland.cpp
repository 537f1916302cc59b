// A window on a Wayland desktop, full screen unless asked for a window. The
// layer's stretch is the compositor's where it offers wp_viewporter: the
// surface's buffer has the framebuffer's size and its destination is the
// window's, as the old display scaled its layer, and the program draws
// straight into it; elsewhere the GL stretch pass draws over a window-sized
// buffer. The window stays for the whole run; a rebuild makes a new buffer
// for it.
//
// Where the compositor offers wp_presentation, each frame asks it for word of
// its fate: shown (when, at which refresh, how) or discarded unseen.

#include "display/backend.h"
#include "display/presentFeedback.h"
#include "display/windowEvents.h"
#include "platform/clock.h"

#include "presentation-time-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <EGL/eglext.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A compositor that takes the connection but never answers must not hold
// the start for long.
constexpr int ANSWER_TIMEOUT_MILLISECONDS = 10000;
// For a compositor that leaves a full screen window's size to its client and
// names no output mode.
constexpr uint32_t FALLBACK_WIDTH = 1920;
constexpr uint32_t FALLBACK_HEIGHT = 1080;
// Feedback asked for and not yet answered; a compositor answers each at its
// next repaint, so a few frames' worth are out at a time. A frame beyond
// them goes without.
constexpr size_t MAX_FEEDBACK_PENDING = 64;

// The feedback asked for one frame.
struct FrameFeedback {
  struct wp_presentation_feedback* pFeedback;
  uint64_t frame;
};

struct WaylandWindow {
  wl_display* pDisplay;
  wl_registry* pRegistry;
  wl_compositor* pCompositor;
  xdg_wm_base* pWmBase;
  wp_viewporter* pViewporter;
  wp_presentation* pPresentation;
  uint32_t presentationClock;  // the clock of its times
  FrameFeedback feedback[MAX_FEEDBACK_PENDING];
  wl_seat* pSeat;
  wl_keyboard* pKeyboard;
  wl_output* pOutput;
  wl_surface* pSurface;
  xdg_surface* pXdgSurface;
  xdg_toplevel* pToplevel;
  wp_viewport* pViewport;
  wl_egl_window* pEglWindow;
  xkb_context* pXkbContext;
  xkb_keymap* pKeymap;
  xkb_state* pKeyState;
  bool fullscreen;
  uint32_t requestedWidth;  // a window's size before the compositor says otherwise
  uint32_t requestedHeight;
  uint32_t outputWidth;  // the first output's current mode
  uint32_t outputHeight;
  uint32_t outputRefreshMillihertz;
  uint32_t presentedRefreshNanosecs;  // as the latest frame shown says; 0 unknown
  bool waitForRefresh;
  uint32_t suggestedWidth;  // the latest toplevel configure's, 0 for "choose"
  uint32_t suggestedHeight;
  bool configured;
  uint32_t width;  // the window's size, as the latest configure settled it
  uint32_t height;
  bool ackDue;  // a configure with a new size waits for the next layer
  uint32_t ackSerial;
  bool connectionLost;
};

WaylandWindow wayland = {};

int MillisecondsUntil(const timespec& deadline) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long milliseconds = (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
  return static_cast<int>(std::max(0L, milliseconds));
}

// Reads what the compositor sent within the timeout and dispatches it.
// False once the connection has failed.
bool DispatchEvents(int timeoutMilliseconds) {
  wl_display* pDisplay = wayland.pDisplay;
  while (wl_display_prepare_read(pDisplay) != 0) {
    if (wl_display_dispatch_pending(pDisplay) < 0) {
      return false;
    }
  }
  if (wl_display_flush(pDisplay) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(pDisplay);
    return false;
  }
  pollfd connection = {.fd = wl_display_get_fd(pDisplay), .events = POLLIN, .revents = 0};
  const int ready = poll(&connection, 1, timeoutMilliseconds);
  if (ready > 0) {
    if (wl_display_read_events(pDisplay) < 0) {
      return false;
    }
  } else {
    wl_display_cancel_read(pDisplay);
    if (ready < 0 && errno != EINTR) {
      return false;
    }
  }
  return wl_display_dispatch_pending(pDisplay) >= 0;
}

bool DispatchUntil(const bool* pDone) {
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ANSWER_TIMEOUT_MILLISECONDS / 1000;
  while (!*pDone) {
    const int remaining = MillisecondsUntil(deadline);
    if (remaining == 0 || !DispatchEvents(remaining)) {
      return false;
    }
  }
  return true;
}

void SyncDone(void* pData, wl_callback* pCallback, uint32_t) {
  *static_cast<bool*>(pData) = true;
  wl_callback_destroy(pCallback);
}

const wl_callback_listener syncListener = {.done = SyncDone};

// Everything the compositor sends in answer to what was sent before has
// been dispatched; false on a timeout or a failed connection.
bool Roundtrip() {
  bool done = false;
  wl_callback* pCallback = wl_display_sync(wayland.pDisplay);
  wl_callback_add_listener(pCallback, &syncListener, &done);
  if (DispatchUntil(&done)) {
    return true;
  }
  if (!done) {
    wl_callback_destroy(pCallback);
  }
  return false;
}

// Keys: the compositor sends key codes and the keymap to read them with;
// xkbcommon turns them into characters, Ctrl applied, as a terminal would.

void DropKeymap() {
  xkb_state_unref(wayland.pKeyState);
  xkb_keymap_unref(wayland.pKeymap);
  wayland.pKeyState = nullptr;
  wayland.pKeymap = nullptr;
}

void KeyboardKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  DropKeymap();
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    void* pText = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (pText != MAP_FAILED) {
      wayland.pKeymap = xkb_keymap_new_from_string(wayland.pXkbContext, static_cast<const char*>(pText),
                                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
      munmap(pText, size);
    }
    if (wayland.pKeymap != nullptr) {
      wayland.pKeyState = xkb_state_new(wayland.pKeymap);
    }
  }
  close(fd);
}

void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}

void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

// Only presses count: a held key gives one byte, where a terminal would
// repeat it.
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED || wayland.pKeyState == nullptr) {
    return;
  }
  // Wayland's key codes are the kernel's; XKB's start 8 higher.
  const uint32_t character = xkb_state_key_get_utf32(wayland.pKeyState, key + 8);
  if (character > 0 && character < 128) {
    WindowEventsPostKey(static_cast<uint8_t>(character));
  }
}

void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                       uint32_t group) {
  if (wayland.pKeyState != nullptr) {
    xkb_state_update_mask(wayland.pKeyState, depressed, latched, locked, 0, 0, group);
  }
}

void KeyboardRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = {.keymap = KeyboardKeymap,
                                               .enter = KeyboardEnter,
                                               .leave = KeyboardLeave,
                                               .key = KeyboardKey,
                                               .modifiers = KeyboardModifiers,
                                               .repeat_info = KeyboardRepeatInfo};

// Release, which tells the compositor, came with version 3 of the seat.
void ReleaseKeyboard() {
  if (wl_keyboard_get_version(wayland.pKeyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(wayland.pKeyboard);
  } else {
    wl_keyboard_destroy(wayland.pKeyboard);
  }
  wayland.pKeyboard = nullptr;
  DropKeymap();
}

void SeatCapabilities(void*, wl_seat* pSeat, uint32_t capabilities) {
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (hasKeyboard && wayland.pKeyboard == nullptr) {
    wayland.pKeyboard = wl_seat_get_keyboard(pSeat);
    wl_keyboard_add_listener(wayland.pKeyboard, &keyboardListener, nullptr);
  } else if (!hasKeyboard && wayland.pKeyboard != nullptr) {
    ReleaseKeyboard();
  }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {.capabilities = SeatCapabilities, .name = SeatName};

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {}

void OutputMode(void*, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
    wayland.outputWidth = static_cast<uint32_t>(width);
    wayland.outputHeight = static_cast<uint32_t>(height);
    wayland.outputRefreshMillihertz = static_cast<uint32_t>(std::max(refresh, 0));
  }
}

void OutputDone(void*, wl_output*) {}

void OutputScale(void*, wl_output*, int32_t) {}

// Bound at version 2: the events of later versions never arrive, and their
// handlers stay null, whatever version the installed headers describe.
wl_output_listener OutputListener() {
  wl_output_listener listener = {};
  listener.geometry = OutputGeometry;
  listener.mode = OutputMode;
  listener.done = OutputDone;
  listener.scale = OutputScale;
  return listener;
}

const wl_output_listener outputListener = OutputListener();

void WmBasePing(void*, xdg_wm_base* pWmBase, uint32_t serial) {
  xdg_wm_base_pong(pWmBase, serial);
}

const xdg_wm_base_listener wmBaseListener = {.ping = WmBasePing};

// Presentation feedback: the compositor's word on each frame.

void PresentationClockId(void*, wp_presentation*, uint32_t clock) {
  wayland.presentationClock = clock;
}

const wp_presentation_listener presentationListener = {.clock_id = PresentationClockId};

// A time on the compositor's clock, on the monotonic clock the program
// measures with.
int64_t MonotonicNanosecs(uint64_t seconds, uint32_t nanosecs) {
  const int64_t time = static_cast<int64_t>(seconds) * 1000000000 + nanosecs;
  return OnMonotonicClock(time, static_cast<clockid_t>(wayland.presentationClock));
}

void ReleaseFeedback(FrameFeedback* pRecord) {
  wp_presentation_feedback_destroy(pRecord->pFeedback);
  *pRecord = {};
}

void FeedbackSyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}

void FeedbackPresented(void* pData, struct wp_presentation_feedback*, uint32_t secondsHigh, uint32_t secondsLow,
                       uint32_t nanosecs, uint32_t refreshNanosecs, uint32_t, uint32_t, uint32_t flags) {
  FrameFeedback* pRecord = static_cast<FrameFeedback*>(pData);
  if (refreshNanosecs != 0) {
    wayland.presentedRefreshNanosecs = refreshNanosecs;
  }
  const ShownFlags shown = {.vsync = (flags & WP_PRESENTATION_FEEDBACK_KIND_VSYNC) != 0,
                            .hardwareClock = (flags & WP_PRESENTATION_FEEDBACK_KIND_HW_CLOCK) != 0,
                            .zeroCopy = (flags & WP_PRESENTATION_FEEDBACK_KIND_ZERO_COPY) != 0};
  PresentFeedbackShown(pRecord->frame, MonotonicNanosecs((static_cast<uint64_t>(secondsHigh) << 32) | secondsLow,
                                                         nanosecs),
                       shown);
  ReleaseFeedback(pRecord);
}

void FeedbackDiscarded(void* pData, struct wp_presentation_feedback*) {
  FrameFeedback* pRecord = static_cast<FrameFeedback*>(pData);
  PresentFeedbackDiscarded(pRecord->frame);
  ReleaseFeedback(pRecord);
}

const wp_presentation_feedback_listener feedbackListener = {
    .sync_output = FeedbackSyncOutput, .presented = FeedbackPresented, .discarded = FeedbackDiscarded};

// Asked for before the swap, whose commit it belongs to.
void AskForFeedback(uint64_t frame) {
  FrameFeedback* pFree = nullptr;
  for (FrameFeedback& record : wayland.feedback) {
    if (record.pFeedback == nullptr) {
      pFree = &record;
      break;
    }
  }
  if (wayland.pPresentation == nullptr || pFree == nullptr) {
    PresentFeedbackUnreported(frame);
    return;
  }
  pFree->pFeedback = wp_presentation_feedback(wayland.pPresentation, wayland.pSurface);
  pFree->frame = frame;
  wp_presentation_feedback_add_listener(pFree->pFeedback, &feedbackListener, pFree);
}

void RegistryGlobal(void*, wl_registry* pRegistry, uint32_t name, const char* pInterface, uint32_t version) {
  if (strcmp(pInterface, wl_compositor_interface.name) == 0) {
    // Version 4 takes damage in buffer pixels, which a scaled buffer needs.
    wayland.pCompositor = static_cast<wl_compositor*>(
        wl_registry_bind(pRegistry, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (strcmp(pInterface, xdg_wm_base_interface.name) == 0) {
    wayland.pWmBase = static_cast<xdg_wm_base*>(wl_registry_bind(pRegistry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(wayland.pWmBase, &wmBaseListener, nullptr);
  } else if (strcmp(pInterface, wp_viewporter_interface.name) == 0) {
    wayland.pViewporter =
        static_cast<wp_viewporter*>(wl_registry_bind(pRegistry, name, &wp_viewporter_interface, 1));
  } else if (strcmp(pInterface, wp_presentation_interface.name) == 0) {
    wayland.pPresentation =
        static_cast<wp_presentation*>(wl_registry_bind(pRegistry, name, &wp_presentation_interface, 1));
    wp_presentation_add_listener(wayland.pPresentation, &presentationListener, nullptr);
  } else if (strcmp(pInterface, wl_seat_interface.name) == 0 && wayland.pSeat == nullptr) {
    wayland.pSeat = static_cast<wl_seat*>(wl_registry_bind(pRegistry, name, &wl_seat_interface, std::min(version, 4u)));
    wl_seat_add_listener(wayland.pSeat, &seatListener, nullptr);
  } else if (strcmp(pInterface, wl_output_interface.name) == 0 && wayland.pOutput == nullptr) {
    wayland.pOutput =
        static_cast<wl_output*>(wl_registry_bind(pRegistry, name, &wl_output_interface, std::min(version, 2u)));
    wl_output_add_listener(wayland.pOutput, &outputListener, nullptr);
  }
}

void RegistryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {.global = RegistryGlobal, .global_remove = RegistryGlobalRemove};

// The window's size for a configure: the compositor's, else the output's when
// full screen, else the size the window has or asked for.
void SettledSize(uint32_t* pWidth, uint32_t* pHeight) {
  if (wayland.suggestedWidth != 0 && wayland.suggestedHeight != 0) {
    *pWidth = wayland.suggestedWidth;
    *pHeight = wayland.suggestedHeight;
  } else if (wayland.configured) {
    *pWidth = wayland.width;
    *pHeight = wayland.height;
  } else if (!wayland.fullscreen) {
    *pWidth = wayland.requestedWidth;
    *pHeight = wayland.requestedHeight;
  } else if (wayland.outputWidth != 0 && wayland.outputHeight != 0) {
    *pWidth = wayland.outputWidth;
    *pHeight = wayland.outputHeight;
  } else {
    *pWidth = FALLBACK_WIDTH;
    *pHeight = FALLBACK_HEIGHT;
  }
}

void ToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  wayland.suggestedWidth = static_cast<uint32_t>(std::max(width, 0));
  wayland.suggestedHeight = static_cast<uint32_t>(std::max(height, 0));
}

void ToplevelClose(void*, xdg_toplevel*) {
  WindowEventsPostClose();
}

// Bound at version 1, as the output is at 2.
xdg_toplevel_listener ToplevelListener() {
  xdg_toplevel_listener listener = {};
  listener.configure = ToplevelConfigure;
  listener.close = ToplevelClose;
  return listener;
}

const xdg_toplevel_listener toplevelListener = ToplevelListener();

// A new size is taken on with the next layer, which the program puts up as
// soon as it learns of it: the configure is acknowledged then, right before
// the first buffer of that size. Anything else is acknowledged at once.
void SurfaceConfigure(void*, xdg_surface* pXdgSurface, uint32_t serial) {
  uint32_t width = 0;
  uint32_t height = 0;
  SettledSize(&width, &height);
  if (!wayland.configured || width != wayland.width || height != wayland.height) {
    const bool first = !wayland.configured;
    wayland.configured = true;
    wayland.width = width;
    wayland.height = height;
    if (!first) {
      wayland.ackDue = true;
      wayland.ackSerial = serial;
      WindowEventsPostResize();
      return;
    }
  }
  if (wayland.ackDue) {
    wayland.ackSerial = serial;
  } else {
    xdg_surface_ack_configure(pXdgSurface, serial);
  }
}

const xdg_surface_listener xdgSurfaceListener = {.configure = SurfaceConfigure};

void CreateWindow() {
  wayland.pSurface = wl_compositor_create_surface(wayland.pCompositor);
  wayland.pXdgSurface = xdg_wm_base_get_xdg_surface(wayland.pWmBase, wayland.pSurface);
  xdg_surface_add_listener(wayland.pXdgSurface, &xdgSurfaceListener, nullptr);
  wayland.pToplevel = xdg_surface_get_toplevel(wayland.pXdgSurface);
  xdg_toplevel_add_listener(wayland.pToplevel, &toplevelListener, nullptr);
  xdg_toplevel_set_title(wayland.pToplevel, "gridmark");
  // The installed desktop file's name, so the desktop matches the two.
  xdg_toplevel_set_app_id(wayland.pToplevel, "gridmark");
  if (wayland.fullscreen) {
    xdg_toplevel_set_fullscreen(wayland.pToplevel, nullptr);
  }
  if (wayland.pViewporter != nullptr) {
    wayland.pViewport = wp_viewporter_get_viewport(wayland.pViewporter, wayland.pSurface);
  }
  // Every pixel the stretch pass draws has an alpha of 1: the compositor
  // need not blend what is below. The region is clipped to the surface.
  wl_region* pOpaque = wl_compositor_create_region(wayland.pCompositor);
  wl_region_add(pOpaque, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_set_opaque_region(wayland.pSurface, pOpaque);
  wl_region_destroy(pOpaque);
  // A commit without a buffer asks for the first configure.
  wl_surface_commit(wayland.pSurface);
}

// Everything Open may have made, in the order it can go; safe on a partial
// start.
void Disconnect() {
  for (FrameFeedback& record : wayland.feedback) {
    if (record.pFeedback != nullptr) {
      ReleaseFeedback(&record);
    }
  }
  if (wayland.pPresentation != nullptr) {
    wp_presentation_destroy(wayland.pPresentation);
  }
  if (wayland.pEglWindow != nullptr) {
    wl_egl_window_destroy(wayland.pEglWindow);
  }
  if (wayland.pViewport != nullptr) {
    wp_viewport_destroy(wayland.pViewport);
  }
  if (wayland.pToplevel != nullptr) {
    xdg_toplevel_destroy(wayland.pToplevel);
  }
  if (wayland.pXdgSurface != nullptr) {
    xdg_surface_destroy(wayland.pXdgSurface);
  }
  if (wayland.pSurface != nullptr) {
    wl_surface_destroy(wayland.pSurface);
  }
  if (wayland.pKeyboard != nullptr) {
    ReleaseKeyboard();
  }
  xkb_context_unref(wayland.pXkbContext);
  if (wayland.pSeat != nullptr) {
    wl_seat_destroy(wayland.pSeat);
  }
  if (wayland.pOutput != nullptr) {
    wl_output_destroy(wayland.pOutput);
  }
  if (wayland.pViewporter != nullptr) {
    wp_viewporter_destroy(wayland.pViewporter);
  }
  if (wayland.pWmBase != nullptr) {
    xdg_wm_base_destroy(wayland.pWmBase);
  }
  if (wayland.pCompositor != nullptr) {
    wl_compositor_destroy(wayland.pCompositor);
  }
  if (wayland.pRegistry != nullptr) {
    wl_registry_destroy(wayland.pRegistry);
  }
  if (wayland.pDisplay != nullptr) {
    wl_display_disconnect(wayland.pDisplay);
  }
  wayland = {};
}

bool FailOpen(char* pReason, size_t reasonSize, const char* pWhy) {
  snprintf(pReason, reasonSize, "%s", pWhy);
  Disconnect();
  return false;
}

bool WaylandOpen(const HostSettings& settings, char* pReason, size_t reasonSize) {
  const char* pName = getenv("WAYLAND_DISPLAY");
  if (pName == nullptr || pName[0] == '\0') {
    snprintf(pReason, reasonSize, "WAYLAND_DISPLAY is not set");
    return false;
  }
  wayland.pDisplay = wl_display_connect(nullptr);
  if (wayland.pDisplay == nullptr) {
    snprintf(pReason, reasonSize, "no compositor answers at WAYLAND_DISPLAY=%s: %s", pName, strerror(errno));
    return false;
  }
  wayland.fullscreen = settings.windowWidth == 0;
  wayland.waitForRefresh = settings.waitForRefresh;
  wayland.presentationClock = CLOCK_MONOTONIC;
  wayland.requestedWidth = settings.windowWidth;
  wayland.requestedHeight = settings.windowHeight;
  wayland.pXkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  wayland.pRegistry = wl_display_get_registry(wayland.pDisplay);
  wl_registry_add_listener(wayland.pRegistry, &registryListener, nullptr);
  // The second round brings what the bound globals send: the output's mode.
  if (!Roundtrip() || !Roundtrip()) {
    return FailOpen(pReason, reasonSize, "the compositor does not answer");
  }
  if (wayland.pCompositor == nullptr || wayland.pWmBase == nullptr) {
    return FailOpen(pReason, reasonSize, "the compositor offers no wl_compositor or xdg_wm_base");
  }
  CreateWindow();
  if (!DispatchUntil(&wayland.configured)) {
    return FailOpen(pReason, reasonSize, "the compositor does not configure the window");
  }
  return true;
}

void WaylandClose() {
  Disconnect();
}

void WaylandDescribe(char* pText, size_t textSize) {
  snprintf(pText, textSize, "wayland, %ux%u %s, %s", wayland.width, wayland.height,
           wayland.fullscreen ? "fullscreen" : "window",
           wayland.pViewport != nullptr ? "scaled by the compositor (wp_viewporter)"
                                        : "scaled by a GL pass (the compositor has no wp_viewporter)");
}

int WaylandGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  *pWidth = wayland.width;
  *pHeight = wayland.height;
  return 0;
}

EGLDisplay WaylandGetEGLDisplay() {
  return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, wayland.pDisplay, nullptr);
}

// With alpha: the surface is marked opaque, but some compositors' captures
// (weston's screenshooter) take a buffer's padding byte for alpha, and Mesa
// leaves it 0. Mesa offers 4-sample configs for Wayland windows, which the
// swap resolves.
SurfaceConfig WaylandGetSurfaceConfig() {
  return {.surfaceType = EGL_WINDOW_BIT, .alphaSize = 8, .nativeVisual = 0, .sampledSurfaces = true};
}

bool WaylandHasScaler() {
  return wayland.pViewport != nullptr;
}

// The buffer of the layer before went with its surface when the EGL display
// was released; its window record goes now. Scaled, the buffer has the
// framebuffer's size and its destination is the window.
EGLSurface WaylandCreateSurface(EGLDisplay display, EGLConfig config, uint32_t width, uint32_t height) {
  if (wayland.ackDue) {
    xdg_surface_ack_configure(wayland.pXdgSurface, wayland.ackSerial);
    wayland.ackDue = false;
  }
  if (wayland.pEglWindow != nullptr) {
    wl_egl_window_destroy(wayland.pEglWindow);
  }
  if (wayland.pViewport != nullptr) {
    wp_viewport_set_destination(wayland.pViewport, static_cast<int32_t>(wayland.width),
                                static_cast<int32_t>(wayland.height));
  }
  wayland.pEglWindow = wl_egl_window_create(wayland.pSurface, static_cast<int>(width), static_cast<int>(height));
  return eglCreatePlatformWindowSurface(display, config, wayland.pEglWindow, nullptr);
}

// With a swap interval of 0 the swap waits for no frame callback.
void WaylandPresent(EGLDisplay display, EGLSurface surface, uint64_t frame) {
  AskForFeedback(frame);
  eglSwapBuffers(display, surface);
}

// The refresh the latest frame shown was shown at, else the output's mode's.
double RefreshHz() {
  if (wayland.presentedRefreshNanosecs != 0) {
    return 1e9 / wayland.presentedRefreshNanosecs;
  }
  return wayland.outputRefreshMillihertz / 1000.0;
}

HostPresentMode WaylandGetPresentMode() {
  return {.pWords = wayland.waitForRefresh ? "waits for the compositor's frame callback: every frame shown, one a refresh"
                                           : "never waits; newest frame shown, older dropped",
          .refreshHz = RefreshHz(),
          .refreshPaces = true,
          .pFeedback = wayland.pPresentation != nullptr ? "wp_presentation" : nullptr};
}

// A compositor that went away ends the run like a closed window: there is
// nothing left to show frames on.
void ReadEvents(int timeoutMilliseconds) {
  if (wayland.connectionLost) {
    return;
  }
  if (!DispatchEvents(timeoutMilliseconds)) {
    wayland.connectionLost = true;
    fprintf(stderr, "gridmark: display: lost the connection to the compositor\n");
    WindowEventsPostClose();
  }
}

void WaylandAwaitFrameFates(int timeoutMilliseconds) {
  ReadEvents(timeoutMilliseconds);
}

void WaylandPollEvents() {
  ReadEvents(0);
}

}  // namespace

const DisplayBackend waylandBackend = {
    .pName = "wayland",
    .takesDevice = false,
    .Open = WaylandOpen,
    .Close = WaylandClose,
    .Describe = WaylandDescribe,
    .GetDisplaySize = WaylandGetDisplaySize,
    .GetEGLDisplay = WaylandGetEGLDisplay,
    .GetSurfaceConfig = WaylandGetSurfaceConfig,
    .HasScaler = WaylandHasScaler,
    .pScalerName = "the compositor (wp_viewporter)",
    .CreateSurface = WaylandCreateSurface,
    .RemoveSurface = nullptr,
    .Present = WaylandPresent,
    .Snapshot = nullptr,
    .GetPresentMode = WaylandGetPresentMode,
    .AwaitFrameFates = WaylandAwaitFrameFates,
    .PollEvents = WaylandPollEvents,
    .mirrorsStatus = false,
};
