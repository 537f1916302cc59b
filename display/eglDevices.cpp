#include "display/eglDevices.h"

#include "display/driverKeeping.h"
#include "formats/extensions.h"

#include <GLES2/gl2.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// More than any machine has GPUs.
constexpr EGLint MAX_DEVICES = 32;

// The device extensions' entry points, looked up once.
struct EglDeviceCalls {
  bool lookedUp = false;
  PFNEGLQUERYDEVICESEXTPROC QueryDevices = nullptr;
  PFNEGLQUERYDEVICESTRINGEXTPROC QueryDeviceString = nullptr;
};

EglDeviceCalls calls;

struct DeviceList {
  EGLDeviceEXT devices[MAX_DEVICES];
  EGLint count;
};

// A device's DRM nodes; null where it has none.
struct DeviceNodes {
  const char* pRender;
  const char* pPrimary;
  bool software;  // Mesa's software renderer
};

bool LookUpDeviceCalls() {
  if (!calls.lookedUp) {
    calls.lookedUp = true;
    const char* pClientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (ExtensionListed(pClientExtensions, "EGL_EXT_device_enumeration") &&
        ExtensionListed(pClientExtensions, "EGL_EXT_device_query") &&
        ExtensionListed(pClientExtensions, "EGL_EXT_platform_device")) {
      calls.QueryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
      calls.QueryDeviceString =
          reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    }
  }
  return calls.QueryDevices != nullptr && calls.QueryDeviceString != nullptr;
}

bool ListDevices(DeviceList* pList, char* pReason, size_t reasonSize) {
  pList->count = 0;
  if (!LookUpDeviceCalls()) {
    snprintf(pReason, reasonSize,
             "this EGL cannot list its devices (it lacks EGL_EXT_device_enumeration, EGL_EXT_device_query or "
             "EGL_EXT_platform_device)");
    return false;
  }
  if (!calls.QueryDevices(MAX_DEVICES, pList->devices, &pList->count)) {
    snprintf(pReason, reasonSize, "EGL cannot list its devices (EGL error 0x%04x)", eglGetError());
    return false;
  }
  return true;
}

// A string is asked for only where the device's extensions offer it: asking
// for another leaves an EGL error behind for the next call to find.
DeviceNodes NodesOf(EGLDeviceEXT device) {
  const char* pExtensions = calls.QueryDeviceString(device, EGL_EXTENSIONS);
  DeviceNodes nodes = {
      .pRender = nullptr, .pPrimary = nullptr, .software = ExtensionListed(pExtensions, "EGL_MESA_device_software")};
  if (ExtensionListed(pExtensions, "EGL_EXT_device_drm")) {
    nodes.pPrimary = calls.QueryDeviceString(device, EGL_DRM_DEVICE_FILE_EXT);
  }
  if (ExtensionListed(pExtensions, "EGL_EXT_device_drm_render_node")) {
    nodes.pRender = calls.QueryDeviceString(device, EGL_DRM_RENDER_NODE_FILE_EXT);
  }
  return nodes;
}

