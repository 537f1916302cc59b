/*
 * Holds the command line's options as one constant table and the small readers that turn an
 * option's text into a value. ParseArgument finds a row by name, lets its pRead check and convert
 * the text into an OptionValue, then lets its pStore copy that into Options; the usage text and
 * the rules between options come from the same rows. Rules are checked after the whole line has
 * been read, in the order of their places, which is worked out here at compile time. The
 * static_asserts hold the table to what the parser takes for granted, so a wrong row stops the
 * build instead of a run.
 */
#include "app/run/optionTable.h"

#include "app/loop/loadList.h"
#include "display/host.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// How values are read

constexpr uint32_t MAX_DISPLAY_SIZE = 16384;
// Limits the HZ of WxH@HZ in ReadMode. The lower limit there is 1, which leaves a refresh of 0
// free to mean that no rate was given.
constexpr uint32_t MAX_REFRESH_HZ = 1000;
// The window's size when --windowed comes without one. The option's usage words spell out 1280x720
// as plain text, which no assertion ties to these two constants, so change them together.
constexpr uint32_t DEFAULT_WINDOW_WIDTH = 1280;
constexpr uint32_t DEFAULT_WINDOW_HEIGHT = 720;

// Reads the decimal number at the start of pText and leaves *ppEnd at the first character after
// it, so that callers can go on with an 'x' or '@' or insist on the end. On failure neither output
// is written.
bool ParseCount(const char* pText, uint32_t minimum, uint32_t maximum, uint32_t* pValue, const char** ppEnd) {
  char* pEnd = nullptr;
  // strtoul itself would skip leading blanks and accept a sign, turning "-1" into a huge number.
  // Asking for a digit first refuses both, and the empty text too.
  if (*pText < '0' || *pText > '9') {
    return false;
  }
  // strtoul sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like a failure here.
  errno = 0;
  const unsigned long value = strtoul(pText, &pEnd, 10);
  // The range is checked while the value is still an unsigned long. Where that has 64 bits,
  // 4294967296 is refused here instead of becoming 0 in the cast; where it has 32, errno reports
  // the overflow.
  if (errno != 0 || value < minimum || value > maximum) {
    return false;
  }
  *pValue = static_cast<uint32_t>(value);
  *ppEnd = pEnd;
  return true;
}

// The number has to fill the whole text: "81" is read, "81x" is refused because pEnd then points
// at the 'x'. The count may already be written when this returns false, so a caller must not use
// it then.
bool ReadCount(const char* pText, const OptionRow& row, OptionValue* pValue) {
  const char* pEnd = nullptr;
  return ParseCount(pText, row.minimum, row.maximum, &pValue->count, &pEnd) && *pEnd == '\0';
}

// "WxH", each side within the row's limits; ppEnd after it.
bool ParseSize(const char* pText, const OptionRow& row, OptionValue* pValue, const char** ppEnd) {
  // The order matters: *ppEnd is set by the first ParseCount and may be looked at only once that
  // has succeeded. For "1920x1080" the first number stops at the 'x', and the second starts one
  // character later. The 'x' must be lower case.
  return ParseCount(pText, row.minimum, row.maximum, &pValue->width, ppEnd) && **ppEnd == 'x' &&
         ParseCount(*ppEnd + 1, row.minimum, row.maximum, &pValue->height, ppEnd);
}

// Takes a bare size: "1280x720@60" is refused here, since pEnd stops at the '@'. ReadMode is the
// reader that goes on from there.
bool ReadSize(const char* pText, const OptionRow& row, OptionValue* pValue) {
  const char* pEnd = nullptr;
  return ParseSize(pText, row, pValue, &pEnd) && *pEnd == '\0';
}

// WxH, or WxH@HZ.
bool ReadMode(const char* pText, const OptionRow& row, OptionValue* pValue) {
  // ParseSize leaves pEnd after the height, and what stands there decides between the two
  // spellings. On a plain WxH the refresh is not touched, which --mode's pStore relies on to tell
  // the two apart.
  const char* pEnd = nullptr;
  if (!ParseSize(pText, row, pValue, &pEnd)) {
    return false;
  }
  // For "1920x1080@60" pEnd is at the '@', ParseCount reads 60 from the next character and moves
  // pEnd on to the end. "1920x1080@" fails for want of a digit, and "1920x1080@60Hz" because text
  // is left over.
  return *pEnd == '\0' ||
         (*pEnd == '@' && ParseCount(pEnd + 1, 1, MAX_REFRESH_HZ, &pValue->refresh, &pEnd) && *pEnd == '\0');
}

// A decimal above the row's minimum, up to its maximum.
bool ReadDecimal(const char* pText, const OptionRow& row, OptionValue* pValue) {
  char* pEnd = nullptr;
  // strtod also takes blanks, signs and words such as "inf" and "nan"; this check keeps them out.
  // A '.' may come first so that ".5" works, while "." alone passes here and fails below, because
  // strtod converts nothing and pEnd stays on it.
  if ((*pText < '0' || *pText > '9') && *pText != '.') {
    return false;
  }
  pValue->decimal = strtod(pText, &pEnd);
  // The minimum itself is refused and the maximum accepted, unlike in ParseCount, where both ends
  // count as inside. With a minimum of 0 a given value is therefore above 0, and 0 in the options
  // can mean not given. The finite check refuses a number too large for a double, such as 1e400.
  return *pEnd == '\0' && std::isfinite(pValue->decimal) && pValue->decimal > row.minimum &&
         pValue->decimal <= row.maximum;
}

// Keeps a pointer into the argument instead of a copy, so the text lives as long as argv does. An
// empty value is refused: "--device=" is an invalid option, not a way back to the default.
bool ReadName(const char* pText, const OptionRow&, OptionValue* pValue) {
  pValue->pText = pText;
  return *pText != '\0';
}

// Unlike ReadName this accepts the empty text, because --a '' and --b '' are how a side is given
// no assignments of its own.
bool ReadText(const char* pText, const OptionRow&, OptionValue* pValue) {
  pValue->pText = pText;
  return true;
}

// A file's path with that ending after a name of at least one character.
bool ReadPathEnding(const char* pText, const char* pEnding, OptionValue* pValue) {
  const size_t length = strlen(pText);
  const size_t endingLength = strlen(pEnding);
  pValue->pText = pText;
  // The length test comes first because the pointer arithmetic after it needs a text longer than
  // the ending. For ".json", "a.json" passes with 6 characters against 5; ".json" alone fails on
  // length, and "out/.json" fails because the character before the ending is a slash.
  return length > endingLength && strcmp(pText + length - endingLength, pEnding) == 0 &&
         pText[length - endingLength - 1] != '/';
}

