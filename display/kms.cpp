// The Linux console through DRM/KMS: a GBM surface shown on a CRTC, EGL on
// Mesa's GBM platform. The framebuffer is drawn at its own size and stretched
// over the mode by the display controller where its primary plane can scale
// (atomic commits, as the old layer did), else by the GL stretch pass.
// Presenting flips the newest finished frame whenever no flip is pending and
// never waits for the display's refresh, so the frame rate measures
// rendering. Each flip's event tells when its frame reached the screen; a
// frame replaced before its flip is dropped unseen.

#include "display/backend.h"
#include "display/presentFeedback.h"
#include "display/stretch.h"
#include "platform/check.h"
#include "platform/clock.h"
#include "platform/signals.h"

#include <EGL/eglext.h>
#include <drm_fourcc.h>
#include <fcntl.h>
#include <gbm.h>
#include <poll.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr uint32_t SCANOUT_FORMAT = GBM_FORMAT_XRGB8888;
constexpr int MAX_CARDS = 16;
// More than any GBM surface keeps; a new one beyond it is a fault.
constexpr int MAX_SCANOUT_BUFFERS = 8;
constexpr int FLIP_TIMEOUT_MILLISECS = 5000;

// What an atomic commit sets, by property id.
struct AtomicProperties {
  uint32_t connectorCrtc;
  uint32_t crtcModeId;
  uint32_t crtcActive;
  uint32_t planeFb;
  uint32_t planeCrtc;
  uint32_t planeSrcX;
  uint32_t planeSrcY;
  uint32_t planeSrcW;
  uint32_t planeSrcH;
  uint32_t planeCrtcX;
  uint32_t planeCrtcY;
  uint32_t planeCrtcW;
  uint32_t planeCrtcH;
};

struct ScanoutBuffer {
  gbm_bo* pBo;
  uint32_t framebuffer;
};

struct KmsDisplay {
  int fd = -1;
  char cardName[16];
  char connectorName[32];
  uint32_t connectorId;
  uint32_t crtcId;
  uint32_t crtcIndex;
  drmModeModeInfo mode;
  // The primary plane scales: the surface is the framebuffer's size and
  // atomic commits stretch it over the mode.
  bool planeScales;
  uint32_t planeId;
  uint32_t modeBlob;
  AtomicProperties atomic;
  // What the CRTC showed before, given back at every end. A copy, not
  // libdrm's record on the heap: a hurried stop gives it back from a signal
  // handler.
  drmModeCrtc savedCrtc;
  volatile sig_atomic_t crtcSaved;
  gbm_device* pGbm;
  gbm_surface* pSurface;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  uint32_t surfaceWidth;
  uint32_t surfaceHeight;
  bool modeSet;
  // The DRM framebuffer of each buffer the surface has handed out.
  ScanoutBuffer buffers[MAX_SCANOUT_BUFFERS];
  gbm_bo* pShown;
  gbm_bo* pFlipping;
  gbm_bo* pReady;
  // The frames in the flipping and the ready buffer, by number.
  uint64_t flippingFrame;
  uint64_t readyFrame;
  // The last picture of a surface taken down, on screen until the next one.
  uint32_t retiredFramebuffer;
  bool waitForRefresh;
  bool monotonicEvents;  // flip events are timed on the monotonic clock
  // The device counts vertical refreshes, so a flip waits for the next one.
  // A virtual GPU's (virtio-gpu) counts none and completes a flip at once:
  // its mode's refresh paces nothing.
  bool refreshPaces;
};

KmsDisplay kms;

// ---------------------------------------------------------------------------
// Finding a card, a connector and a mode

struct Reason {
  char* pText;
  size_t size;
};

void Say(const Reason& reason, const char* pText) {
  snprintf(reason.pText, reason.size, "%s", pText);
}

void ConnectorName(const drmModeConnector* pConnector, char* pName, size_t nameSize) {
  const char* pType = drmModeGetConnectorTypeName(pConnector->connector_type);
  snprintf(pName, nameSize, "%s-%u", pType != nullptr ? pType : "Unknown", pConnector->connector_type_id);
}

void ModeName(const drmModeModeInfo& mode, char* pName, size_t nameSize) {
  snprintf(pName, nameSize, "%ux%u@%u", mode.hdisplay, mode.vdisplay, mode.vrefresh);
}

bool ModeMatches(const drmModeModeInfo& mode, const HostSettings& settings) {
  return mode.hdisplay == settings.modeWidth && mode.vdisplay == settings.modeHeight &&
         (settings.modeRefresh == 0 || mode.vrefresh == settings.modeRefresh);
}

