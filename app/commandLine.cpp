#include "app/commandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t MAX_DISPLAY_SIZE = 16384;
constexpr uint32_t DEFAULT_WINDOW_WIDTH = 1280;
constexpr uint32_t DEFAULT_WINDOW_HEIGHT = 720;

void PrintUsage(FILE* pStream) {
  fputs("Usage: gridmark [OPTION]...\n"
        "Draws a grid of spinning, lit, textured models and shows frames and\n"
        "triangles per second. Run it in the folder that holds its data files.\n"
        "\n"
        "  --backend=NAME    display: auto (the default: the first of wayland, x11,\n"
        "                    kms, virtual that can run here), wayland, x11, kms or\n"
        "                    virtual\n"
        "  --windowed[=WxH]  wayland, x11: a window of that size (default 1280x720)\n"
        "                    instead of the whole screen\n"
        "  --device=PATH     KMS: the DRM card (default: the first with a screen)\n"
        "  --connector=NAME  KMS: the connector, as the kernel names it (HDMI-A-1)\n"
        "  --mode=WxH[@HZ]   KMS: the mode (default: the screen's preferred mode)\n"
        "  --display=WxH     size of the virtual display in pixels (default 1920x1080)\n"
        "  --objects=N       start with N objects instead of 81\n"
        "  --frames=N        draw N frames, print their mean frame rate, the start-up\n"
        "                    time and the time keys took (F and P rebuild), and stop\n"
        "  --print-overlay   print every frame's overlay lines on standard output\n"
        "  --help            show this text\n"
        "\n"
        "Keys: +/- object count, X model, H shader, F framebuffer size,\n"
        "P multisampling, I texture filter, M mipmaps, C culling, D depth test,\n"
        "W wireframe, Z camera distance, Y camera yaw, L camera look, S stats,\n"
        "R screenshot (screenshot.ppm), ESC or Ctrl-D quit.\n",
        pStream);
}

bool ParseCount(const char* pText, uint32_t minimum, uint32_t maximum, uint32_t* pValue, const char** ppEnd) {
  char* pEnd = nullptr;
  if (*pText < '0' || *pText > '9') {
    return false;
  }
  errno = 0;
  const unsigned long value = strtoul(pText, &pEnd, 10);
  if (errno != 0 || value < minimum || value > maximum) {
    return false;
  }
  *pValue = static_cast<uint32_t>(value);
  *ppEnd = pEnd;
  return true;
}

// "WxH", each side 1 to MAX_DISPLAY_SIZE.
bool ParseSize(const char* pText, uint32_t* pWidth, uint32_t* pHeight) {
  const char* pEnd = nullptr;
  return ParseCount(pText, 1, MAX_DISPLAY_SIZE, pWidth, &pEnd) && *pEnd == 'x' &&
         ParseCount(pEnd + 1, 1, MAX_DISPLAY_SIZE, pHeight, &pEnd) && *pEnd == '\0';
}

// WxH, or WxH@HZ for a mode.
bool ParseMode(const char* pText, HostSettings* pHost) {
  const char* pEnd = nullptr;
  if (!ParseCount(pText, 1, MAX_DISPLAY_SIZE, &pHost->modeWidth, &pEnd) || *pEnd != 'x' ||
      !ParseCount(pEnd + 1, 1, MAX_DISPLAY_SIZE, &pHost->modeHeight, &pEnd)) {
    return false;
  }
  return *pEnd == '\0' || (*pEnd == '@' && ParseCount(pEnd + 1, 1, 1000, &pHost->modeRefresh, &pEnd) && *pEnd == '\0');
}

bool ParseName(const char* pText, const char** ppName) {
  *ppName = pText;
  return *pText != '\0';
}

bool ParseWholeCount(const char* pText, uint32_t minimum, uint32_t* pValue) {
  const char* pEnd = nullptr;
  return ParseCount(pText, minimum, UINT32_MAX, pValue, &pEnd) && *pEnd == '\0';
}

// The value of "--name=value" when pArgument is that option, else null.
const char* OptionValue(const char* pArgument, const char* pName) {
  const size_t nameLength = strlen(pName);
  return strncmp(pArgument, pName, nameLength) == 0 && pArgument[nameLength] == '=' ? pArgument + nameLength + 1
                                                                                   : nullptr;
}

bool ParseOption(const char* pArgument, Options* pOptions) {
  if (const char* pValue = OptionValue(pArgument, "--display")) {
    return ParseSize(pValue, &pOptions->displayWidth, &pOptions->displayHeight);
  }
  if (const char* pValue = OptionValue(pArgument, "--windowed")) {
    return ParseSize(pValue, &pOptions->host.windowWidth, &pOptions->host.windowHeight);
  }
  if (const char* pValue = OptionValue(pArgument, "--backend")) {
    return ParseName(pValue, &pOptions->host.pBackend);
  }
  if (const char* pValue = OptionValue(pArgument, "--device")) {
    return ParseName(pValue, &pOptions->host.pDevice);
  }
  if (const char* pValue = OptionValue(pArgument, "--connector")) {
    return ParseName(pValue, &pOptions->host.pConnector);
  }
  if (const char* pValue = OptionValue(pArgument, "--mode")) {
    return ParseMode(pValue, &pOptions->host);
  }
  if (const char* pValue = OptionValue(pArgument, "--frames")) {
    return ParseWholeCount(pValue, 1, &pOptions->benchmarkFrames);
  }
  if (const char* pValue = OptionValue(pArgument, "--objects")) {
    pOptions->objectCountGiven = true;
    return ParseWholeCount(pValue, 0, &pOptions->objectCount);
  }
  return false;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, Options* pOptions) {
  *pOptions = {0, 0, 0, false, false, 0, {"auto", nullptr, nullptr, 0, 0, 0, 0, 0}};
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (strcmp(argv[i], "--print-overlay") == 0) {
      pOptions->printOverlay = true;
      continue;
    }
    if (strcmp(argv[i], "--windowed") == 0) {
      pOptions->host.windowWidth = DEFAULT_WINDOW_WIDTH;
      pOptions->host.windowHeight = DEFAULT_WINDOW_HEIGHT;
      continue;
    }
    if (!ParseOption(argv[i], pOptions)) {
      fprintf(stderr, "gridmark: unknown or invalid option '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
  }
  return -1;
}
