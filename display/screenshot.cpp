#include "display/screenshot.h"

#include "display/host.h"
#include "formats/file.h"
#include "platform/check.h"
#include "platform/progress.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const SCREENSHOT_FILE = "screenshot.ppm";

struct ScreenshotState {
  bool due = false;            // asked for during the frame being drawn
  bool frameFinished = false;  // that frame is finished and not yet presented
};

ScreenshotState screenshot;

// Replaces the previous screenshot only once the new one is whole: a write
// that fails half-way (a full disk) leaves the previous one as it was.
void WriteScreenshot(const uint8_t* pImage, uint32_t width, uint32_t height) {
  char header[32];
  const int headerLength = snprintf(header, sizeof(header), "P6\n%u %u\n255\n", width, height);
  const size_t imageBytes = static_cast<size_t>(width) * 3 * height;
  std::string problem;
  const std::vector<BytePiece> pieces = {{.pBytes = header, .size = static_cast<size_t>(headerLength)},
                                         {.pBytes = pImage, .size = imageBytes}};
  if (WriteWholeFile(SCREENSHOT_FILE, pieces, true, &problem) != WRITTEN) {
    printf("Couldn't write %s: %s\n", SCREENSHOT_FILE, problem.c_str());
  }
}

}  // namespace

void SaveScreenshot() {
  if (HostReadsFrameBeforeSwap() && !screenshot.frameFinished) {
    screenshot.due = true;
    return;
  }
  const int screen = 0;
  HostInit();
  PrintProgress("Open display[%i]...", screen);
  uint32_t width = 0;
  uint32_t height = 0;
  const int ret = HostGetDisplaySize(&width, &height);
  FATAL_CHECK(ret == 0);
  PrintProgress("Display is %u x %u", width, height);
  uint8_t* image = static_cast<uint8_t*>(calloc(static_cast<size_t>(width) * 3 * height, 1));
  FATAL_CHECK(image);
  const char* pWhyNot = "";
  if (HostSnapshot(image, width, height, &pWhyNot)) {
    WriteScreenshot(image, width, height);
  } else {
    printf("Couldn't take a screenshot: %s\n", pWhyNot);
  }
  free(image);
}

void SaveDueScreenshot() {
  if (screenshot.due) {
    screenshot.due = false;
    screenshot.frameFinished = true;
    SaveScreenshot();
    screenshot.frameFinished = false;
  }
}