// Whether the file at pNode is the character device with that number.
bool IsNode(const char* pNode, dev_t number) {
  struct stat status;
  return pNode != nullptr && stat(pNode, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == number;
}

// Mesa names its driver (EGL_MESA_query_driver); another EGL its vendor.
void DriverName(EGLDisplay display, char* pName, size_t nameSize) {
  const char* pDriver = nullptr;
  if (ExtensionListed(eglQueryString(display, EGL_EXTENSIONS), "EGL_MESA_query_driver")) {
    const auto GetDisplayDriverName =
        reinterpret_cast<PFNEGLGETDISPLAYDRIVERNAMEPROC>(eglGetProcAddress("eglGetDisplayDriverName"));
    pDriver = GetDisplayDriverName != nullptr ? GetDisplayDriverName(display) : nullptr;
  }
  if (pDriver == nullptr) {
    pDriver = eglQueryString(display, EGL_VENDOR);
  }
  snprintf(pName, nameSize, "%s", pDriver != nullptr ? pDriver : "unknown");
}

// The GL renderer a context of the config names: a driver may forward the
// rendering to another (virgl: "virgl (LLVMPIPE ...)", the host's GL).
void RendererName(EGLDisplay display, EGLConfig config, char* pName, size_t nameSize) {
  snprintf(pName, nameSize, "renderer unknown");
  const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context)) {
    const GLubyte* pRenderer = glGetString(GL_RENDERER);
    if (pRenderer != nullptr) {
      snprintf(pName, nameSize, "%s", reinterpret_cast<const char*>(pRenderer));
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (context != EGL_NO_CONTEXT) {
    eglDestroyContext(display, context);
  }
  if (surface != EGL_NO_SURFACE) {
    eglDestroySurface(display, surface);
  }
}

// Whether the device's driver loads and renders what the virtual display
// asks of it: OpenGL ES 2 into 8-bit RGB pbuffers, and with pRenderer, the
// GL renderer that does it. Its display is terminated again; the run
// initializes it anew.
bool ProbeDevice(EGLDeviceEXT device, char* pDriver, size_t driverSize, char* pRenderer, size_t rendererSize,
                 char* pWhyNot, size_t whyNotSize) {
  const EGLDisplay display = RenderDeviceDisplay(device);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    snprintf(pWhyNot, whyNotSize, "EGL cannot initialize its driver (EGL error 0x%04x)", eglGetError());
    return false;
  }
  KeepDriverMapped();
  DriverName(display, pDriver, driverSize);
  const EGLint attributes[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,    EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                               EGL_RED_SIZE,        8,                  EGL_GREEN_SIZE,      8,
                               EGL_BLUE_SIZE,       8,                  EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  const bool renders = eglChooseConfig(display, attributes, &config, 1, &count) && count > 0;
  if (!renders) {
    snprintf(pWhyNot, whyNotSize, "its driver %s offers no OpenGL ES 2 config for pbuffers", pDriver);
  } else if (pRenderer != nullptr) {
    RendererName(display, config, pRenderer, rendererSize);
  }
  eglTerminate(display);
  return renders;
}

// "/dev/dri/renderD128, /dev/dri/card0", or what stands for the nodes of a
// device without any.
void NameNodes(const DeviceNodes& nodes, char* pText, size_t textSize) {
  if (nodes.pRender != nullptr && nodes.pPrimary != nullptr) {
    snprintf(pText, textSize, "%s, %s", nodes.pRender, nodes.pPrimary);
  } else if (nodes.pRender != nullptr || nodes.pPrimary != nullptr) {
    snprintf(pText, textSize, "%s", nodes.pRender != nullptr ? nodes.pRender : nodes.pPrimary);
  } else {
    snprintf(pText, textSize, "%s, no DRM node", nodes.software ? "software device" : "a device");
  }
}

// The device node at pPath, only looked at: opening an arbitrary device
// file can start what it drives (a watchdog, say).
bool StatDeviceNode(const char* pPath, dev_t* pNumber, char* pReason, size_t reasonSize) {
  struct stat status;
  if (stat(pPath, &status) != 0) {
    snprintf(pReason, reasonSize, "cannot open %s: %s", pPath, strerror(errno));
    return false;
  }
  if (!S_ISCHR(status.st_mode)) {
    snprintf(pReason, reasonSize, "%s is not a device node", pPath);
    return false;
  }
  *pNumber = status.st_rdev;
  return true;
}

// A DRM node the user may not use (outside the render group, say) says so
// here rather than as a driver's failure.
bool CanOpen(const char* pPath, char* pReason, size_t reasonSize) {
  const int fd = open(pPath, O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    snprintf(pReason, reasonSize, "cannot open %s: %s", pPath, strerror(errno));
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

bool PrintEglDevices(FILE* pStream) {
  DeviceList list;
  char reason[256];
  if (!ListDevices(&list, reason, sizeof(reason))) {
    fprintf(stderr, "gridmark: %s\n", reason);
    return false;
  }
  fprintf(pStream, "EGL devices (--device=PATH with a DRM node renders the virtual display there):\n");
  for (EGLint i = 0; i < list.count; ++i) {
    char nodes[256];
    NameNodes(NodesOf(list.devices[i]), nodes, sizeof(nodes));
    char driver[64];
    char renderer[256];
    char whyNot[256];
    if (ProbeDevice(list.devices[i], driver, sizeof(driver), renderer, sizeof(renderer), whyNot, sizeof(whyNot))) {
      fprintf(pStream, "  %s: driver %s, GL renderer %s\n", nodes, driver, renderer);
    } else {
      fprintf(pStream, "  %s: cannot render: %s\n", nodes, whyNot);
    }
  }
  if (list.count == 0) {
    fprintf(pStream, "  none\n");
  }
  return true;
}

bool FindRenderDevice(const char* pPath, RenderDevice* pDevice, char* pReason, size_t reasonSize) {
  dev_t number = 0;
  DeviceList list;
  if (!StatDeviceNode(pPath, &number, pReason, reasonSize) || !ListDevices(&list, pReason, reasonSize)) {
    return false;
  }
  for (EGLint i = 0; i < list.count; ++i) {
    const DeviceNodes nodes = NodesOf(list.devices[i]);
    if (!IsNode(nodes.pRender, number) && !IsNode(nodes.pPrimary, number)) {
      continue;
    }
    char whyNot[256];
    if (!CanOpen(pPath, pReason, reasonSize)) {
      return false;
    }
    if (!ProbeDevice(list.devices[i], pDevice->driverName, sizeof(pDevice->driverName), nullptr, 0, whyNot,
                     sizeof(whyNot))) {
      snprintf(pReason, reasonSize, "%s cannot render: %s", pPath, whyNot);
      return false;
    }
    pDevice->device = list.devices[i];
    return true;
  }
  snprintf(pReason, reasonSize, "%s is no GPU that EGL can render on (gridmark --list-devices lists those)", pPath);
  return false;
}

EGLDisplay RenderDeviceDisplay(EGLDeviceEXT device) {
  return eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
}
