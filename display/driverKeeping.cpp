#include "display/driverKeeping.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

struct DriverKeeping {
  bool kept = false;
};

DriverKeeping keeping;

}  // namespace

void KeepDriverMapped() {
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
}