// The asked-for mode, else the preferred one, else the first.
const drmModeModeInfo* ChooseMode(const drmModeConnector* pConnector, const HostSettings& settings) {
  for (int i = 0; i < pConnector->count_modes; ++i) {
    const drmModeModeInfo& mode = pConnector->modes[i];
    if (settings.modeWidth != 0 ? ModeMatches(mode, settings) : (mode.type & DRM_MODE_TYPE_PREFERRED) != 0) {
      return &mode;
    }
  }
  return settings.modeWidth == 0 && pConnector->count_modes > 0 ? &pConnector->modes[0] : nullptr;
}

void ListModes(const drmModeConnector* pConnector, const Reason& reason) {
  size_t used = strlen(reason.pText);
  for (int i = 0; i < pConnector->count_modes && used + 1 < reason.size; ++i) {
    char name[32];
    ModeName(pConnector->modes[i], name, sizeof(name));
    used += static_cast<size_t>(snprintf(reason.pText + used, reason.size - used, "%s%s", i == 0 ? " " : ", ", name));
  }
}

// The CRTC the connector's encoder drives now, else the first it can drive.
uint32_t ChooseCrtc(int fd, const drmModeRes* pResources, const drmModeConnector* pConnector) {
  if (drmModeEncoder* pEncoder = drmModeGetEncoder(fd, pConnector->encoder_id)) {
    const uint32_t crtcId = pEncoder->crtc_id;
    drmModeFreeEncoder(pEncoder);
    if (crtcId != 0) {
      return crtcId;
    }
  }
  for (int e = 0; e < pConnector->count_encoders; ++e) {
    drmModeEncoder* pEncoder = drmModeGetEncoder(fd, pConnector->encoders[e]);
    if (pEncoder == nullptr) {
      continue;
    }
    const uint32_t possible = pEncoder->possible_crtcs;
    drmModeFreeEncoder(pEncoder);
    for (int c = 0; c < pResources->count_crtcs; ++c) {
      if ((possible & (1u << c)) != 0) {
        return pResources->crtcs[c];
      }
    }
  }
  return 0;
}

// Takes the connector when it is connected, named as asked (or any name) and
// has the asked-for mode. With a name asked for, a mismatch says why.
bool TakeConnector(int fd, const drmModeRes* pResources, drmModeConnector* pConnector, const HostSettings& settings,
                   const Reason& reason) {
  char name[32];
  ConnectorName(pConnector, name, sizeof(name));
  const bool named = settings.pConnector != nullptr;
  if ((named && strcmp(name, settings.pConnector) != 0) || pConnector->connection != DRM_MODE_CONNECTED) {
    return false;
  }
  const drmModeModeInfo* pMode = ChooseMode(pConnector, settings);
  if (pMode == nullptr) {
    snprintf(reason.pText, reason.size, "no mode %ux%u on %s; its modes:", settings.modeWidth, settings.modeHeight,
             name);
    ListModes(pConnector, reason);
    return false;
  }
  const uint32_t crtcId = ChooseCrtc(fd, pResources, pConnector);
  if (crtcId == 0) {
    snprintf(reason.pText, reason.size, "no CRTC can drive %s", name);
    return false;
  }
  snprintf(kms.connectorName, sizeof(kms.connectorName), "%s", name);
  kms.connectorId = pConnector->connector_id;
  kms.crtcId = crtcId;
  for (int c = 0; c < pResources->count_crtcs; ++c) {
    if (pResources->crtcs[c] == crtcId) {
      kms.crtcIndex = static_cast<uint32_t>(c);
    }
  }
  kms.mode = *pMode;
  return true;
}

void ListConnectors(int fd, const drmModeRes* pResources, const Reason& reason) {
  size_t used = strlen(reason.pText);
  for (int i = 0; i < pResources->count_connectors && used + 1 < reason.size; ++i) {
    drmModeConnector* pConnector = drmModeGetConnector(fd, pResources->connectors[i]);
    if (pConnector == nullptr) {
      continue;
    }
    char name[32];
    ConnectorName(pConnector, name, sizeof(name));
    used += static_cast<size_t>(snprintf(reason.pText + used, reason.size - used, " %s (%s)", name,
                                         pConnector->connection == DRM_MODE_CONNECTED ? "connected" : "not connected"));
    drmModeFreeConnector(pConnector);
  }
}

