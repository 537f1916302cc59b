#include "tests/rebuildProbes.h"

#include "display/surface.h"
#include "tests/glProbes.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

long ResidentKilobytes() {
  FILE* pStatus = fopen("/proc/self/status", "r");
  char line[256];
  long kilobytes = -1;
  while (fgets(line, sizeof(line), pStatus) != nullptr) {
    if (sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) {
      break;
    }
  }
  fclose(pStatus);
  return kilobytes;
}

}  // namespace

void DrawSomething() {
  glClearColor(0.5f, 0.25f, 0.75f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SwapBuffers();
}

void ExpectRebuildsHoldNoMoreThanOne(int rebuilds) {
  constexpr int WARM_UP_REBUILDS = 20;
  for (int warmUp = 0; warmUp < WARM_UP_REBUILDS; ++warmUp) {
    ReInitDisplay(0, 0, warmUp % 2 == 0);
    DrawSomething();
  }
  const int fdsAfterFirst = OpenFileDescriptors();
  const long kilobytesAfterFirst = ResidentKilobytes();
  for (int rebuild = WARM_UP_REBUILDS; rebuild < rebuilds; ++rebuild) {
    ReInitDisplay(0, 0, rebuild % 2 == 0);
    // Presenting exercises the host's fence and resolve; every few rebuilds
    // is enough to see whether they are released. The others release their
    // surface before its first frame, as a rebuild straight after another
    // does.
    if (rebuild % 8 < 2) {
      DrawSomething();
    }
  }
  // As after the warm-up: a frame presented on the newest surface.
  DrawSomething();
  EXPECT_EQ(OpenFileDescriptors(), fdsAfterFirst);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's quarantine holds freed memory back on purpose; its leak
  // checker watches this build instead.
  (void)kilobytesAfterFirst;
#else
  // One leaked surface per rebuild would add more than 200 kB each time.
  EXPECT_LT(ResidentKilobytes(), kilobytesAfterFirst + 8 * 1024);
#endif
}
