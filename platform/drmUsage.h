#pragma once

// How busy the GPU's engines were for this process, as the kernel's DRM
// drivers tell each client in /proc/PID/fdinfo/FD: "drm-engine-NAME: N ns",
// the time the client's work ran on that engine since it opened the device,
// and "drm-engine-capacity-NAME: K" where K engines of that kind run side by
// side. A process may hold several descriptors of one client (dup, fork) and
// clients of several devices (a display card and a render node): each client
// counts once, by its drm-client-id.

#include <cstdint>
#include <string>
#include <vector>

struct DrmEngineBusy {
  std::string driver;  // drm-driver
  std::string engine;  // the NAME of drm-engine-NAME
  uint64_t busyNanosecs;
  uint32_t capacity;  // 1 where the file gives none
};

struct DrmClientUsage {
  std::string driver;
  uint64_t clientId;
  std::vector<DrmEngineBusy> engines;
};

// Reads the text of one fdinfo file. False for a descriptor of no DRM client
// (no drm-driver and drm-client-id lines).
bool ParseDrmFdinfo(const std::string& text, DrmClientUsage* pUsage);

// Every DRM client the process holds, found through the descriptors of
// pProcSelf ("/proc/self", or a tree of the same shape) that lead to a DRM
// device, with their engines' busy times summed per driver and engine. Empty
// where no client reports an engine.
std::vector<DrmEngineBusy> ReadDrmBusy(const char* pProcSelf);

// How busy the busiest engine was between two readings seconds apart, in per
// cent of its capacity; not a number when no engine is in both.
double BusiestEnginePercent(const std::vector<DrmEngineBusy>& before, const std::vector<DrmEngineBusy>& after,
                            double seconds);