// The CSV and the report take the JSON's name with their own ending.
bool ReadResultsPath(const char* pText, const OptionRow&, OptionValue* pValue) {
  return ReadPathEnding(pText, ".json", pValue);
}

// The items apart by ", ", the last two by the last separator: "a, b, c or d".
std::string Listed(const std::vector<std::string>& items, const char* pLastSeparator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // The first item gets no separator even when it is also the last, so a single item comes out
    // bare and an empty list gives an empty text. With four items, the second and third follow ",
    // " and the fourth follows pLastSeparator.
    text += (i == 0 ? "" : i + 1 == items.size() ? pLastSeparator : ", ") + items[i];
  }
  return text;
}

// The display backends this build has, in the order "auto" tries them.
std::string BackendWords() {
  // The names are asked for by index until a null ends them, so the usage text follows the
  // backends of the build without a list of its own. This is why the row has pMakeWords instead of
  // fixed words.
  std::vector<std::string> names;
  for (size_t index = 0; const char* pName = HostBackendNameAt(index); ++index) {
    names.push_back(pName);
  }
  // The names appear twice in the result: inside the parentheses after auto, in the order they are
  // tried, and again as choices of their own. Only the outer list ends in " or ", so the inner one
  // is still read as an order.
  std::vector<std::string> choices = {"auto (the default: the first of " + Listed(names, ", ") + " that can run here)"};
  choices.insert(choices.end(), names.begin(), names.end());
  return "display: " + Listed(choices, " or ");
}

// Runs ParseAssignments for its verdict and its message and drops the list it makes. The options
// go on holding the text as it was given.
bool AssignmentsHold(const char* pText, std::string* pProblem) {
  std::vector<std::string> assignments;
  return ParseAssignments(pText, &assignments, pProblem);
}

// ---------------------------------------------------------------------------
// The table. A section of the usage text lists its options in the rows'
// order: --frames, which has lines in two sections, follows --objects in the
// first and --duration in the second.

constexpr uint32_t UNLIMITED = UINT32_MAX;
// The usage words of --objects give the limit as digits inside a string literal, which cannot
// follow the constant. A change of MAX_LOAD_OBJECTS stops the build here until those words are
// changed as well.
static_assert(MAX_LOAD_OBJECTS == 1000000, "--objects' words state its limit");
// A message used by several rows has to name each option whose rule uses it, besides the options
// the rule refers to; RuleIsSaid checks that. This is why it speaks of both sides even when one
// alone was given.
constexpr const char* SIDES_BELONG_TO_AB = "--a and --b belong to --ab";
// Shared by three rows, so it names all three options together with --ab, which their rules ask
// for.
constexpr const char* AB_SCHEDULE_BELONGS_TO_AB = "--trials, --slice and --seed belong to --ab";
// The least slice in seconds. The row of --slice has whole-number limits, 0 and 60, so this floor
// is kept by a rule of that row instead, which can also say why a shorter slice is refused.
constexpr double MIN_SLICE = 0.05;
// Serves two rules of --keys, one that excludes --benchmark and one that needs --analyse, so it
// has to name both options and make sense for either mistake.
constexpr const char* KEYS_BELONG_TO_ANALYSE =
    "--keys belongs to --analyse without --benchmark: a load list gives each load's keys=K";
constexpr const char* STRESS_BELONGS_TO_BENCHMARK = "--stress and --stress-load belong to --benchmark";
// Serves --duration, --repeat and --results, whose rules each ask for one of the same three kinds
// of run. An option added to that group has to be added to this text too, or the build stops.
constexpr const char* MEASURING_BELONGS_TO_A_RUN =
    "--duration, --repeat and --results belong to --benchmark, --analyse or --ab";
constexpr const char* VERDICT_FILES_BELONG = "--result-lines and --junit belong to --benchmark or --compare";
// Shared by the EXCLUDES rules of --result-lines, --junit, --baseline and --fail-below-score,
// which all shut out the same three options. Everything these rules name must stay in the text.
constexpr const char* VERDICTS_NEED_A_LIST_RUN =
    "--result-lines, --junit, --baseline and --fail-below-score do not go with --ab, --analyse or --stress: they "
    "judge each load of a --benchmark run";