// Render-only cards (the 3D core of many boards) have no resources and are
// passed over, whatever their number.
bool FindOutput(int fd, const char* pPath, const HostSettings& settings, const Reason& reason) {
  drmModeRes* pResources = drmModeGetResources(fd);
  if (pResources == nullptr) {
    snprintf(reason.pText, reason.size, "%s has no display outputs (a render-only device)", pPath);
    return false;
  }
  bool found = false;
  snprintf(reason.pText, reason.size, "no connected connector on %s", pPath);
  for (int i = 0; i < pResources->count_connectors && !found; ++i) {
    drmModeConnector* pConnector = drmModeGetConnector(fd, pResources->connectors[i]);
    if (pConnector != nullptr) {
      found = TakeConnector(fd, pResources, pConnector, settings, reason);
      drmModeFreeConnector(pConnector);
    }
  }
  if (!found && settings.pConnector != nullptr && strncmp(reason.pText, "no mode", 7) != 0) {
    snprintf(reason.pText, reason.size, "no connected connector named %s on %s; its connectors:", settings.pConnector,
             pPath);
    ListConnectors(fd, pResources, reason);
  }
  drmModeFreeResources(pResources);
  return found;
}

// Nothing else may be driving the screen: a desktop or another program that
// is DRM master keeps it.
bool TakeMaster(int fd, const char* pPath, const Reason& reason) {
  if (drmSetMaster(fd) == 0 || drmIsMaster(fd)) {
    return true;
  }
  snprintf(reason.pText, reason.size, "another program is DRM master of %s (a desktop or another program drives it)",
           pPath);
  return false;
}

bool OpenCard(const char* pPath, const HostSettings& settings, const Reason& reason) {
  const int fd = open(pPath, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    snprintf(reason.pText, reason.size, "cannot open %s: %s", pPath, strerror(errno));
    return false;
  }
  if (!FindOutput(fd, pPath, settings, reason) || !TakeMaster(fd, pPath, reason)) {
    close(fd);
    return false;
  }
  kms.fd = fd;
  const char* pSlash = strrchr(pPath, '/');
  snprintf(kms.cardName, sizeof(kms.cardName), "%s", pSlash != nullptr ? pSlash + 1 : pPath);
  return true;
}

// Every card is tried, since the display's number changes between boards
// and boots.
bool OpenFirstCard(const HostSettings& settings, const Reason& reason) {
  bool anyDevice = false;
  char firstProblem[512] = "";
  for (int card = 0; card < MAX_CARDS; ++card) {
    char path[32];
    snprintf(path, sizeof(path), "/dev/dri/card%d", card);
    if (access(path, F_OK) != 0) {
      continue;
    }
    anyDevice = true;
    if (OpenCard(path, settings, reason)) {
      return true;
    }
    if (firstProblem[0] == '\0' || strncmp(firstProblem, "/dev", 4) == 0) {
      snprintf(firstProblem, sizeof(firstProblem), "%s", reason.pText);
    }
  }
  if (!anyDevice) {
    Say(reason, "no DRM device (/dev/dri/card*)");
  } else {
    Say(reason, firstProblem);
  }
  return false;
}

// ---------------------------------------------------------------------------
// The plane scaler

// The id of an object's property, and its value; false when it has none.
bool FindProperty(uint32_t objectId, uint32_t objectType, const char* pName, uint32_t* pId, uint64_t* pValue) {
  drmModeObjectProperties* pProperties = drmModeObjectGetProperties(kms.fd, objectId, objectType);
  bool found = false;
  for (uint32_t i = 0; pProperties != nullptr && i < pProperties->count_props && !found; ++i) {
    drmModePropertyRes* pProperty = drmModeGetProperty(kms.fd, pProperties->props[i]);
    if (pProperty != nullptr && strcmp(pProperty->name, pName) == 0) {
      *pId = pProperty->prop_id;
      *pValue = pProperties->prop_values[i];
      found = true;
    }
    drmModeFreeProperty(pProperty);
  }
  drmModeFreeObjectProperties(pProperties);
  return found;
}

uint32_t PropertyId(uint32_t objectId, uint32_t objectType, const char* pName) {
  uint32_t id = 0;
  uint64_t value = 0;
  return FindProperty(objectId, objectType, pName, &id, &value) ? id : 0;
}

uint32_t FindPrimaryPlane() {
  drmModePlaneRes* pPlanes = drmModeGetPlaneResources(kms.fd);
  uint32_t primary = 0;
  for (uint32_t i = 0; pPlanes != nullptr && i < pPlanes->count_planes && primary == 0; ++i) {
    drmModePlane* pPlane = drmModeGetPlane(kms.fd, pPlanes->planes[i]);
    uint32_t typeId = 0;
    uint64_t type = 0;
    if (pPlane != nullptr && (pPlane->possible_crtcs & (1u << kms.crtcIndex)) != 0 &&
        FindProperty(pPlane->plane_id, DRM_MODE_OBJECT_PLANE, "type", &typeId, &type) &&
        type == DRM_PLANE_TYPE_PRIMARY) {
      primary = pPlane->plane_id;
    }
    drmModeFreePlane(pPlane);
  }
  drmModeFreePlaneResources(pPlanes);
  return primary;
}

