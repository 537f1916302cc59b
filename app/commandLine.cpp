/*
 * Turns argv into an Options value and tells the caller whether to go on: -1 to run, 0 after the
 * help text, 2 after a message on standard error. Bare flags are matched in the argument loop;
 * options of the form --name=value go through ParseOption, which hands those it does not know to
 * ParseBenchmarkOption. The number parsers refuse trailing characters, so 5x is no count. Once the
 * arguments are read, ConflictOf judges the filled Options as a whole. Text values are kept as
 * pointers into argv, which must therefore outlive the Options.
 */
#include "app/commandLine.h"

#include "app/keys.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Largest side, in pixels, that --display, --windowed and --mode accept.
constexpr uint32_t MAX_DISPLAY_SIZE = 16384;
constexpr double MAX_DURATION_SECONDS = 3600;
constexpr uint32_t MAX_REPEATS = 100;
// The help text spells out 1280x720 too, so a change here needs the same change there.
constexpr uint32_t DEFAULT_WINDOW_WIDTH = 1280;
constexpr uint32_t DEFAULT_WINDOW_HEIGHT = 720;
// The usage text's lines are no wider than this.
constexpr size_t USAGE_WIDTH = 77;

// "Keys: +/- object count, X model, ..." from the key table, filled up to
// the width of the rest of the text.
std::string KeyUsage() {
  const TableView<KeyCommand> keys = KeyCommands();
  std::string usage = "Keys:";
  size_t lineLength = usage.size();
  for (const KeyCommand* pKey = keys.begin(); pKey != keys.end(); ++pKey) {
    std::string item = pKey->pName;
    // Keys with the same words are named together: "ESC or Ctrl-D quit".
    while (pKey + 1 != keys.end() && strcmp(pKey[1].pUsage, pKey->pUsage) == 0) {
      ++pKey;
      item += std::string(" or ") + pKey->pName;
    }
    // The inner loop left pKey on the last key of its group, so this end test also holds when the
    // table's final keys were joined, and the list closes with a full stop.
    item += std::string(" ") + pKey->pUsage + (pKey + 1 == keys.end() ? "." : ",");
    // The 1 is the blank before the item. After 70 characters an item of 6 still fits (70 + 1 + 6
    // = 77), while one of 7 makes 78 and starts a new line, whose length is then 7.
    const bool wrap = lineLength + 1 + item.size() > USAGE_WIDTH;
    usage += wrap ? "\n" : " ";
    lineLength = (wrap ? 0 : lineLength + 1) + item.size();
    usage += item;
  }
  return usage + "\n";
}

// The options are fixed text, to be edited along with the parsers below; the keys are built from
// the key table and follow it by themselves.
void PrintUsage(FILE* pStream) {
  fputs("Usage: gridmark [OPTION]...\n"
        "Draws a grid of spinning, lit, textured models and shows frames and\n"
        "triangles per second.\n"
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
        "  --vsync           diagnostic: presenting waits for the display's refresh,\n"
        "                    as a desktop that forces vsync makes it; the summary and\n"
        "                    the results then say the run was capped by the display\n"
        "  --data-dir=DIR    read the data files from DIR (default: the working\n"
        "                    directory when it holds them, else the installed ones)\n"
        "  --help            show this text\n"
        "\n"
        "Scripted benchmark runs:\n"
        "  --benchmark[=FILE]  run the loads of a list (without FILE the standard\n"
        "                    list, benchmark.loads), print a table of their frame\n"
        "                    rates and frame times, and write the results files\n"
        "  --duration=S      measure each load for S seconds a repeat (default 5)\n"
        "  --frames=N        with --benchmark: measure N frames a repeat instead\n"
        "  --repeat=N        measure each load N times (default 3)\n"
        "  --results=PATH    the results' JSON file, ending in .json (default\n"
        "                    gridmark-results-DATE-TIME.json); the CSV and the HTML\n"
        "                    report go beside it. An existing file is never replaced.\n"
        "  --compare A.json B.json ...  compare runs: per load the frame rate over\n"
        "                    the first run's, marked ~ when within the runs' spread;\n"
        "                    writes a comparison page\n"
        "\n",
        pStream);
  fputs(KeyUsage().c_str(), pStream);
}