// A field a row leaves out is null, zero or false, and the checks below read those as not used. A
// row's index is also its slot in ParseCommandLine's list of given options. The rules' places are
// numbered across the whole table, not within a row: the lowest broken one supplies the message,
// so a more basic mistake should have the lower number. A new rule takes the next number after the
// highest, or the later ones are renumbered, since a gap stops the build.
constexpr OptionRow optionRows[] = {
    {.pName = "--backend",
     .form = NEEDS_VALUE,
     .pRead = ReadName,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->host.pBackend = value.pText; },
     .pSynopsis = "--backend=NAME",
     .usages = {{.section = EVERY_RUN, .pMakeWords = BackendWords}}},
    {.pName = "--windowed",
     .form = MAY_TAKE_VALUE,
     .pRead = ReadSize,
     .minimum = 1,
     .maximum = MAX_DISPLAY_SIZE,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           // The form lets the value be left out, and ParseArgument then calls pStore without
           // having called pRead. The width and height hold nothing read in that case, so
           // value.given has to be asked first.
           pOptions->host.windowWidth = value.given ? value.width : DEFAULT_WINDOW_WIDTH;
           pOptions->host.windowHeight = value.given ? value.height : DEFAULT_WINDOW_HEIGHT;
         },
     .pSynopsis = "--windowed[=WxH]",
     .usages = {{.section = EVERY_RUN,
                 .pWords = "wayland, x11: a window of that size (default 1280x720) instead of the whole screen"}}},
    {.pName = "--device",
     .form = NEEDS_VALUE,
     .pRead = ReadName,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->host.pDevice = value.pText; },
     .pSynopsis = "--device=PATH",
     .usages = {{.section = EVERY_RUN,
                 .pWords =
                     "KMS: the DRM card (default: the first with a screen); virtual: the GPU to render on, by a DRM "
                     "node such as /dev/dri/renderD128 (default: the one Mesa picks)"}}},
    {.pName = "--list-devices",
     .form = SWITCH,
     .pStore = [](const OptionValue&, Options* pOptions) { pOptions->listDevices = true; },
     .pSynopsis = "--list-devices",
     .usages = {{.section = EVERY_RUN,
                 .pWords = "list the GPUs EGL can render on with their DRM nodes and drivers, and stop"}}},
    {.pName = "--connector",
     .form = NEEDS_VALUE,
     .pRead = ReadName,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->host.pConnector = value.pText; },
     .pSynopsis = "--connector=NAME",
     .usages = {{.section = EVERY_RUN, .pWords = "KMS: the connector, as the kernel names it (HDMI-A-1)"}}},
    {.pName = "--mode",
     .form = NEEDS_VALUE,
     .pRead = ReadMode,
     .minimum = 1,
     .maximum = MAX_DISPLAY_SIZE,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           pOptions->host.modeWidth = value.width;
           pOptions->host.modeHeight = value.height;
           // A refresh of 0 means the text had no @HZ, since ReadMode accepts no rate below 1. The
           // host's setting then stays as it was instead of being overwritten with 0.
           if (value.refresh != 0) {
             pOptions->host.modeRefresh = value.refresh;
           }
         },
     .pSynopsis = "--mode=WxH[@HZ]",
     .usages = {{.section = EVERY_RUN, .pWords = "KMS: the mode (default: the screen's preferred mode)"}}},
    {.pName = "--display",
     .form = NEEDS_VALUE,
     .pRead = ReadSize,
     .minimum = 1,
     .maximum = MAX_DISPLAY_SIZE,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           // In Options a size of 0 stands for the display's own default. The row's minimum of 1
           // for each side keeps a given size from being taken for that.
           pOptions->displayWidth = value.width;
           pOptions->displayHeight = value.height;
         },
     .pSynopsis = "--display=WxH",
     .usages = {{.section = EVERY_RUN, .pWords = "size of the virtual display in pixels (default 1920x1080)"}}},
    {.pName = "--objects",
     .form = NEEDS_VALUE,
     .pRead = ReadCount,
     .minimum = 0,
     // As many as a load list may give: a count beyond cannot be drawn in
     // any time a user would wait for.
     .maximum = MAX_LOAD_OBJECTS,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           // Zero objects is a valid request, so the count alone cannot show whether the option
           // was given; the flag does.
           pOptions->objectCountGiven = true;
           pOptions->objectCount = value.count;
         },
     .pSynopsis = "--objects=N",
     .usages = {{.section = EVERY_RUN, .pWords = "start with N objects (0 to 1000000) instead of 81"}},
     .rules = {{.place = 21,
                .kind = EXCLUDES,
                .others = {"--benchmark", "--ab"},
                .pMessage =
                    "--objects does not apply to --benchmark or --ab: a load list gives each load's objects=N"}}},
    {.pName = "--benchmark",
     .form = MAY_TAKE_VALUE,
     .pRead = ReadName,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           // Without FILE the list's path stays null, which stands for the standard list. With
           // --ab this option may also be given, and then its FILE names the list the two sides
           // run.
           pOptions->benchmark.run = true;
           if (value.given) {
             pOptions->benchmark.pLoadList = value.pText;
           }
         },
     .pSynopsis = "--benchmark[=FILE]",
     .usages = {{.section = SCRIPTED_RUNS,
                 .pWords =
                     "run the loads of a list (without FILE the standard list, benchmark.loads), print a table of "
                     "their frame rates and frame times, and write the results files"}}},
    {.pName = "--duration",
     .form = NEEDS_VALUE,
     .pRead = ReadDecimal,
     .minimum = 0,
     .maximum = 3600,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.durationSeconds = value.decimal; },
     .pSynopsis = "--duration=S",
     .usages = {{.section = SCRIPTED_RUNS,
                 .pWords = "measure each load for S seconds a repeat (default 5; under --ab a side's time a "
                           "trial, default 3)"}},
     .rules = {{.place = 16,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark", "--analyse", "--ab"},
                .pMessage = MEASURING_BELONGS_TO_A_RUN},
               {.place = 23,
                .kind = EXCLUDES,
                .others = {"--frames"},
                .pMessage = "give --duration or --frames, not both"}}},
    {.pName = "--frames",
     .form = NEEDS_VALUE,
     .pRead = ReadCount,
     .minimum = 1,
     .maximum = UNLIMITED,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmarkFrames = value.count; },
     .pSynopsis = "--frames=N",
     .usages = {{.section = EVERY_RUN,
                 .pWords =
                     "draw N frames, print their mean frame rate, the start-up time and the time keys took (F and P "
                     "rebuild), and stop"},
                {.section = SCRIPTED_RUNS, .pWords = "with --benchmark: measure N frames a repeat instead"}}},
    {.pName = "--print-overlay",
     .form = SWITCH,
     .pStore = [](const OptionValue&, Options* pOptions) { pOptions->printOverlay = true; },
     .pSynopsis = "--print-overlay",
     .usages = {{.section = EVERY_RUN, .pWords = "print every frame's overlay lines on standard output"}},
     .rules = {{.place = 11,
                .kind = EXCLUDES,
                .others = {"--analyse"},
                .pMessage = "--print-overlay does not apply to --analyse: printing every frame would be measured too"},
               {.place = 22,
                .kind = EXCLUDES,
                .others = {"--benchmark", "--ab"},
                .pMessage =
                    "--print-overlay does not apply to --benchmark or --ab: printing every frame would be measured "
                    "too"}}},
    {.pName = "--vsync",
     .form = SWITCH,
     .pStore = [](const OptionValue&, Options* pOptions) { pOptions->host.waitForRefresh = true; },
     .pSynopsis = "--vsync",
     .usages = {{.section = EVERY_RUN,
                 .pWords =
                     "diagnostic: presenting waits for the display's refresh, as a desktop that forces vsync makes "
                     "it; the summary and the results then say the run was capped by the display"}}},
    {.pName = "--data-dir",
     .form = NEEDS_VALUE,
     .pRead = ReadName,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->pDataFolder = value.pText; },
     .pSynopsis = "--data-dir=DIR",
     .usages = {{.section = EVERY_RUN,
                 .pWords = "read the data files from DIR (default: the working directory when it holds them, else the "
                           "installed ones)"}}},
    {.pName = "--no-conditions",
     .form = SWITCH,
     .pStore = [](const OptionValue&, Options* pOptions) { pOptions->noConditions = true; },
     .pSynopsis = "--no-conditions",
     .usages = {{.section = EVERY_RUN,
                 .pWords = "read no temperature, clock, power, alarm or load average while running (by default once a "
                           "second)"}}},
    {.pName = "--help",
     .form = SHOWS_USAGE,
     .pSynopsis = "--help",
     .usages = {{.section = EVERY_RUN, .pWords = "show this text"}}},
    {.pName = "--repeat",
     .form = NEEDS_VALUE,
     .pRead = ReadCount,
     .minimum = 1,
     .maximum = 100,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.repeats = value.count; },
     .pSynopsis = "--repeat=N",
     .usages = {{.section = SCRIPTED_RUNS, .pWords = "measure in N rounds, each load once a round (default 3)"}},
     .rules = {{.place = 17,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark", "--analyse", "--ab"},
                .pMessage = MEASURING_BELONGS_TO_A_RUN}}},
    {.pName = "--results",
     .form = NEEDS_VALUE,
     .pRead = ReadResultsPath,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.pResults = value.pText; },
     .pSynopsis = "--results=PATH",
     .usages = {{.section = SCRIPTED_RUNS,
                 .pWords =
                     "the results' JSON file, ending in .json (default gridmark-results-DATE-TIME.json); the CSV and "
                     "the HTML report go beside it. An existing file is never replaced."}},
     .rules = {{.place = 18,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark", "--analyse", "--ab"},
                .pMessage = MEASURING_BELONGS_TO_A_RUN}}},
    {.pName = "--validate",
     .form = MAY_TAKE_VALUE,
     .pRead = ReadName,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           // Uses the same pLoadList as --benchmark. The two cannot overwrite each other's file in
           // a run that starts, because the rule with place 2 refuses them together.
           pOptions->benchmark.validate = true;
           if (value.given) {
             pOptions->benchmark.pLoadList = value.pText;
           }
         },
     .pSynopsis = "--validate[=FILE]",
     .usages = {{.section = SCRIPTED_RUNS,
                 .pWords = "check that each load of a list (without FILE the standard list) is drawn right: its frames "
                           "against reference pictures; exit status 1 when any is not"}},
     .rules = {{.place = 2,
                .kind = EXCLUDES,
                .others = {"--benchmark", "--analyse", "--ab"},
                .pMessage =
                    "--validate is a run of its own, not with --benchmark, --analyse or --ab (--benchmark checks each "
                    "load's picture too)"},
               {.place = 3,
                .kind = EXCLUDES,
                .others = {"--objects", "--print-overlay", "--frames"},
                .pMessage =
                    "--objects, --print-overlay and --frames do not apply to --validate: a load list gives each "
                    "load"}}},
    {.pName = "--stress",
     .form = MAY_TAKE_VALUE,
     .pRead = ReadCount,
     .minimum = 1,
     .maximum = 1000,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           pOptions->benchmark.stress = true;
           // Without LOOPS stressLoops stays 0, which means not given and leaves the default to
           // the code that runs the loops. The row's minimum of 1 keeps a typed 0 from being taken
           // for that.
           if (value.given) {
             pOptions->benchmark.stressLoops = value.count;
           }
         },
     .pSynopsis = "--stress[=LOOPS]",
     .usages = {{.section = SCRIPTED_RUNS,
                 .pWords = "a stability run: the list's first load measured LOOPS times (2 or more, default 20) without "
                           "a rebuild between them; PASS when the slowest complete loop runs at 97 % of the fastest"}},
     .rules = {{.place = 12, .kind = NEEDS_ONE_OF, .others = {"--benchmark"}, .pMessage = STRESS_BELONGS_TO_BENCHMARK},
               {.place = 14,
                .kind = EXCLUDES,
                .others = {"--analyse"},
                .pMessage =
                    "--stress and --analyse do not go together: a stability run measures one load as it stands"},
               {.place = 20,
                .kind = EXCLUDES,
                .others = {"--repeat"},
                .pMessage = "give --stress=LOOPS or --repeat, not both: a stress run's loops are its repeats"},
               {.place = 36,
                .kind = CHECKS_VALUE,
                .pHolds =
                    [](const Options& options, std::string* pProblem) {
                      *pProblem = "a verdict compares loops, and one loop has none to compare with: give "
                                  "--stress=2 or more (default 20)";
                      // The row accepts 1 although the rule refuses it, so that --stress=1 is
                      // answered with this reason and not with the general message and the usage
                      // text. Zero passes, being the mark for not given. The problem text is set
                      // before the test, which does no harm: BrokenRule reads it when the test
                      // fails.
                      return options.benchmark.stressLoops != 1;
                    }}}},
    {.pName = "--stress-load",
     .form = NEEDS_VALUE,
     .pRead = ReadName,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.pStressLoad = value.pText; },
     .pSynopsis = "--stress-load=NAME",
     .usages = {{.section = SCRIPTED_RUNS, .pWords = "the load of --stress instead of the list's first"}},
     .rules = {{.place = 13, .kind = NEEDS_ONE_OF, .others = {"--benchmark"}, .pMessage = STRESS_BELONGS_TO_BENCHMARK},
               {.place = 19,
                .kind = NEEDS_ONE_OF,
                .others = {"--stress"},
                .pMessage = "--stress-load names the load of a stress run: give --stress too"}}},
    {.pName = "--compare",
     .form = TAKES_THE_REST,
     .minimum = 2,
     .maximum = UNLIMITED,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           // Points into argv at the file names that follow the command; nothing is copied.
           // ParseArgument has by then checked the row's minimum of two. The names end at the
           // first option marked withCommands, so "--compare A.json B.json --fail-below=0.9"
           // stores a count of 2 and the gate is still read as an option.
           pOptions->benchmark.ppCompareFiles = value.ppRest;
           pOptions->benchmark.compareFileCount = value.restCount;
         },
     .pSynopsis = "--compare A.json B.json ...",
     .usages = {{.section = SCRIPTED_RUNS,
                 .pWords = "compare runs: per load the frame rate over\nthe first run's with its 95% interval from the "
                           "runs' rounds, marked ~ when not significant; writes a comparison page"}},
     .pWithoutValue = "--compare needs two results files or more",
     .rules = {{.place = 1,
                .kind = EXCLUDES,
                .others = {"--benchmark", "--analyse", "--ab", "--validate"},
                .pMessage =
                    "--compare reads the results of earlier runs; it does not run with --benchmark, --analyse, --ab "
                    "or --validate"}}},
    {.pName = "--analyse",
     .form = SWITCH,
     .pStore = [](const OptionValue&, Options* pOptions) { pOptions->benchmark.analyse = true; },
     .pSynopsis = "--analyse",
     .usages = {{.section = LOAD_BOUNDS,
                 .pWords =
                     "with --benchmark: for every load of the list; alone: for the start settings, --objects=N and "
                     "--keys=K; measures variations (framebuffer, model, objects, shading, multisampling) for 30 "
                     "frames and 0.5 s each, at most --duration (default 2 s), fits\nframe time = fixed + per draw "
                     "+ per triangle + per fragment shaded and says what bounds it; writes the results files"}}},
    {.pName = "--keys",
     .form = NEEDS_VALUE,
     .pRead = ReadName,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->pKeys = value.pText; },
     .pSynopsis = "--keys=K",
     .usages = {{.section = LOAD_BOUNDS, .pWords = "with --analyse alone: the keys pressed at the start"}},
     .rules = {{.place = 9, .kind = EXCLUDES, .others = {"--benchmark"}, .pMessage = KEYS_BELONG_TO_ANALYSE},
               {.place = 10, .kind = NEEDS_ONE_OF, .others = {"--analyse"}, .pMessage = KEYS_BELONG_TO_ANALYSE}}},
    {.pName = "--ab",
     .form = SWITCH,
     .pStore = [](const OptionValue&, Options* pOptions) { pOptions->benchmark.ab = true; },
     .pSynopsis = "--ab --a 'NAME=VALUE ...' --b 'NAME=VALUE ...'",
     .usages = {{.section = AB_RUNS,
                 .pWords =
                     "run the list (the\nstandard one, or --benchmark=FILE) on two child gridmarks whose "
                     "environments differ by these assignments (words, no shell; '' for none), both kept for a "
                     "trial and measured in slices that alternate, pair by pair in a random order; print per load "
                     "B/A with its 95% interval, write every slice into one results file (--results=PATH.json) "
                     "and a comparison page beside it. The display options apply to both"}},
     .rules = {{.place = 6,
                .kind = NEEDS_ALL_OF,
                .others = {"--a", "--b"},
                .pMessage =
                    "--ab needs --a 'NAME=VALUE ...' and --b 'NAME=VALUE ...', the two sides' environments ('' for "
                    "none)"},
               {.place = 15,
                .kind = EXCLUDES,
                .others = {"--analyse", "--stress"},
                .pMessage = "--ab does not go with --analyse or --stress: it compares two sides over every load of the "
                            "list"},
               {.place = 37,
                .kind = EXCLUDES,
                .others = {"--repeat"},
                .pMessage = "--ab measures in trials, not rounds: --trials=N instead of --repeat"},
               {.place = 38,
                .kind = EXCLUDES,
                .others = {"--frames"},
                .pMessage = "--ab measures slices of time, not frames: --slice=S instead of --frames"}}},
    {.pName = "--trials",
     .form = NEEDS_VALUE,
     .pRead = ReadCount,
     .minimum = 1,
     .maximum = 100,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.trials = value.count; },
     .pSynopsis = "--trials=N",
     .usages = {{.section = AB_RUNS,
                 .pWords = "N trials (1 to 100, default 5), each with a fresh pair of sides and the loads in a "
                           "random order"}},
     .rules = {{.place = 39, .kind = NEEDS_ONE_OF, .others = {"--ab"}, .pMessage = AB_SCHEDULE_BELONGS_TO_AB}}},
    {.pName = "--slice",
     .form = NEEDS_VALUE,
     .pRead = ReadDecimal,
     .minimum = 0,
     .maximum = 60,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.sliceSeconds = value.decimal; },
     .pSynopsis = "--slice=S",
     .usages = {{.section = AB_RUNS,
                 .pWords = "each slice S seconds (0.05 to 60, default 1); --duration=S is each side's measured "
                           "time of a load a trial (default 3), in slices"}},
     .rules = {{.place = 40, .kind = NEEDS_ONE_OF, .others = {"--ab"}, .pMessage = AB_SCHEDULE_BELONGS_TO_AB},
               {.place = 42,
                .kind = CHECKS_VALUE,
                .pHolds =
                    [](const Options& options, std::string* pProblem) {
                      *pProblem = "a slice of less than 0.05 s is mostly the frame dropped before it: give 0.05 "
                                  "to 60";
                      // Zero passes because it means --slice was not given. A value such as 0.01
                      // gets through ReadDecimal, which asks for more than 0 and at most 60, and
                      // is refused here with the reason; 0.05 itself is accepted.
                      return options.benchmark.sliceSeconds == 0 || options.benchmark.sliceSeconds >= MIN_SLICE;
                    }}}},
    {.pName = "--seed",
     .form = NEEDS_VALUE,
     .pRead = ReadCount,
     .minimum = 0,
     .maximum = UNLIMITED,
     .pStore =
         [](const OptionValue& value, Options* pOptions) {
           // Every 32-bit value is a valid seed, 0 included, so no value is left to mean not given
           // and a flag has to say it.
           pOptions->benchmark.seedGiven = true;
           pOptions->benchmark.seed = value.count;
         },
     .pSynopsis = "--seed=N",
     .usages = {{.section = AB_RUNS,
                 .pWords = "the schedule's generator (the loads' and the pairs' order) from N, to run a schedule "
                           "again (default: from the clock; the results name it)"}},
     .rules = {{.place = 41, .kind = NEEDS_ONE_OF, .others = {"--ab"}, .pMessage = AB_SCHEDULE_BELONGS_TO_AB}}},
    {.pName = "--a",
     .form = VALUE_MAY_FOLLOW,
     .pRead = ReadText,
     .pStore = [](const OptionValue& value,
                  Options* pOptions) { pOptions->benchmark.pAbEnvironments[SIDE_A] = value.pText; },
     .pWithoutValue = "--a needs the environment: --a 'NAME=VALUE ...'",
     .rules =
         {{.place = 4, .kind = NEEDS_ONE_OF, .others = {"--ab"}, .pMessage = SIDES_BELONG_TO_AB},
          {.place = 7,
           .kind = CHECKS_VALUE,
           .pHolds =
               [](const Options& options, std::string* pProblem) {
                 // ConflictOf checks a rule when its own option was given, so the pointer is set
                 // by the time this runs. Place 4, which asks for --ab, comes earlier: an --a
                 // without --ab is told about that before its assignments are looked at.
                 return AssignmentsHold(options.benchmark.pAbEnvironments[SIDE_A], pProblem);
               }}}},
    {.pName = "--b",
     .form = VALUE_MAY_FOLLOW,
     .pRead = ReadText,
     .pStore = [](const OptionValue& value,
                  Options* pOptions) { pOptions->benchmark.pAbEnvironments[SIDE_B] = value.pText; },
     .pWithoutValue = "--b needs the environment: --b 'NAME=VALUE ...'",
     .rules =
         {{.place = 5, .kind = NEEDS_ONE_OF, .others = {"--ab"}, .pMessage = SIDES_BELONG_TO_AB},
          {.place = 8,
           .kind = CHECKS_VALUE,
           .pHolds =
               [](const Options& options, std::string* pProblem) {
                 // The same check for the other side, with a place after --a's. If both texts are
                 // wrong, the problem of --a is the one reported.
                 return AssignmentsHold(options.benchmark.pAbEnvironments[SIDE_B], pProblem);
               }}}},
    {.pName = "--prometheus",
     .form = NEEDS_VALUE,
     .pRead = [](const char* pText, const OptionRow&, OptionValue* pValue) {
       // A row's reader has a fixed signature with no room for an ending, so a small lambda
       // supplies it to ReadPathEnding. "board.prom" is accepted; ".prom" alone and "out/.prom"
       // are not, as they have no name before the ending.
       return ReadPathEnding(pText, ".prom", pValue);
     },
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.pPrometheus = value.pText; },
     .pSynopsis = "--prometheus=PATH.prom",
     .usages = {{.section = OTHER_TOOLS,
                 .pWords = "with --benchmark or --ab: the run's figures in Prometheus' text format, for "
                           "node_exporter's textfile collector (one file per board); PATH is replaced"}},
     .rules = {{.place = 24,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark", "--ab"},
                .pMessage = "--prometheus belongs to --benchmark or --ab"},
               {.place = 29,
                .kind = EXCLUDES,
                .others = {"--analyse", "--stress"},
                .pMessage = "--prometheus does not go with --analyse or --stress: it gives the figures of the loads "
                            "of a list"}},
     .withCommands = true},
    {.pName = "--result-lines",
     .form = NEEDS_VALUE,
     .pRead = [](const char* pText, const OptionRow&, OptionValue* pValue) {
       // This file is replaced at every run, while --results has to end in .json. The different
       // endings keep one path from being given for both.
       return ReadPathEnding(pText, ".txt", pValue);
     },
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.pResultLines = value.pText; },
     .pSynopsis = "--result-lines=PATH.txt",
     .usages = {{.section = OTHER_TOOLS,
                 .pWords = "with --benchmark or --compare: a line NAME RESULT FPS fps per load, then the score's "
                           "(RESULT pass, fail or skip), for LAVA and the Phoronix Test Suite; PATH is replaced"}},
     .rules = {{.place = 25,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark", "--compare"},
                .pMessage = VERDICT_FILES_BELONG},
               {.place = 30,
                .kind = EXCLUDES,
                .others = {"--ab", "--analyse", "--stress"},
                .pMessage = VERDICTS_NEED_A_LIST_RUN}},
     .withCommands = true},
    {.pName = "--junit",
     .form = NEEDS_VALUE,
     .pRead = [](const char* pText, const OptionRow&, OptionValue* pValue) {
       // The ending is compared exactly, so "report.XML" is refused like any other ending.
       return ReadPathEnding(pText, ".xml", pValue);
     },
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.pJunit = value.pText; },
     .pSynopsis = "--junit=PATH.xml",
     .usages = {{.section = OTHER_TOOLS,
                 .pWords = "with --benchmark or --compare: JUnit XML, a test case per load and one for the score, "
                           "for CI servers; PATH is replaced"}},
     .rules = {{.place = 26,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark", "--compare"},
                .pMessage = VERDICT_FILES_BELONG},
               {.place = 31,
                .kind = EXCLUDES,
                .others = {"--ab", "--analyse", "--stress"},
                .pMessage = VERDICTS_NEED_A_LIST_RUN}},
     .withCommands = true},
    {.pName = "--fail-below",
     .form = NEEDS_VALUE,
     .pRead = ReadDecimal,
     .minimum = 0,
     .maximum = 1,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.failBelow = value.decimal; },
     .pSynopsis = "--fail-below=RATIO",
     .usages = {{.section = OTHER_TOOLS,
                 .pWords = "a regression gate: a load, or the score, fails when its frame rate is below RATIO (above "
                           "0, at most 1) times the baseline's and its 95% interval leaves 1 out (with one round, on "
                           "the ratio alone); a load drawn wrong or not measured fails too. With --compare BASE.json "
                           "NEW.json, or with --benchmark and --baseline. Each failure is a line; exit status 3"}},
     .rules = {{.place = 34,
                .kind = NEEDS_ONE_OF,
                .others = {"--compare", "--baseline"},
                .pMessage = "--fail-below compares two runs: give --compare BASE.json NEW.json, or --benchmark with "
                            "--baseline=BASE.json"}},
     .withCommands = true},
    {.pName = "--baseline",
     .form = NEEDS_VALUE,
     .pRead = ReadName,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.pBaseline = value.pText; },
     .pSynopsis = "--baseline=BASE.json",
     .usages = {{.section = OTHER_TOOLS,
                 .pWords = "with --benchmark and --fail-below: the results of an earlier run to judge this one "
                           "against, read before the run"}},
     .rules = {{.place = 27,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark"},
                .pMessage = "--baseline belongs to --benchmark (with --compare the first file is the baseline)"},
               {.place = 32,
                .kind = EXCLUDES,
                .others = {"--ab", "--analyse", "--stress"},
                .pMessage = VERDICTS_NEED_A_LIST_RUN},
               {.place = 35,
                .kind = NEEDS_ONE_OF,
                .others = {"--fail-below"},
                .pMessage = "--baseline is what --fail-below compares with: give --fail-below=RATIO too"}},
     .withCommands = true},
    {.pName = "--fail-below-score",
     .form = NEEDS_VALUE,
     .pRead = ReadDecimal,
     .minimum = 0,
     .maximum = UNLIMITED,
     .pStore = [](const OptionValue& value, Options* pOptions) { pOptions->benchmark.failBelowScore = value.decimal; },
     .pSynopsis = "--fail-below-score=FPS",
     .usages = {{.section = OTHER_TOOLS,
                 .pWords = "with --benchmark: the gate fails the score below FPS frames a second; exit status 3"}},
     .rules = {{.place = 28,
                .kind = NEEDS_ONE_OF,
                .others = {"--benchmark"},
                .pMessage = "--fail-below-score belongs to --benchmark: a floor for the run's score"},
               {.place = 33,
                .kind = EXCLUDES,
                .others = {"--ab", "--analyse", "--stress"},
                .pMessage = VERDICTS_NEED_A_LIST_RUN}},
     .withCommands = true},
};