bool FindAtomicProperties() {
  AtomicProperties& a = kms.atomic;
  const uint32_t plane = kms.planeId;
  a.connectorCrtc = PropertyId(kms.connectorId, DRM_MODE_OBJECT_CONNECTOR, "CRTC_ID");
  a.crtcModeId = PropertyId(kms.crtcId, DRM_MODE_OBJECT_CRTC, "MODE_ID");
  a.crtcActive = PropertyId(kms.crtcId, DRM_MODE_OBJECT_CRTC, "ACTIVE");
  a.planeFb = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "FB_ID");
  a.planeCrtc = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "CRTC_ID");
  a.planeSrcX = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "SRC_X");
  a.planeSrcY = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "SRC_Y");
  a.planeSrcW = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "SRC_W");
  a.planeSrcH = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "SRC_H");
  a.planeCrtcX = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "CRTC_X");
  a.planeCrtcY = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "CRTC_Y");
  a.planeCrtcW = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "CRTC_W");
  a.planeCrtcH = PropertyId(plane, DRM_MODE_OBJECT_PLANE, "CRTC_H");
  const uint32_t all[] = {a.connectorCrtc, a.crtcModeId, a.crtcActive, a.planeFb,   a.planeCrtc,
                          a.planeSrcX,     a.planeSrcY,  a.planeSrcW,  a.planeSrcH, a.planeCrtcX,
                          a.planeCrtcY,    a.planeCrtcW, a.planeCrtcH};
  for (const uint32_t id : all) {
    if (id == 0) {
      return false;
    }
  }
  return true;
}

// Shows framebuffer fb, width x height pixels, over the whole mode; with
// modeset, sets the mode as well.
int CommitPlane(uint32_t fb, uint32_t width, uint32_t height, uint32_t flags, bool modeset) {
  const AtomicProperties& a = kms.atomic;
  drmModeAtomicReq* pRequest = drmModeAtomicAlloc();
  if (modeset) {
    drmModeAtomicAddProperty(pRequest, kms.connectorId, a.connectorCrtc, kms.crtcId);
    drmModeAtomicAddProperty(pRequest, kms.crtcId, a.crtcModeId, kms.modeBlob);
    drmModeAtomicAddProperty(pRequest, kms.crtcId, a.crtcActive, 1);
    flags |= DRM_MODE_ATOMIC_ALLOW_MODESET;
  }
  // Source coordinates are 16.16 fixed point; whole pixels suit every scaler.
  const uint32_t plane = kms.planeId;
  drmModeAtomicAddProperty(pRequest, plane, a.planeFb, fb);
  drmModeAtomicAddProperty(pRequest, plane, a.planeCrtc, kms.crtcId);
  drmModeAtomicAddProperty(pRequest, plane, a.planeSrcX, 0);
  drmModeAtomicAddProperty(pRequest, plane, a.planeSrcY, 0);
  drmModeAtomicAddProperty(pRequest, plane, a.planeSrcW, static_cast<uint64_t>(width) << 16);
  drmModeAtomicAddProperty(pRequest, plane, a.planeSrcH, static_cast<uint64_t>(height) << 16);
  drmModeAtomicAddProperty(pRequest, plane, a.planeCrtcX, 0);
  drmModeAtomicAddProperty(pRequest, plane, a.planeCrtcY, 0);
  drmModeAtomicAddProperty(pRequest, plane, a.planeCrtcW, kms.mode.hdisplay);
  drmModeAtomicAddProperty(pRequest, plane, a.planeCrtcH, kms.mode.vdisplay);
  const int ret = drmModeAtomicCommit(kms.fd, pRequest, flags, nullptr);
  drmModeAtomicFree(pRequest);
  return ret;
}

// A test-only commit of a buffer the size of the F cycle's first step,
// stretched over the mode: drivers that cannot scale refuse it.
bool TestPlaneScaling() {
  const uint32_t width = kms.mode.hdisplay * 2 / 3;
  const uint32_t height = kms.mode.vdisplay * 2 / 3;
  uint32_t handle = 0;
  uint32_t pitch = 0;
  uint64_t size = 0;
  if (width == 0 || height == 0 || drmModeCreateDumbBuffer(kms.fd, width, height, 32, 0, &handle, &pitch, &size) != 0) {
    return false;
  }
  const uint32_t handles[4] = {handle, 0, 0, 0};
  const uint32_t pitches[4] = {pitch, 0, 0, 0};
  const uint32_t offsets[4] = {0, 0, 0, 0};
  uint32_t fb = 0;
  bool scales = false;
  if (drmModeAddFB2(kms.fd, width, height, SCANOUT_FORMAT, handles, pitches, offsets, &fb, 0) == 0) {
    scales = CommitPlane(fb, width, height, DRM_MODE_ATOMIC_TEST_ONLY, true) == 0;
    drmModeRmFB(kms.fd, fb);
  }
  drmModeDestroyDumbBuffer(kms.fd, handle);
  return scales;
}

