#include "app/run/commandLine.h"

#include "app/loop/keys.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t MAX_DISPLAY_SIZE = 16384;
constexpr double MAX_DURATION_SECONDS = 3600;
constexpr uint32_t MAX_REPEATS = 100;
constexpr uint32_t MAX_STRESS_LOOPS = 1000;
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
    item += std::string(" ") + pKey->pUsage + (pKey + 1 == keys.end() ? "." : ",");
    const bool wrap = lineLength + 1 + item.size() > USAGE_WIDTH;
    usage += wrap ? "\n" : " ";
    lineLength = (wrap ? 0 : lineLength + 1) + item.size();
    usage += item;
  }
  return usage + "\n";
}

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
        "  --device=PATH     KMS: the DRM card (default: the first with a screen);\n"
        "                    virtual: the GPU to render on, by a DRM node such as\n"
        "                    /dev/dri/renderD128 (default: the one Mesa picks)\n"
        "  --list-devices    list the GPUs EGL can render on with their DRM nodes and\n"
        "                    drivers, and stop\n"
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
        "  --no-conditions   read no temperature, clock, power, alarm or load average\n"
        "                    while running (by default once a second)\n"
        "  --help            show this text\n"
        "\n"
        "Scripted benchmark runs:\n"
        "  --benchmark[=FILE]  run the loads of a list (without FILE the standard\n"
        "                    list, benchmark.loads), print a table of their frame\n"
        "                    rates and frame times, and write the results files\n"
        "  --duration=S      measure each load for S seconds a repeat (default 5)\n"
        "  --frames=N        with --benchmark: measure N frames a repeat instead\n"
        "  --repeat=N        measure in N rounds, each load once a round (default 3)\n"
        "  --results=PATH    the results' JSON file, ending in .json (default\n"
        "                    gridmark-results-DATE-TIME.json); the CSV and the HTML\n"
        "                    report go beside it. An existing file is never replaced.\n"
        "  --validate[=FILE]  check that each load of a list (without FILE the\n"
        "                    standard list) is drawn right: its frames against\n"
        "                    reference pictures; exit status 1 when any is not\n"
        "  --stress[=LOOPS]  a stability run: the list's first load measured LOOPS\n"
        "                    times (default 20) without a rebuild between them;\n"
        "                    PASS when the slowest loop runs at 97 % of the fastest\n"
        "  --stress-load=NAME  the load of --stress instead of the list's first\n"
        "  --compare A.json B.json ...  compare runs: per load the frame rate over\n"
        "                    the first run's with its 95% interval from the runs'\n"
        "                    rounds, marked ~ when not significant; writes a\n"
        "                    comparison page\n"
        "\n"
        "What bounds a load:\n"
        "  --analyse         with --benchmark: for every load of the list; alone: for\n"
        "                    the start settings, --objects=N and --keys=K; measures\n"
        "                    variations (framebuffer, model, objects, shading,\n"
        "                    multisampling) for --duration (default 1 s) or 30\n"
        "                    frames each, whichever comes first, fits\n"
        "                    frame time = fixed + per draw + per triangle + per pixel\n"
        "                    and says what bounds it; writes the results files\n"
        "  --keys=K          with --analyse alone: the keys pressed at the start\n"
        "\n"
        "A/B runs:\n"
        "  --ab --a 'NAME=VALUE ...' --b 'NAME=VALUE ...'  run the list (the\n"
        "                    standard one, or --benchmark=FILE) in rounds that\n"
        "                    alternate two child gridmarks, A B B A A B ..., whose\n"
        "                    environments differ by these assignments (words, no\n"
        "                    shell; '' for none); print per load B/A with its 95%\n"
        "                    interval, write both sides into one results file\n"
        "                    (--results=PATH.json) and a comparison page beside it.\n"
        "                    --duration, --frames, --repeat (rounds per side) and\n"
        "                    the display options apply to both\n"
        "\n",
        pStream);
  fputs(KeyUsage().c_str(), pStream);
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

bool ParseWholeCount(const char* pText, uint32_t minimum, uint32_t* pValue, uint32_t maximum = UINT32_MAX) {
  const char* pEnd = nullptr;
  return ParseCount(pText, minimum, maximum, pValue, &pEnd) && *pEnd == '\0';
}

bool ParseSeconds(const char* pText, double* pSeconds) {
  char* pEnd = nullptr;
  if ((*pText < '0' || *pText > '9') && *pText != '.') {
    return false;
  }
  const double seconds = strtod(pText, &pEnd);
  *pSeconds = seconds;
  return *pEnd == '\0' && std::isfinite(seconds) && seconds > 0 && seconds <= MAX_DURATION_SECONDS;
}

// The CSV and the report take the JSON's name with their own ending.
bool ParseResultsPath(const char* pText, const char** ppPath) {
  const size_t length = strlen(pText);
  *ppPath = pText;
  return length > 5 && strcmp(pText + length - 5, ".json") == 0 && pText[length - 6] != '/';
}