// Reads a decimal number at the start of pText and leaves *ppEnd on the first character after it,
// so that callers can go on from there or insist on the end of the text. On failure neither output
// is written.
bool ParseCount(const char* pText, uint32_t minimum, uint32_t maximum, uint32_t* pValue, const char** ppEnd) {
  char* pEnd = nullptr;
  // strtoul would skip leading blanks and take a sign, turning -1 into a huge positive number;
  // asking for a digit first rules both out, and the empty text as well.
  if (*pText < '0' || *pText > '9') {
    return false;
  }
  // strtoul reports overflow through errno but does not clear it on success, so an older error
  // would otherwise be taken for one of this call.
  errno = 0;
  const unsigned long value = strtoul(pText, &pEnd, 10);
  // The range is checked on the unsigned long, before the cast: where that type has 64 bits,
  // 4294967296 raises no error and would be cut to 0.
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
  // For 1280x720 the first call stores 1280 and stops at the x, the second starts behind it,
  // stores 720 and must end the text. The && order matters: pEnd is set only once the first call
  // has succeeded. A bad height leaves the width already stored.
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
  // Without @HZ modeRefresh keeps the 0 it was started with; with it, the rate must be 1 to 1000
  // and end the text.
  return *pEnd == '\0' || (*pEnd == '@' && ParseCount(pEnd + 1, 1, 1000, &pHost->modeRefresh, &pEnd) && *pEnd == '\0');
}

bool ParseName(const char* pText, const char** ppName) {
  *ppName = pText;
  return *pText != '\0';
}

// ParseCount for a value that is the number and nothing else.
bool ParseWholeCount(const char* pText, uint32_t minimum, uint32_t* pValue, uint32_t maximum = UINT32_MAX) {
  const char* pEnd = nullptr;
  return ParseCount(pText, minimum, maximum, pValue, &pEnd) && *pEnd == '\0';
}

bool ParseSeconds(const char* pText, double* pSeconds) {
  char* pEnd = nullptr;
  // Keeps out what strtod would accept besides plain numbers: leading blanks, signs, and the words
  // inf and nan. A leading point is allowed, so .5 is half a second.
  if ((*pText < '0' || *pText > '9') && *pText != '.') {
    return false;
  }
  const double seconds = strtod(pText, &pEnd);
  *pSeconds = seconds;
  // A lone point converts nothing, leaves pEnd on it and fails the first test; 1e999 overflows to
  // infinity and fails the second. Zero is refused because a duration of 0 stands for one not
  // given.
  return *pEnd == '\0' && std::isfinite(seconds) && seconds > 0 && seconds <= MAX_DURATION_SECONDS;
}

// The CSV and the report take the JSON's name with their own ending.
bool ParseResultsPath(const char* pText, const char** ppPath) {
  const size_t length = strlen(pText);
  *ppPath = pText;
  // ChooseResultsStem cuts the last five characters off without looking, so the ending must be
  // there. The length test comes first to keep both indexes inside the text, and the last test
  // refuses a bare ending as file name, as in out/.json.
  return length > 5 && strcmp(pText + length - 5, ".json") == 0 && pText[length - 6] != '/';
}

// The value of "--name=value" when pArgument is that option, else null.
const char* OptionValue(const char* pArgument, const char* pName) {
  const size_t nameLength = strlen(pName);
  // The = must follow the name directly, so --display does not match --displays=1. An empty value
  // yields a pointer to the empty text, not null, and is left to the option's parser to refuse.
  return strncmp(pArgument, pName, nameLength) == 0 && pArgument[nameLength] == '=' ? pArgument + nameLength + 1
                                                                                   : nullptr;
}