bool FindPlaneScaler() {
  if (drmSetClientCap(kms.fd, DRM_CLIENT_CAP_UNIVERSAL_PLANES, 1) != 0 ||
      drmSetClientCap(kms.fd, DRM_CLIENT_CAP_ATOMIC, 1) != 0) {
    return false;
  }
  kms.planeId = FindPrimaryPlane();
  if (kms.planeId == 0 || !FindAtomicProperties() ||
      drmModeCreatePropertyBlob(kms.fd, &kms.mode, sizeof(kms.mode), &kms.modeBlob) != 0) {
    return false;
  }
  return TestPlaneScaling();
}

const char* StretchName() {
  return kms.planeScales ? "display scaler" : "GL stretch";
}

// ---------------------------------------------------------------------------
// Scan-out buffers and flips

uint32_t AddFramebuffer(gbm_bo* pBo) {
  const uint32_t handles[4] = {gbm_bo_get_handle(pBo).u32, 0, 0, 0};
  const uint32_t pitches[4] = {gbm_bo_get_stride(pBo), 0, 0, 0};
  const uint32_t offsets[4] = {0, 0, 0, 0};
  const uint64_t modifier = gbm_bo_get_modifier(pBo);
  uint32_t framebuffer = 0;
  int ret;
  // Mesa's software path hands out buffers without a modifier; naming one
  // then makes the mode set fail.
  if (modifier != DRM_FORMAT_MOD_INVALID) {
    const uint64_t modifiers[4] = {modifier, 0, 0, 0};
    ret = drmModeAddFB2WithModifiers(kms.fd, gbm_bo_get_width(pBo), gbm_bo_get_height(pBo), SCANOUT_FORMAT, handles,
                                     pitches, offsets, modifiers, &framebuffer, DRM_MODE_FB_MODIFIERS);
  } else {
    ret = drmModeAddFB2(kms.fd, gbm_bo_get_width(pBo), gbm_bo_get_height(pBo), SCANOUT_FORMAT, handles, pitches,
                        offsets, &framebuffer, 0);
  }
  FATAL_CHECK(ret == 0);
  return framebuffer;
}

// The surface hands out the same few buffers again and again; each gets its
// DRM framebuffer once.
uint32_t FramebufferOf(gbm_bo* pBo) {
  ScanoutBuffer* pFree = nullptr;
  for (ScanoutBuffer& buffer : kms.buffers) {
    if (buffer.pBo == pBo) {
      return buffer.framebuffer;
    }
    if (buffer.pBo == nullptr && pFree == nullptr) {
      pFree = &buffer;
    }
  }
  FATAL_CHECK(pFree != nullptr);
  *pFree = {.pBo = pBo, .framebuffer = AddFramebuffer(pBo)};
  return pFree->framebuffer;
}

void ReleaseBuffer(gbm_bo** ppBo) {
  if (*ppBo != nullptr) {
    gbm_surface_release_buffer(kms.pSurface, *ppBo);
    *ppBo = nullptr;
  }
}

// A finished frame that a newer one replaced before it could be flipped.
void DropReadyFrame() {
  if (kms.pReady != nullptr) {
    ReleaseBuffer(&kms.pReady);
    PresentFeedbackDiscarded(kms.readyFrame);
  }
}

// A flip event's time on the monotonic clock; kernels without monotonic
// event times give the wall clock's.
int64_t FlipNanosecs(unsigned int seconds, unsigned int microsecs) {
  const int64_t time = static_cast<int64_t>(seconds) * 1000000000 + static_cast<int64_t>(microsecs) * 1000;
  return OnMonotonicClock(time, kms.monotonicEvents ? CLOCK_MONOTONIC : CLOCK_REALTIME);
}

void RemoveRetiredFramebuffer() {
  if (kms.retiredFramebuffer != 0) {
    drmModeRmFB(kms.fd, kms.retiredFramebuffer);
    kms.retiredFramebuffer = 0;
  }
}

// Asynchronous flips may be advertised and still refused, so a flip always
// waits for the display's next refresh, and frames finished meanwhile wait.
int Flip(uint32_t fb) {
  if (kms.planeScales) {
    return CommitPlane(fb, kms.surfaceWidth, kms.surfaceHeight, DRM_MODE_ATOMIC_NONBLOCK | DRM_MODE_PAGE_FLIP_EVENT,
                       false);
  }
  return drmModePageFlip(kms.fd, kms.crtcId, fb, DRM_MODE_PAGE_FLIP_EVENT, nullptr);
}

