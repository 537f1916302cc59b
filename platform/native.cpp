#include "platform/native.h"

#include "display/host.h"
#include "formats/file.h"
#include "platform/check.h"

#include <EGL/egl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

EGLDisplay eglDisplay = EGL_NO_DISPLAY;
EGLSurface eglSurface = EGL_NO_SURFACE;
termios origTermAattr;
termios newTermAttr;
bool termInitialized = false;
volatile sig_atomic_t caughtSignal = false;

constexpr tcflag_t CANONICAL_AND_ECHO = ICANON | ECHO;

// Enough for every config a driver offers for one attribute list.
constexpr EGLint MAX_CONFIGS = 64;

const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

const char* const SCREENSHOT_FILE = "screenshot.ppm";

// Replaces the previous screenshot only once the new one is whole: a write
// that fails half-way (a full disk) leaves the previous one as it was.
void WriteScreenshot(const uint8_t* pImage, uint32_t width, uint32_t height) {
  char header[32];
  const int headerLength = snprintf(header, sizeof(header), "P6\n%u %u\n255\n", width, height);
  const size_t imageBytes = static_cast<size_t>(width) * 3 * height;
  std::string problem;
  if (WriteWholeFile(SCREENSHOT_FILE, {{header, static_cast<size_t>(headerLength)}, {pImage, imageBytes}}, true,
                     &problem) != WRITTEN) {
    printf("Couldn't write %s: %s\n", SCREENSHOT_FILE, problem.c_str());
  }
}

}  // namespace

void FatalCheckFailed(const char* pExpression, const char* pFile, unsigned int line, const char* pFunction) {
  ResetKeyboard();
  HostEndStatus();
  HostRelease();
  fflush(stdout);
  fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name, pFile, line, pFunction,
          pExpression);
  abort();
}

// Before anything else runs, so that a signal at any moment of start-up sets
// the flag instead of killing the process half-way. A reader that goes away
// (gridmark --print-overlay | head -1) raises SIGPIPE at the next write to
// standard output: it is a stop like the others, and the write then fails
// with EPIPE, so the stop itself can still say "Cleaning up" into the void.
void CatchStopSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = HandleSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
}

void InitPlatform(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling) {
  HostInit();
  InitDisplay(pFbWidth, pFbHeight, multisampling);
  InitKeyboard();
}

void InitKeyboard() {
  tcgetattr(fileno(stdin), &origTermAattr);
  newTermAttr = origTermAattr;
  newTermAttr.c_lflag &= ~CANONICAL_AND_ECHO;
  newTermAttr.c_cc[VTIME] = 0;
  newTermAttr.c_cc[VMIN] = 0;
  tcsetattr(fileno(stdin), TCSANOW, &newTermAttr);
  termInitialized = true;
}

void ResetKeyboard() {
  if (!termInitialized) {
    return;
  }
  origTermAattr.c_lflag |= CANONICAL_AND_ECHO;
  tcsetattr(fileno(stdin), TCSANOW, &origTermAattr);
}

// Keys typed into the display's window come first, then standard input's,
// one a call either way. The terminal settings do nothing for a pipe or a
// file, so the wait is ruled out by polling; a plain read() keeps no
// end-of-file state between calls.
int32_t GetKey() {
  const int32_t windowKey = HostGetKey();
  if (windowKey != -1) {
    return windowKey;
  }
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  unsigned char byte;
  if (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0 && read(STDIN_FILENO, &byte, 1) == 1) {
    return byte;
  }
  return -1;
}

void HandleSignal(int) {
  caughtSignal = true;
}

// Closing the display's window stops the program like a signal.
bool ShouldTerminate() {
  return caughtSignal || HostCloseRequested();
}

// Terminating the display takes its context and surface, and every GL
// object made in that context, with it. The steps stand in both functions
// that release the display, so a failed check names the one it failed in.
void DeinitPlatform() {
  ResetKeyboard();
  HostRemoveLayer(eglDisplay);
  eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglTerminate(eglDisplay);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglReleaseThread();
  HostRelease();
}

bool InitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling) {
  uint32_t display_width = 0;
  uint32_t display_height = 0;
  const int32_t s = HostGetDisplaySize(&display_width, &display_height);
  FATAL_CHECK(s >= 0);
  if (*pFbWidth == 0 || *pFbHeight == 0) {
    *pFbWidth = display_width;
    *pFbHeight = display_height;
  }

  eglDisplay = HostGetEGLDisplay();
  eglInitialize(eglDisplay, nullptr, nullptr);
  FATAL_CHECK(eglGetError() == 0x3000);

  EGLConfig configs[MAX_CONFIGS];
  EGLint numConfigs = 0;
  const EGLBoolean success =
      eglChooseConfig(eglDisplay, HostConfigAttributes(multisampling), configs, MAX_CONFIGS, &numConfigs);
  FATAL_CHECK(success && numConfigs > 0);
  const EGLConfig eglConfig = HostChooseConfig(eglDisplay, configs, numConfigs);

  const EGLContext eglContext = eglCreateContext(eglDisplay, eglConfig, EGL_NO_CONTEXT, contextAttributes);
  FATAL_CHECK(eglGetError() == 0x3000 && eglContext != ((EGLContext)0));

  HostAddLayer(*pFbWidth, *pFbHeight, multisampling);
  eglSurface = HostCreateSurface(eglDisplay, eglConfig);
  FATAL_CHECK(eglGetError() == 0x3000 && eglSurface != ((EGLSurface)0));

  eglMakeCurrent(eglDisplay, eglSurface, eglSurface, eglContext);
  FATAL_CHECK(eglGetError() == 0x3000);
  HostSurfaceCurrent();
  eglSwapInterval(eglDisplay, 0);
  return true;
}

void ReInitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling) {
  HostRemoveLayer(eglDisplay);
  eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglTerminate(eglDisplay);
  FATAL_CHECK(eglGetError() == 0x3000);
  eglReleaseThread();
  InitDisplay(pFbWidth, pFbHeight, multisampling);
}

void SwapBuffers() {
  HostPresent(eglDisplay, eglSurface);
}

bool DisplaySizeChanged() {
  return HostDisplaySizeChanged();
}

void SaveScreenshot() {
  const int screen = 0;
  HostInit();
  printf("Open display[%i]...\n", screen);
  uint32_t width = 0;
  uint32_t height = 0;
  const int ret = HostGetDisplaySize(&width, &height);
  FATAL_CHECK(ret == 0);
  printf("Display is %u x %u\n", width, height);
  uint8_t* image = static_cast<uint8_t*>(calloc(static_cast<size_t>(width) * 3 * height, 1));
  FATAL_CHECK(image);
  HostSnapshot(image, width, height);
  WriteScreenshot(image, width, height);
  free(image);
}

void MirrorStatusLine(const char* pText) {
  HostShowStatus(pText);
}

void EndStatusLine() {
  HostEndStatus();
}
