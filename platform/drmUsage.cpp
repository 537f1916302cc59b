/*
 * Adds up how long the GPU engines worked for this process and turns two such readings into a
 * percentage. ReadDrmBusy walks the descriptors, passes the fdinfo text of those that link to a
 * DRM device to ParseDrmFdinfo, and merges the engines of each client not met before into the
 * totals. Nothing is kept between calls: the caller holds the earlier reading and gives both, with
 * the seconds between them, to BusiestEnginePercent.
 */
#include "platform/drmUsage.h"

#include "formats/file.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>

namespace {

// An fdinfo file is a few hundred bytes; more is no file of the kind.
constexpr size_t MAX_FDINFO_BYTES = 64 * 1024;

// The character devices of DRM: cards, render nodes and their control nodes.
constexpr const char* DRM_DEVICE_FOLDER = "/dev/dri/";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t\r");
  // Blank text must be caught here, as substr throws when it starts at npos.
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// A whole decimal number that fills the text, with an optional unit after a
// space ("123 ns").
bool ParseWhole(const std::string& text, const char* pUnit, uint64_t* pValue) {
  // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge number, so the
  // first character has to be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  char* pEnd = nullptr;
  // strtoull sets errno on overflow but does not clear it on success.
  errno = 0;
  const unsigned long long value = strtoull(text.c_str(), &pEnd, 10);
  if (errno != 0) {
    return false;
  }
  const std::string rest = Trimmed(pEnd);
  if (!(rest.empty() || (pUnit != nullptr && rest == pUnit))) {
    return false;
  }
  *pValue = value;
  return true;
}

// What the lines of one fdinfo file said, before it is known to be a client's.
struct FdinfoLines {
  DrmClientUsage usage = {.driver = "", .clientId = 0, .engines = {}};
  bool hasDriver = false;
  bool hasClient = false;
  // Times and capacities stay apart until the whole text is read, so their lines may come in
  // either order.
  std::map<std::string, uint64_t> busyNanosecs;
  std::map<std::string, uint32_t> capacity;
};

void ReadLine(const std::string& key, const std::string& value, FdinfoLines* pLines) {
  static const std::string ENGINE = "drm-engine-";
  // Has to be tested before ENGINE, which is a prefix of it: "drm-engine-capacity-render" would
  // otherwise pass for an engine named "capacity-render".
  static const std::string CAPACITY = "drm-engine-capacity-";
  uint64_t number = 0;
  if (key == "drm-driver") {
    pLines->usage.driver = value;
    pLines->hasDriver = !value.empty();
  } else if (key == "drm-client-id") {
    pLines->hasClient = ParseWhole(value, nullptr, &pLines->usage.clientId);
  } else if (key.rfind(CAPACITY, 0) == 0 && key.size() > CAPACITY.size()) {
    // Zero is refused because BusiestEnginePercent divides by the capacity; an engine whose line
    // is refused counts as 1.
    if (ParseWhole(value, nullptr, &number) && number > 0 && number <= UINT32_MAX) {
      pLines->capacity[key.substr(CAPACITY.size())] = static_cast<uint32_t>(number);
    }
  } else if (key.rfind(ENGINE, 0) == 0 && key.size() > ENGINE.size()) {
    if (ParseWhole(value, "ns", &number)) {
      pLines->busyNanosecs[key.substr(ENGINE.size())] = number;
    }
  }
}

void AddEngines(const DrmClientUsage& usage, std::vector<DrmEngineBusy>* pTotals) {
  for (const DrmEngineBusy& engine : usage.engines) {
    DrmEngineBusy* pTotal = nullptr;
    for (DrmEngineBusy& total : *pTotals) {
      if (total.driver == usage.driver && total.engine == engine.engine) {
        pTotal = &total;
      }
    }
    if (pTotal == nullptr) {
      // A new total starts at zero because the addition below serves new and existing totals
      // alike; its capacity stays that of the first client.
      pTotals->push_back(
          {.driver = usage.driver, .engine = engine.engine, .busyNanosecs = 0, .capacity = engine.capacity});
      pTotal = &pTotals->back();
    }
    pTotal->busyNanosecs += engine.busyNanosecs;
  }
}

bool LeadsToDrmDevice(const std::string& link) {
  char target[256];
  // readlink writes no terminator, hence the spare byte; a longer target is cut, which does not
  // matter to a comparison of its beginning.
  const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
  if (length <= 0) {
    return false;
  }
  target[length] = '\0';
  return strncmp(target, DRM_DEVICE_FOLDER, strlen(DRM_DEVICE_FOLDER)) == 0;
}

}  // namespace

bool ParseDrmFdinfo(const std::string& text, DrmClientUsage* pUsage) {
  FdinfoLines lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(start, end - start);
    // Only the first colon separates, so a value may hold colons itself.
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      ReadLine(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)), &lines);
    }
    start = end + 1;
  }
  if (!lines.hasDriver || !lines.hasClient) {
    return false;
  }
  for (const auto& [engine, nanosecs] : lines.busyNanosecs) {
    const auto pCapacity = lines.capacity.find(engine);
    lines.usage.engines.push_back({.driver = lines.usage.driver,
                                   .engine = engine,
                                   .busyNanosecs = nanosecs,
                                   .capacity = pCapacity == lines.capacity.end() ? 1 : pCapacity->second});
  }
  *pUsage = lines.usage;
  return true;
}

std::vector<DrmEngineBusy> ReadDrmBusy(const char* pProcSelf) {
  std::vector<DrmEngineBusy> totals;
  const std::string folder = pProcSelf;
  DIR* pDir = opendir((folder + "/fd").c_str());
  if (pDir == nullptr) {
    return totals;
  }
  std::set<std::pair<std::string, uint64_t>> clientsSeen;
  while (const dirent* pEntry = readdir(pDir)) {
    const std::string name = pEntry->d_name;
    if (name == "." || name == ".." || !LeadsToDrmDevice(folder + "/fd/" + name)) {
      continue;
    }
    DrmClientUsage usage;
    // Descriptors sharing a driver and client id report the same counters, so only the first is
    // added.
    if (ParseDrmFdinfo(ReadKernelText(folder + "/fdinfo/" + name, MAX_FDINFO_BYTES), &usage) &&
        clientsSeen.insert({usage.driver, usage.clientId}).second) {
      AddEngines(usage, &totals);
    }
  }
  closedir(pDir);
  return totals;
}

double BusiestEnginePercent(const std::vector<DrmEngineBusy>& before, const std::vector<DrmEngineBusy>& after,
                            double seconds) {
  double busiest = NAN;
  for (const DrmEngineBusy& late : after) {
    for (const DrmEngineBusy& early : before) {
      // A total can fall when a client closes, and the unsigned subtraction would then wrap.
      if (early.driver == late.driver && early.engine == late.engine && seconds > 0 &&
          late.busyNanosecs >= early.busyNanosecs) {
        // With capacity 2, 500,000,000 ns in 1 second gives 25 per cent.
        const double percent = 100.0 * static_cast<double>(late.busyNanosecs - early.busyNanosecs) /
                               (seconds * 1e9 * late.capacity);
        // std::max would keep a NaN first argument, so the first percentage replaces it.
        busiest = std::isnan(busiest) ? percent : std::max(busiest, percent);
      }
    }
  }
  return busiest;
}