void FlipReadyFrame() {
  if (Flip(FramebufferOf(kms.pReady)) == 0) {
    kms.pFlipping = kms.pReady;
    kms.flippingFrame = kms.readyFrame;
    kms.pReady = nullptr;
  }
}

// The event's sequence is the CRTC's count of vertical refreshes: a driver
// that keeps none (a virtual GPU's) gives 0, and then the time is the flip's
// completion, not a refresh's.
void OnFlipDone(int, unsigned int sequence, unsigned int seconds, unsigned int microsecs, void*) {
  ReleaseBuffer(&kms.pShown);
  kms.pShown = kms.pFlipping;
  kms.pFlipping = nullptr;
  const bool atRefresh = sequence != 0;
  PresentFeedbackShown(kms.flippingFrame, FlipNanosecs(seconds, microsecs),
                       {.vsync = atRefresh, .hardwareClock = atRefresh, .zeroCopy = true});
  if (kms.pReady != nullptr) {
    FlipReadyFrame();
  }
}

// Handles the flips the display has finished, waiting up to timeout for one.
void HandleFlipEvents(int timeoutMillisecs) {
  pollfd events = {.fd = kms.fd, .events = POLLIN, .revents = 0};
  if (poll(&events, 1, timeoutMillisecs) <= 0) {
    return;
  }
  drmEventContext context;
  memset(&context, 0, sizeof(context));
  context.version = 2;
  context.page_flip_handler = OnFlipDone;
  drmHandleEvent(kms.fd, &context);
}

void WaitForFlip() {
  for (int waited = 0; kms.pFlipping != nullptr && waited < FLIP_TIMEOUT_MILLISECS; waited += 100) {
    HandleFlipEvents(100);
  }
  FATAL_CHECK(kms.pFlipping == nullptr);
}

// Waiting for the refresh: the frame just offered is on the screen when
// presenting returns.
void WaitUntilShown() {
  for (int waited = 0; (kms.pFlipping != nullptr || kms.pReady != nullptr) && waited < FLIP_TIMEOUT_MILLISECS;
       waited += 100) {
    HandleFlipEvents(100);
  }
  FATAL_CHECK(kms.pFlipping == nullptr && kms.pReady == nullptr);
}

void SetModeWithFrame(gbm_bo* pBo, uint64_t frame) {
  const uint32_t fb = FramebufferOf(pBo);
  const int ret = kms.planeScales ? CommitPlane(fb, kms.surfaceWidth, kms.surfaceHeight, 0, true)
                                  : drmModeSetCrtc(kms.fd, kms.crtcId, fb, 0, 0, &kms.connectorId, 1, &kms.mode);
  FATAL_CHECK(ret == 0);
  kms.pShown = pBo;
  kms.modeSet = true;
  PresentFeedbackShown(frame, Nanosecs(MonotonicNow()), {.vsync = false, .hardwareClock = false, .zeroCopy = true});
  RemoveRetiredFramebuffer();
}

// The newest finished frame waits for the display; an older one waiting is
// dropped, since showing it would only be late.
void OfferFrame(gbm_bo* pBo, uint64_t frame) {
  if (!kms.modeSet) {
    SetModeWithFrame(pBo, frame);
    return;
  }
  DropReadyFrame();
  kms.pReady = pBo;
  kms.readyFrame = frame;
  if (kms.pFlipping == nullptr) {
    FlipReadyFrame();
  }
}

// The next frame needs a buffer that is neither shown nor flipping; only when
// the surface has none left does presenting wait for the display.
void KeepABufferFree() {
  while (gbm_surface_has_free_buffers(kms.pSurface) == 0) {
    if (kms.pReady != nullptr) {
      DropReadyFrame();
    } else {
      WaitForFlip();
    }
  }
}

// Only a device without vertical blanking refuses the question as
// unsupported; a CRTC that is off (nothing shown yet) refuses it otherwise.
bool CountsRefreshes() {
  uint64_t sequence = 0;
  uint64_t nanosecs = 0;
  return drmCrtcGetSequence(kms.fd, kms.crtcId, &sequence, &nanosecs) == 0 || errno != EOPNOTSUPP;
}

void SaveCrtc() {
  drmModeCrtc* pSaved = drmModeGetCrtc(kms.fd, kms.crtcId);
  if (pSaved != nullptr) {
    kms.savedCrtc = *pSaved;
    kms.crtcSaved = true;
    drmModeFreeCrtc(pSaved);
  }
}

