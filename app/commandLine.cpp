#include "app/commandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t MAX_DISPLAY_SIZE = 16384;

void PrintUsage(FILE* pStream) {
  fputs("Usage: gridmark [--display=WxH] [--objects=N] [--frames=N] [--print-overlay] [--data-dir=DIR] [--help]\n"
        "Draws a grid of spinning, lit, textured models and shows frames and\n"
        "triangles per second.\n"
        "\n"
        "  --display=WxH    size of the virtual display in pixels (default 1920x1080)\n"
        "  --objects=N      start with N objects instead of 81\n"
        "  --frames=N       draw N frames, print their mean frame rate, the start-up\n"
        "                   time and the time keys took (F and P rebuild), and stop\n"
        "  --print-overlay  print every frame's overlay lines on standard output\n"
        "  --data-dir=DIR   read the data files from DIR (default: the working\n"
        "                   directory when it holds them, else the installed ones)\n"
        "  --help           show this text\n"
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

bool ParseDisplaySize(const char* pText, Options* pOptions) {
  const char* pEnd = nullptr;
  return ParseCount(pText, 1, MAX_DISPLAY_SIZE, &pOptions->displayWidth, &pEnd) && *pEnd == 'x' &&
         ParseCount(pEnd + 1, 1, MAX_DISPLAY_SIZE, &pOptions->displayHeight, &pEnd) && *pEnd == '\0';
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
    return ParseDisplaySize(pValue, pOptions);
  }
  if (const char* pValue = OptionValue(pArgument, "--frames")) {
    return ParseWholeCount(pValue, 1, &pOptions->benchmarkFrames);
  }
  if (const char* pValue = OptionValue(pArgument, "--data-dir")) {
    pOptions->pDataFolder = pValue;
    return *pValue != '\0';
  }
  if (const char* pValue = OptionValue(pArgument, "--objects")) {
    pOptions->objectCountGiven = true;
    return ParseWholeCount(pValue, 0, &pOptions->objectCount);
  }
  return false;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, Options* pOptions) {
  *pOptions = {0, 0, 0, false, false, 0, nullptr, {"auto", nullptr, nullptr, 0, 0, 0}};
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (strcmp(argv[i], "--print-overlay") == 0) {
      pOptions->printOverlay = true;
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