// The value of "--name=value" when pArgument is that option, else null.
const char* OptionValue(const char* pArgument, const char* pName) {
  const size_t nameLength = strlen(pName);
  return strncmp(pArgument, pName, nameLength) == 0 && pArgument[nameLength] == '=' ? pArgument + nameLength + 1
                                                                                   : nullptr;
}

bool ParseBenchmarkOption(const char* pArgument, BenchmarkOptions* pBenchmark) {
  if (strcmp(pArgument, "--benchmark") == 0) {
    pBenchmark->run = true;
    return true;
  }
  if (const char* pValue = OptionValue(pArgument, "--benchmark")) {
    pBenchmark->run = true;
    return ParseName(pValue, &pBenchmark->pLoadList);
  }
  if (strcmp(pArgument, "--validate") == 0) {
    pBenchmark->validate = true;
    return true;
  }
  if (const char* pValue = OptionValue(pArgument, "--validate")) {
    pBenchmark->validate = true;
    return ParseName(pValue, &pBenchmark->pLoadList);
  }
  if (strcmp(pArgument, "--analyse") == 0) {
    pBenchmark->analyse = true;
    return true;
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
  if (strcmp(pArgument, "--stress") == 0) {
    pBenchmark->stress = true;
    return true;
  }
  if (const char* pValue = OptionValue(pArgument, "--stress")) {
    pBenchmark->stress = true;
    return ParseWholeCount(pValue, 1, &pBenchmark->stressLoops, MAX_STRESS_LOOPS);
  }
  if (const char* pValue = OptionValue(pArgument, "--stress-load")) {
    return ParseName(pValue, &pBenchmark->pStressLoad);
  }
  if (const char* pValue = OptionValue(pArgument, "--a")) {
    pBenchmark->pAbEnvironments[SIDE_A] = pValue;
    return true;
  }
  if (const char* pValue = OptionValue(pArgument, "--b")) {
    pBenchmark->pAbEnvironments[SIDE_B] = pValue;
    return true;
  }
  return false;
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
  if (const char* pValue = OptionValue(pArgument, "--data-dir")) {
    pOptions->pDataFolder = pValue;
    return *pValue != '\0';
  }
  if (const char* pValue = OptionValue(pArgument, "--keys")) {
    return ParseName(pValue, &pOptions->pKeys);
  }
  if (const char* pValue = OptionValue(pArgument, "--objects")) {
    pOptions->objectCountGiven = true;
    return ParseWholeCount(pValue, 0, &pOptions->objectCount);
  }
  return ParseBenchmarkOption(pArgument, &pOptions->benchmark);
}

// What --validate does not go with: the message, or null.
const char* ValidateConflictOf(const Options& options) {
  if (!options.benchmark.validate) {
    return nullptr;
  }
  if (options.benchmark.run || options.benchmark.analyse || options.benchmark.ab) {
    return "--validate is a run of its own, not with --benchmark, --analyse or --ab (--benchmark checks each "
           "load's picture too)";
  }
  if (options.objectCountGiven || options.printOverlay || options.benchmarkFrames != 0) {
    return "--objects, --print-overlay and --frames do not apply to --validate: a load list gives each load";
  }
  return nullptr;
}

// The assignments of --a and --b, checked.
const char* AbConflictOf(const BenchmarkOptions& benchmark) {
  const bool anySide = benchmark.pAbEnvironments[SIDE_A] != nullptr || benchmark.pAbEnvironments[SIDE_B] != nullptr;
  if (!benchmark.ab) {
    return anySide ? "--a and --b belong to --ab" : nullptr;
  }
  if (benchmark.pAbEnvironments[SIDE_A] == nullptr || benchmark.pAbEnvironments[SIDE_B] == nullptr) {
    return "--ab needs --a 'NAME=VALUE ...' and --b 'NAME=VALUE ...', the two sides' environments ('' for none)";
  }
  static std::string problem;
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    std::vector<std::string> assignments;
    if (!ParseAssignments(benchmark.pAbEnvironments[side], &assignments, &problem)) {
      problem = std::string(side == SIDE_A ? "--a: " : "--b: ") + problem;
      return problem.c_str();
    }
  }
  return nullptr;
}