// Ioctls alone, so that a hurried stop may call it from a signal handler.
// The flag goes only once the screen is back: a stop that comes in between
// gives it back once more rather than not at all.
void RestoreSavedCrtc() {
  if (!kms.crtcSaved) {
    return;
  }
  drmModeCrtc& saved = kms.savedCrtc;
  if (saved.mode_valid != 0) {
    drmModeSetCrtc(kms.fd, saved.crtc_id, saved.buffer_id, saved.x, saved.y, &kms.connectorId, 1, &saved.mode);
  } else {
    drmModeSetCrtc(kms.fd, saved.crtc_id, 0, 0, 0, nullptr, 0, nullptr);
  }
  kms.crtcSaved = false;
}

// ---------------------------------------------------------------------------
// The backend's entry

bool KmsOpen(const HostSettings& settings, char* pReasonText, size_t reasonSize) {
  const Reason reason = {.pText = pReasonText, .size = reasonSize};
  const bool opened =
      settings.pDevice != nullptr ? OpenCard(settings.pDevice, settings, reason) : OpenFirstCard(settings, reason);
  if (!opened) {
    return false;
  }
  kms.pGbm = gbm_create_device(kms.fd);
  if (kms.pGbm == nullptr) {
    Say(reason, "GBM cannot use the device");
    drmDropMaster(kms.fd);
    close(kms.fd);
    kms.fd = -1;
    return false;
  }
  kms.planeScales = FindPlaneScaler();
  kms.waitForRefresh = settings.waitForRefresh;
  uint64_t monotonic = 0;
  kms.monotonicEvents = drmGetCap(kms.fd, DRM_CAP_TIMESTAMP_MONOTONIC, &monotonic) == 0 && monotonic != 0;
  kms.refreshPaces = CountsRefreshes();
  SaveCrtc();
  GiveBackAtHurriedStop(RestoreSavedCrtc);
  return true;
}

// Also runs from a fatal check, with the GL still holding the surface: the
// screen and the device are given back, the GBM objects are left to the
// process's end.
void KmsClose() {
  if (kms.fd < 0) {
    return;
  }
  RestoreSavedCrtc();
  RemoveRetiredFramebuffer();
  if (kms.modeBlob != 0) {
    drmModeDestroyPropertyBlob(kms.fd, kms.modeBlob);
    kms.modeBlob = 0;
  }
  if (kms.pSurface == nullptr) {
    gbm_device_destroy(kms.pGbm);
    kms.pGbm = nullptr;
  }
  drmDropMaster(kms.fd);
  close(kms.fd);
  kms.fd = -1;
}

void KmsDescribe(char* pText, size_t textSize) {
  char mode[32];
  ModeName(kms.mode, mode, sizeof(mode));
  snprintf(pText, textSize, "kms, %s, %s, %s, %s", kms.cardName, kms.connectorName, mode, StretchName());
}

int KmsGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  *pWidth = kms.mode.hdisplay;
  *pHeight = kms.mode.vdisplay;
  return 0;
}

EGLDisplay KmsGetEGLDisplay() {
  return eglGetPlatformDisplay(EGL_PLATFORM_GBM_KHR, kms.pGbm, nullptr);
}

// No alpha: the scan-out format has none, and the config must match it.
SurfaceConfig KmsGetSurfaceConfig() {
  return {.surfaceType = EGL_WINDOW_BIT,
          .alphaSize = 0,
          .nativeVisual = static_cast<EGLint>(SCANOUT_FORMAT),
          .sampledSurfaces = true};
}

bool KmsHasScaler() {
  return kms.planeScales;
}

EGLSurface KmsCreateSurface(EGLDisplay display, EGLConfig config, uint32_t width, uint32_t height) {
  kms.surfaceWidth = width;
  kms.surfaceHeight = height;
  kms.pSurface =
      gbm_surface_create(kms.pGbm, width, height, SCANOUT_FORMAT, GBM_BO_USE_SCANOUT | GBM_BO_USE_RENDERING);
  FATAL_CHECK(kms.pSurface != nullptr);
  kms.eglSurface = eglCreatePlatformWindowSurface(display, config, kms.pSurface, nullptr);
  return kms.eglSurface;
}

void KmsPresent(EGLDisplay display, EGLSurface surface, uint64_t frame) {
  eglSwapBuffers(display, surface);
  gbm_bo* pFrame = gbm_surface_lock_front_buffer(kms.pSurface);
  FATAL_CHECK(pFrame != nullptr);
  HandleFlipEvents(0);
  OfferFrame(pFrame, frame);
  if (kms.waitForRefresh) {
    WaitUntilShown();
  }
  KeepABufferFree();
}

