// The display host: the backend table, the choice among its entries, and the
// calls that go to the chosen one.

#include "display/host.h"

#include "display/backend.h"
#include "display/statusLine.h"
#include "platform/check.h"

#include <dlfcn.h>
#include <link.h>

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

struct HostState {
  const DisplayBackend* pBackend;
  bool opened;
  bool driverKept;
};

HostState host = {&virtualBackend, false, false};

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
  if (!pBackend->Open(settings, pReason, reasonSize)) {
    return false;
  }
  host.pBackend = pBackend;
  host.opened = true;
  UndoAtFatalCheck(ReleaseAtFatalCheck);
  AnnounceBackend();
  return true;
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

void HostSetDisplaySize(uint32_t width, uint32_t height) {
  VirtualSetDisplaySize(width, height);
}

int HostGetDisplaySize(uint32_t* pWidth, uint32_t* pHeight) {
  return host.pBackend->GetDisplaySize(pWidth, pHeight);
}

EGLDisplay HostGetEGLDisplay() {
  return host.pBackend->GetEGLDisplay();
}

const EGLint* HostConfigAttributes(bool multisampling) {
  return host.pBackend->ConfigAttributes(multisampling);
}

EGLConfig HostChooseConfig(EGLDisplay display, const EGLConfig* pConfigs, EGLint numConfigs) {
  return host.pBackend->ChooseConfig(display, pConfigs, numConfigs);
}

void HostAddLayer(uint32_t fbWidth, uint32_t fbHeight, bool multisampling) {
  host.pBackend->AddLayer(fbWidth, fbHeight, multisampling);
}

EGLSurface HostCreateSurface(EGLDisplay display, EGLConfig config) {
  return host.pBackend->CreateSurface(display, config);
}

void HostSurfaceCurrent() {
  KeepDriverMappedWhenLeakChecked();
  host.pBackend->SurfaceCurrent();
}

void HostPresent(EGLDisplay display, EGLSurface surface) {
  host.pBackend->Present(display, surface);
}

void HostRemoveLayer(EGLDisplay display) {
  host.pBackend->RemoveLayer(display);
}

int HostSnapshot(uint8_t* pImage, uint32_t width, uint32_t height) {
  return host.pBackend->Snapshot(pImage, width, height);
}

bool HostGetPresentFigures(HostPresentFigures* pFigures) {
  if (host.pBackend->GetPresentFigures == nullptr) {
    return false;
  }
  *pFigures = host.pBackend->GetPresentFigures();
  return true;
}

void HostPollEvents() {
  if (host.pBackend->PollEvents != nullptr) {
    host.pBackend->PollEvents();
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