// Options that make no sense together: the message, or null.
const char* ConflictOf(const Options& options) {
  const BenchmarkOptions& benchmark = options.benchmark;
  if (benchmark.ppCompareFiles != nullptr) {
    return benchmark.run || benchmark.analyse || benchmark.ab || benchmark.validate
               ? "--compare reads the results of earlier runs; it does not run with --benchmark, --analyse, --ab "
                 "or --validate"
               : nullptr;
  }
  if (const char* pConflict = ValidateConflictOf(options)) {
    return pConflict;
  }
  if (const char* pConflict = AbConflictOf(benchmark)) {
    return pConflict;
  }
  if (options.pKeys != nullptr && (benchmark.run || !benchmark.analyse)) {
    return "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K";
  }
  if (benchmark.analyse && options.printOverlay) {
    return "--print-overlay does not apply to --analyse: printing every frame would be measured too";
  }
  if (!benchmark.run && (benchmark.stress || benchmark.pStressLoad != nullptr)) {
    return "--stress and --stress-load belong to --benchmark";
  }
  if (benchmark.stress && benchmark.analyse) {
    return "--stress and --analyse do not go together: a stability run measures one load as it stands";
  }
  if (benchmark.ab && (benchmark.analyse || benchmark.stress)) {
    return "--ab does not go with --analyse or --stress: it compares two sides over every load of the list";
  }
  if (!benchmark.run && !benchmark.analyse && !benchmark.ab) {
    const bool benchmarkOnly =
        benchmark.durationSeconds != 0 || benchmark.repeats != 0 || benchmark.pResults != nullptr;
    return benchmarkOnly ? "--duration, --repeat and --results belong to --benchmark, --analyse or --ab" : nullptr;
  }
  if (!benchmark.run && !benchmark.ab) {
    return options.benchmarkFrames != 0 && benchmark.durationSeconds != 0 ? "give --duration or --frames, not both"
                                                                            : nullptr;
  }
  if (benchmark.pStressLoad != nullptr && !benchmark.stress) {
    return "--stress-load names the load of a stress run: give --stress too";
  }
  if (benchmark.stress && benchmark.repeats != 0) {
    return "give --stress=LOOPS or --repeat, not both: a stress run's loops are its repeats";
  }
  if (options.objectCountGiven) {
    return "--objects does not apply to --benchmark or --ab: a load list gives each load's objects=N";
  }
  if (options.printOverlay) {
    return "--print-overlay does not apply to --benchmark or --ab: printing every frame would be measured too";
  }
  if (options.benchmarkFrames != 0 && benchmark.durationSeconds != 0) {
    return "give --duration or --frames, not both";
  }
  return nullptr;
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameCharacter(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

}  // namespace

bool ParseAssignments(const char* pText, std::vector<std::string>* pAssignments, std::string* pProblem) {
  pAssignments->clear();
  const std::string text = pText;
  const char* const pBlanks = " \t\n";
  for (size_t start = text.find_first_not_of(pBlanks); start != std::string::npos;
       start = text.find_first_not_of(pBlanks, start)) {
    const size_t end = std::min(text.find_first_of(pBlanks, start), text.size());
    const std::string word = text.substr(start, end - start);
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    bool valid = equals != std::string::npos && equals > 0 && IsNameStart(name[0]);
    for (char c : name) {
      valid = valid && IsNameCharacter(c);
    }
    if (!valid) {
      *pProblem = "'" + word + "' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)";
      return false;
    }
    for (const std::string& earlier : *pAssignments) {
      if (earlier.compare(0, equals + 1, name + "=") == 0) {
        *pProblem = name + " is given twice";
        return false;
      }
    }
    pAssignments->push_back(word);
    start = end;
  }
  return true;
}

int ParseCommandLine(int argc, char** argv, Options* pOptions) {
  *pOptions = Options{};
  pOptions->host.pBackend = "auto";
  for (int i = 1; i < argc; ++i) {
    // Every argument after --compare is a results file.
    if (strcmp(argv[i], "--compare") == 0) {
      pOptions->benchmark.ppCompareFiles = argv + i + 1;
      pOptions->benchmark.compareFileCount = argc - i - 1;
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
    if (strcmp(argv[i], "--list-devices") == 0) {
      pOptions->listDevices = true;
      continue;
    }
    if (strcmp(argv[i], "--print-overlay") == 0) {
      pOptions->printOverlay = true;
      continue;
    }
    if (strcmp(argv[i], "--vsync") == 0) {
      pOptions->host.waitForRefresh = true;
      continue;
    }
    if (strcmp(argv[i], "--no-conditions") == 0) {
      pOptions->noConditions = true;
      continue;
    }
    if (strcmp(argv[i], "--ab") == 0) {
      pOptions->benchmark.ab = true;
      continue;
    }
    // --a and --b take their value as the next argument too, as the
    // environment's words are usually quoted there.
    if (strcmp(argv[i], "--a") == 0 || strcmp(argv[i], "--b") == 0) {
      if (i + 1 == argc) {
        fprintf(stderr, "gridmark: %s needs the environment: %s 'NAME=VALUE ...'\n", argv[i], argv[i]);
        return 2;
      }
      pOptions->benchmark.pAbEnvironments[argv[i][2] == 'a' ? SIDE_A : SIDE_B] = argv[i + 1];
      i += 1;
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
  if (const char* pConflict = ConflictOf(*pOptions)) {
    fprintf(stderr, "gridmark: %s\n", pConflict);
    return 2;
  }
  return -1;
}