bool ParseBenchmarkOption(const char* pArgument, BenchmarkOptions* pBenchmark) {
  if (strcmp(pArgument, "--benchmark") == 0) {
    pBenchmark->run = true;
    return true;
  }
  // An empty file name is refused here instead of falling back to the standard list, which is what
  // the bare --benchmark selects by leaving pLoadList null.
  if (const char* pValue = OptionValue(pArgument, "--benchmark")) {
    pBenchmark->run = true;
    return ParseName(pValue, &pBenchmark->pLoadList);
  }
  if (const char* pValue = OptionValue(pArgument, "--duration")) {
    return ParseSeconds(pValue, &pBenchmark->durationSeconds);
  }
  if (const char* pValue = OptionValue(pArgument, "--repeat")) {
    return ParseWholeCount(pValue, 1, &pBenchmark->repeats, MAX_REPEATS);
  }
  if (const char* pValue = OptionValue(pArgument, "--results")) {
    return ParseResultsPath(pValue, &pBenchmark->pResults);
  }
  return false;
}

// False stands both for an unknown option and for a known one with a bad value; the caller prints
// one message for the two.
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
    // The minimum of 1 keeps 0 free to mean that no frame count was given.
    return ParseWholeCount(pValue, 1, &pOptions->benchmarkFrames);
  }
  if (const char* pValue = OptionValue(pArgument, "--data-dir")) {
    pOptions->pDataFolder = pValue;
    return *pValue != '\0';
  }
  if (const char* pValue = OptionValue(pArgument, "--objects")) {
    // Zero objects is a valid request, so the count alone cannot tell whether the option was
    // given.
    pOptions->objectCountGiven = true;
    return ParseWholeCount(pValue, 0, &pOptions->objectCount);
  }
  return ParseBenchmarkOption(pArgument, &pOptions->benchmark);
}

// Options that make no sense together: the message, or null.
const char* ConflictOf(const Options& options) {
  const BenchmarkOptions& benchmark = options.benchmark;
  // Only options placed before --compare can clash with it: whatever follows is taken as a file
  // name and not parsed.
  if (benchmark.ppCompareFiles != nullptr) {
    return benchmark.run ? "--compare reads the results of earlier runs; it does not run with --benchmark" : nullptr;
  }
  if (!benchmark.run) {
    // The parsers refuse 0 for a duration and a repeat count, so a value other than 0 or null
    // proves the option was given.
    const bool benchmarkOnly = benchmark.durationSeconds != 0 || benchmark.repeats != 0 || benchmark.pResults != nullptr;
    return benchmarkOnly ? "--duration, --repeat and --results belong to --benchmark" : nullptr;
  }
  if (options.objectCountGiven) {
    return "--objects does not apply to --benchmark: a load list gives each load's objects=N";
  }
  if (options.printOverlay) {
    return "--print-overlay does not apply to --benchmark: printing every frame would be measured too";
  }
  if (options.benchmarkFrames != 0 && benchmark.durationSeconds != 0) {
    return "give --duration or --frames, not both";
  }
  return nullptr;
}

}  // namespace

// Arguments are handled from left to right: a repeated option overwrites the earlier value, and
// the first --help or bad option ends the parsing, leaving later arguments unread.
int ParseCommandLine(int argc, char** argv, Options* pOptions) {
  *pOptions = {0, 0, 0, false, false, 0, nullptr, {"auto", nullptr, nullptr, 0, 0, 0, 0, 0, false},
               {false, nullptr, 0, 0, nullptr, nullptr, 0}};
  for (int i = 1; i < argc; ++i) {
    // Every argument after --compare is a results file.
    if (strcmp(argv[i], "--compare") == 0) {
      pOptions->benchmark.ppCompareFiles = argv + i + 1;
      pOptions->benchmark.compareFileCount = argc - i - 1;
      // With --compare A.json, argc is 3 and i is 1, which leaves 3 - 1 - 1 = 1 file and is
      // refused.
      if (pOptions->benchmark.compareFileCount < 2) {
        fprintf(stderr, "gridmark: --compare needs two results files or more\n");
        return 2;
      }
      break;
    }
    if (strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (strcmp(argv[i], "--print-overlay") == 0) {
      pOptions->printOverlay = true;
      continue;
    }
    if (strcmp(argv[i], "--vsync") == 0) {
      pOptions->host.waitForRefresh = true;
      continue;
    }
    // Matches the bare flag only; --windowed=WxH goes on to ParseOption.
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
  if (const char* pConflict = ConflictOf(*pOptions)) {
    fprintf(stderr, "gridmark: %s\n", pConflict);
    return 2;
  }
  return -1;
}
