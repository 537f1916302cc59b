#include "display/driverKeeping.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define GRIDMARK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRIDMARK_LEAK_CHECKED 1
#endif
#endif

#ifdef GRIDMARK_LEAK_CHECKED
namespace {

struct DriverKeeping {
  bool kept;
};

DriverKeeping keeping = {false};

}  // namespace
#endif

void KeepDriverMappedWhenLeakChecked() {
#ifdef GRIDMARK_LEAK_CHECKED
  if (keeping.kept) {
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
  keeping.kept = true;
#endif
}