// The picture on screen stays until the next surface's first frame replaces
// it: the mode stays set across a rebuild.
void KmsRemoveSurface(EGLDisplay display) {
  WaitForFlip();
  DropReadyFrame();
  for (ScanoutBuffer& buffer : kms.buffers) {
    if (buffer.pBo != nullptr && buffer.pBo == kms.pShown) {
      RemoveRetiredFramebuffer();
      kms.retiredFramebuffer = buffer.framebuffer;
    } else if (buffer.pBo != nullptr) {
      drmModeRmFB(kms.fd, buffer.framebuffer);
    }
    buffer = {};
  }
  ReleaseBuffer(&kms.pShown);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(display, kms.eglSurface);
  kms.eglSurface = EGL_NO_SURFACE;
  gbm_surface_destroy(kms.pSurface);
  kms.pSurface = nullptr;
  kms.modeSet = false;
}

// What the screen shows: the buffer being scanned out, read through GBM, and
// stretched over the mode as the scaler shows it where the plane scales.
bool KmsSnapshot(uint8_t* pImage, uint32_t width, uint32_t height, const char** ppWhyNot) {
  if (kms.pShown == nullptr || width != kms.mode.hdisplay || height != kms.mode.vdisplay) {
    *ppWhyNot = "the screen shows no frame of the mode's size";
    return false;
  }
  const uint32_t bufferWidth = gbm_bo_get_width(kms.pShown);
  const uint32_t bufferHeight = gbm_bo_get_height(kms.pShown);
  uint32_t stride = 0;
  void* pMapping = nullptr;
  const uint8_t* pPixels = static_cast<const uint8_t*>(
      gbm_bo_map(kms.pShown, 0, 0, bufferWidth, bufferHeight, GBM_BO_TRANSFER_READ, &stride, &pMapping));
  if (pPixels == nullptr) {
    *ppWhyNot = "GBM cannot map the buffer on the screen for reading";
    return false;
  }
  // XRGB8888 is little-endian (blue, green, red, unused) and rows go from the
  // top; the stretch takes RGBA rows from the bottom.
  std::vector<uint8_t> picture(static_cast<size_t>(bufferWidth) * bufferHeight * 4);
  for (uint32_t y = 0; y < bufferHeight; ++y) {
    const uint8_t* pRow = pPixels + static_cast<size_t>(y) * stride;
    uint8_t* pOut = picture.data() + static_cast<size_t>(bufferHeight - 1 - y) * bufferWidth * 4;
    for (uint32_t x = 0; x < bufferWidth; ++x) {
      pOut[x * 4 + 0] = pRow[x * 4 + 2];
      pOut[x * 4 + 1] = pRow[x * 4 + 1];
      pOut[x * 4 + 2] = pRow[x * 4 + 0];
      pOut[x * 4 + 3] = 255;
    }
  }
  gbm_bo_unmap(kms.pShown, pMapping);
  StretchToDisplay(picture.data(), bufferWidth, bufferHeight, pImage, width, height);
  return true;
}

// The mode's exact refresh: its pixel clock (kHz) over the pixels of a
// whole frame, blanking included.
double RefreshHz() {
  const double pixelsPerFrame = static_cast<double>(kms.mode.htotal) * kms.mode.vtotal;
  return pixelsPerFrame > 0 ? kms.mode.clock * 1000.0 / pixelsPerFrame : kms.mode.vrefresh;
}

const char* PresentWords() {
  if (kms.waitForRefresh) {
    return kms.refreshPaces ? "waits for each flip: every frame shown, one a refresh"
                            : "waits for each flip, which this display completes without waiting for a refresh: "
                              "every frame shown, none paced";
  }
  return kms.refreshPaces ? "never waits; newest frame shown, older dropped"
                          : "never waits; newest frame shown, older dropped; this display flips without waiting "
                            "for a refresh";
}

HostPresentMode KmsGetPresentMode() {
  return {.pWords = PresentWords(),
          .refreshHz = RefreshHz(),
          .refreshPaces = kms.refreshPaces,
          .pFeedback = "page-flip events"};
}

void KmsAwaitFrameFates(int timeoutMilliseconds) {
  HandleFlipEvents(timeoutMilliseconds);
}

}  // namespace

const DisplayBackend kmsBackend = {
    .pName = "kms",
    .takesDevice = true,
    .Open = KmsOpen,
    .Close = KmsClose,
    .Describe = KmsDescribe,
    .GetDisplaySize = KmsGetDisplaySize,
    .GetEGLDisplay = KmsGetEGLDisplay,
    .GetSurfaceConfig = KmsGetSurfaceConfig,
    .HasScaler = KmsHasScaler,
    .pScalerName = "display scaler",
    .CreateSurface = KmsCreateSurface,
    .RemoveSurface = KmsRemoveSurface,
    .Present = KmsPresent,
    .Snapshot = KmsSnapshot,
    .GetPresentMode = KmsGetPresentMode,
    .AwaitFrameFates = KmsAwaitFrameFates,
    .PollEvents = nullptr,
    .mirrorsStatus = false,
};