// Counted from the table itself, so a new row needs no number changed elsewhere. It also sizes the
// space for the rules, and through OptionRows the parser's list of given options.
constexpr size_t NUM_OPTION_ROWS = sizeof(optionRows) / sizeof(optionRows[0]);

// ---------------------------------------------------------------------------
// What the compiler holds the table to

constexpr bool IsNameCharacter(char c) {
  // The characters an option's name is made of. The function of the same name in commandLine.cpp
  // is a different one, for the names of environment variables, and accepts capitals, digits and
  // '_' as well. Here '=', '[' and a blank end a name, which Names and the synopsis check depend
  // on.
  return (c >= 'a' && c <= 'z') || c == '-';
}

// Written out because strlen is not constexpr in standard C++ and the checks below run in the
// compiler. The text must not be null, so callers test optional fields first.
constexpr size_t TextLength(const char* pText) {
  size_t length = 0;
  while (pText[length] != '\0') {
    ++length;
  }
  return length;
}

// Compares whole names, so "--a" does not match the row of "--ab" and a shortened option is not
// accepted.
constexpr bool IsName(std::string_view name, const char* pName) {
  return name == std::string_view(pName, TextLength(pName));
}

// A plain search from the top, usable in the compiler as well as at run time. It returns the
// address of the row inside the table and not of a copy: NamesAreOptionsOnce compares that
// address, and the parser subtracts the table's start from it to get an index.
constexpr const OptionRow* RowNamed(std::string_view name) {
  for (const OptionRow& row : optionRows) {
    if (IsName(name, row.pName)) {
      return &row;
    }
  }
  return nullptr;
}

// Whether the text names the option: its name, not the start of a longer one.
constexpr bool Names(const char* pText, std::string_view name) {
  const std::string_view text(pText, TextLength(pText));
  // Goes on after a hit that turns out to be part of a longer name. Looking for "--a" in "--ab --a
  // 'NAME=VALUE ...'", the hit at 0 is followed by 'b' and passed over; the next, at 5, is
  // followed by a blank and counts.
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const size_t after = at + name.size();
    // The end of the text is tested first, since there is no character to look at there. The '-'
    // counts as part of a name, so "--fail-below-score" does not name "--fail-below", while
    // "--baseline=BASE.json" does name "--baseline".
    if (after == text.size() || !IsNameCharacter(text[after])) {
      return true;
    }
  }
  return false;
}

// "--" and lower-case words joined by '-', each name given once.
constexpr bool NamesAreOptionsOnce() {
  for (const OptionRow& row : optionRows) {
    const std::string_view name(row.pName, TextLength(row.pName));
    // RowNamed returns the first row of that name, so for a repeated name the later row gets an
    // address other than its own and fails. Were this allowed, the later row could not be reached
    // from the command line.
    if (name.size() < 3 || name.substr(0, 2) != "--" || RowNamed(name) != &row) {
      return false;
    }
    for (char c : name) {
      if (!IsNameCharacter(c)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(NamesAreOptionsOnce(), "an option's name is -- and lower-case words joined by -, given once");

constexpr bool TakesAValue(OptionForm form) {
  // The other forms are read without pRead: a switch and --help have nothing to convert, and a
  // command gets its arguments through ppRest and restCount.
  return form == NEEDS_VALUE || form == MAY_TAKE_VALUE || form == VALUE_MAY_FOLLOW;
}

// The synopsis begins with the name, written as the form reads it.
constexpr bool SynopsisFits(const OptionRow& row) {
  const size_t length = TextLength(row.pName);
  // The null test has to come first, and the length test before the view of that many characters
  // is made. The return inside serves both outcomes: true for a row without a synopsis, which is
  // allowed, and false for one that is too short or begins with something else.
  if (row.pSynopsis == nullptr || TextLength(row.pSynopsis) < length ||
      !IsName(std::string_view(row.pSynopsis, length), row.pName)) {
    return row.pSynopsis == nullptr;
  }
  // When the synopsis is just the name, this is the terminating zero, which the last case accepts.
  // "--mode=WxH[@HZ]" has '=' here, "--windowed[=WxH]" has '[' and "--compare A.json B.json ..."
  // has a blank.
  const char after = row.pSynopsis[length];
  switch (row.form) {
    case NEEDS_VALUE:
      return after == '=';
    case MAY_TAKE_VALUE:
      return after == '[';
    default:
      return after == '\0' || after == ' ';
  }
}

// Uses the same condition under which PrintUsage prints an entry, apart from the section, so a row
// without words in any section does not appear in the usage text at all.
constexpr bool HasUsage(const OptionRow& row) {
  for (const OptionUsage& usage : row.usages) {
    if (usage.pWords != nullptr || usage.pMakeWords != nullptr) {
      return true;
    }
  }
  return false;
}

// Every option is named in the usage text: by its own synopsis, or by
// another's (--ab's names --a and --b).
constexpr bool NamedInTheUsage(const OptionRow& row) {
  for (const OptionRow& other : optionRows) {
    // The row itself is among those searched, so an ordinary option is found in its own synopsis.
    // A synopsis whose row has no words is not counted, because PrintUsage would not show it. --a
    // and --b have no synopsis and are found in "--ab --a 'NAME=VALUE ...' --b 'NAME=VALUE ...'".
    if (other.pSynopsis != nullptr && HasUsage(other) &&
        Names(other.pSynopsis, std::string_view(row.pName, TextLength(row.pName)))) {
      return true;
    }
  }
  return false;
}

constexpr bool RowsAreWhole() {
  for (const OptionRow& row : optionRows) {
    const bool withoutValueSaid = row.form == VALUE_MAY_FOLLOW || row.form == TAKES_THE_REST;
    // The comparisons work both ways: a field must be there when the form uses it and absent when
    // it does not. ParseArgument calls pRead and pStore and prints pWithoutValue without testing
    // them for null, so a gap here would become a crash there. A command marked withCommands is
    // refused because such an option ends the arguments of a command, and the two roles would
    // clash.
    if ((row.pRead != nullptr) != TakesAValue(row.form) || (row.pStore == nullptr) != (row.form == SHOWS_USAGE) ||
        (row.pWithoutValue != nullptr) != withoutValueSaid || !SynopsisFits(row) ||
        HasUsage(row) != (row.pSynopsis != nullptr) || !NamedInTheUsage(row) ||
        (row.withCommands && row.form == TAKES_THE_REST)) {
      return false;
    }
  }
  return true;
}
static_assert(RowsAreWhole(),
              "a row reads a value exactly when its form takes one, stores what it reads, says what a missing "
              "value lacks, is named in the usage text by a synopsis that begins with its name, and is no command "
              "that goes with commands");

// A rule names options of the table, and its message names them all and the
// option it belongs to.
constexpr bool RuleIsSaid(const OptionRow& row, const OptionRule& rule) {
  if (rule.kind == CHECKS_VALUE) {
    // A rule of this kind gets its text from pHolds at run time, and BrokenRule puts the option's
    // name in front of it. A fixed message or a list of other options would go unused, so neither
    // may be given.
    return rule.pHolds != nullptr && rule.others[0] == nullptr && rule.pMessage == nullptr;
  }
  // A rule about other options must name at least one, in the first slot. Without this an EXCLUDES
  // rule could not be broken, and a NEEDS_ONE_OF rule would fail whenever its option was given.
  if (rule.others[0] == nullptr || rule.pMessage == nullptr || rule.pHolds != nullptr ||
      !Names(rule.pMessage, std::string_view(row.pName, TextLength(row.pName)))) {
    return false;
  }
  for (const char* pOther : rule.others) {
    // Empty slots are passed over. For the rest, the name must belong to a row, because IsGiven
    // uses what FindOptionRow returns without a null test and a misspelt name would give it a null
    // row. It must also stand in the message, so the user is told of each option concerned.
    if (pOther != nullptr && (RowNamed(std::string_view(pOther, TextLength(pOther))) == nullptr ||
                              !Names(rule.pMessage, std::string_view(pOther, TextLength(pOther))))) {
      return false;
    }
  }
  return true;
}

// Room for the case that every row uses all its rule slots. The ordered list fills only the front
// part, and its count says how far.
constexpr size_t NUM_RULE_SLOTS = NUM_OPTION_ROWS * MAX_OPTION_RULES;

// The rules of all rows in the order of their places. The entries point into optionRows, so each
// one still leads to its option and nothing is stored twice.
struct RuleOrder {
  PlacedRule rules[NUM_RULE_SLOTS];
  size_t count;
};

constexpr RuleOrder RulesByPlace() {
  RuleOrder order = {};
  // Looks through the whole table once for each place, starting at 1, and stops at the first place
  // that no rule has. The repeated search costs nothing at run time, since the result is a
  // constant.
  for (uint8_t place = 1;; ++place) {
    PlacedRule found = {};
    for (const OptionRow& row : optionRows) {
      for (const OptionRule& rule : row.rules) {
        // If two rules had the same place, the later one would win here and the other would be
        // lost without a sign. The function relies on RulesRunOnOnce to refuse such a table.
        found = rule.kind != NO_RULE && rule.place == place ? PlacedRule{.pRow = &row, .pRule = &rule} : found;
      }
    }
    // A place nobody has ends the list, so with places 1, 2 and 4 it would hold two rules and
    // leave out the last. The comparison of counts in RulesRunOnOnce finds that.
    if (found.pRow == nullptr) {
      return order;
    }
    order.rules[order.count++] = found;
  }
}

// Worked out by the compiler, so the order is ready before main and no start-up code has to build
// it.
constexpr RuleOrder rulesByPlace = RulesByPlace();

// Every rule has a place of its own, the places run from 1 without a gap, and
// every rule is said.
constexpr bool RulesRunOnOnce() {
  size_t rules = 0;
  for (const OptionRow& row : optionRows) {
    for (const OptionRule& rule : row.rules) {
      // An unused slot has the kind NO_RULE and place 0, and the two must agree. A rule whose
      // place was forgotten would otherwise not be found by RulesByPlace, whose search starts at
      // 1.
      if ((rule.kind == NO_RULE) != (rule.place == 0) || (rule.kind != NO_RULE && !RuleIsSaid(row, rule))) {
        return false;
      }
      for (const OptionRow& other : optionRows) {
        for (const OptionRule& otherRule : other.rules) {
          // Rules are told apart by address, so a rule is not compared with itself. Unused slots
          // all have place 0 and are left out, or they would count as duplicates.
          if (&otherRule != &rule && rule.place != 0 && otherRule.place == rule.place) {
            return false;
          }
        }
      }
      rules += rule.kind != NO_RULE ? 1 : 0;
    }
  }
  // With places unique and above 0, the ordered list is as long as the number of rules exactly
  // when there is no gap. Places 1, 2 and 4 make three rules here against a count of 2, and the
  // assertion fails.
  return rules == rulesByPlace.count;
}
static_assert(RulesRunOnOnce(),
              "the rules' places must run from 1 without a gap or a place given twice, and each rule's message "
              "must name its option and the options it names");

}  // namespace

// A view of the constant table, not a copy, so pointers to rows stay valid for the whole run.
// Callers take a row's distance from begin() as its index, which works for pointers that
// FindOptionRow returns because both refer to the same array.
TableView<OptionRow> OptionRows() {
  return {.pFirst = optionRows, .count = NUM_OPTION_ROWS};
}

// The name has to come without its value: callers cut "--frames=5" at the '=' first. The result is
// null when no row has that name.
const OptionRow* FindOptionRow(std::string_view name) {
  return RowNamed(name);
}

// The view ends at the number of rules found, not at the array's full length, as the slots behind
// it hold null pointers. ConflictOf walks it from the front and reports the first broken rule, so
// this order decides which message a user sees when several apply.
TableView<PlacedRule> OptionRulesInOrder() {
  return {.pFirst = rulesByPlace.rules, .count = rulesByPlace.count};
}
