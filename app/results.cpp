/*
 * Turns the measured loads of a benchmark run into figures, a terminal table, JSON and CSV, and
 * reads the JSON back. ComputeResultStatistics derives the figures from the raw frame times and
 * has to run before the output functions, which print what it stored. ParseResults goes the other
 * way: it checks the document field by field, takes the frame times from it and computes the
 * figures anew, so the figures stored in the file are ignored. WriteResultsFiles puts JSON, CSV
 * and a ready-made HTML page beside each other under one stem, moving all three to another stem
 * when a name is taken.
 */
#include "app/results.h"

#include "formats/file.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

namespace {

using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

// A frame time outside these is no measurement of ours, and would take the
// figures derived from it beyond what a double holds.
constexpr double MIN_FRAME_MICROSECS = 0.001;
// Both limits are in microseconds and themselves accepted: 0.001 is 1 nanosecond, and 3600e6 is
// 3600 seconds. The refusal in ReadRepeat spells them out in words, so a change here needs one
// there.
constexpr double MAX_FRAME_MICROSECS = 3600e6;

// ---------------------------------------------------------------------------
// Figures

std::vector<double> RepeatFps(const LoadResult& load) {
  // Takes the rates from repeatStatistics, not from the frame times, so the list is empty until
  // ComputeResultStatistics has filled that field for the load.
  std::vector<double> rates;
  for (const FrameStatistics& repeat : load.repeatStatistics) {
    rates.push_back(repeat.meanFps);
  }
  return rates;
}

// Pools the frames of all repeats in run order. The load's figures therefore weigh each frame
// alike, not each repeat: a repeat of 300 frames counts three times as much as one of 100.
std::vector<double> AllFrameMicrosecs(const LoadResult& load) {
  std::vector<double> times;
  for (const RepeatResult& repeat : load.repeats) {
    times.insert(times.end(), repeat.frameMicrosecs.begin(), repeat.frameMicrosecs.end());
  }
  return times;
}

// The format has to take exactly one double. snprintf cuts what does not fit, so at most 63
// characters come back.
std::string Printed(const char* pFormat, double value) {
  char text[64];
  snprintf(text, sizeof(text), pFormat, value);
  return text;
}

std::string FramebufferText(const LoadSettings& settings) {
  return std::to_string(settings.framebufferWidth) + "x" + std::to_string(settings.framebufferHeight);
}

// ---------------------------------------------------------------------------
// JSON out

OrderedJson StatisticsJson(const FrameStatistics& statistics) {
  // ReadDocument never looks at these keys; they serve other readers of the file, while
  // ParseResults recomputes the figures from frameMicrosecs.
  return OrderedJson{{"frames", statistics.frames},
                     {"seconds", statistics.seconds},
                     {"meanFps", statistics.meanFps},
                     {"medianMicrosecs", statistics.medianMicrosecs},
                     {"p1Microsecs", statistics.p1Microsecs},
                     {"p5Microsecs", statistics.p5Microsecs},
                     {"p95Microsecs", statistics.p95Microsecs},
                     {"p99Microsecs", statistics.p99Microsecs},
                     {"onePercentLowFps", statistics.onePercentLowFps},
                     {"minMicrosecs", statistics.minMicrosecs},
                     {"maxMicrosecs", statistics.maxMicrosecs},
                     {"stdDevMicrosecs", statistics.stdDevMicrosecs}};
}

// ReadSettings looks each of these keys up by the same name and refuses the file when one is
// missing, so a key added, renamed or dropped here has to change there too, and older files then
// no longer match.
OrderedJson SettingsJson(const LoadSettings& settings) {
  return OrderedJson{{"objects", settings.objects},
                     {"model", settings.model},
                     {"shader", settings.shader},
                     {"framebufferWidth", settings.framebufferWidth},
                     {"framebufferHeight", settings.framebufferHeight},
                     {"multisampling", settings.multisampling},
                     {"linearFiltering", settings.linearFiltering},
                     {"mipmapping", settings.mipmapping},
                     {"backFaceCulling", settings.backFaceCulling},
                     {"depthTest", settings.depthTest},
                     {"wireframe", settings.wireframe},
                     {"cameraDistance", settings.cameraDistance},
                     {"cameraYaw", settings.cameraYaw},
                     {"cameraLookAway", settings.cameraLookAway},
                     {"showStats", settings.showStats}};
}

// Absent facts are null rather than an empty text.
OrderedJson TextOrNull(const std::string& text) {
  return text.empty() ? OrderedJson(nullptr) : OrderedJson(text);
}

// The counterpart of ReadSystem, key for key. Only the board model and the Mesa version may be
// null; the reader insists on a text for the other text fields.
OrderedJson SystemJson(const SystemDescription& system) {
  return OrderedJson{{"backend", system.backend},
                     {"displayWidth", system.displayWidth},
                     {"displayHeight", system.displayHeight},
                     {"glVendor", system.glVendor},
                     {"glRenderer", system.glRenderer},
                     {"glVersion", system.glVersion},
                     {"glslVersion", system.glslVersion},
                     {"eglVendor", system.eglVendor},
                     {"eglVersion", system.eglVersion},
                     {"kernel", system.kernel},
                     {"cpuModel", system.cpuModel},
                     {"cpuCount", system.cpuCount},
                     {"boardModel", TextOrNull(system.boardModel)},
                     {"mesaVersion", TextOrNull(system.mesaVersion)}};
}

// Needs ComputeResultStatistics to have run since the repeats last changed: repeatStatistics is
// indexed by the repeat's position, and a shorter list would be read past its end.
OrderedJson LoadJson(const LoadResult& load) {
  OrderedJson repeats = OrderedJson::array();
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    repeats.push_back(OrderedJson{{"complete", load.repeats[i].complete},
                                  {"keysPressed", load.repeats[i].keysPressed},
                                  {"statistics", StatisticsJson(load.repeatStatistics[i])},
                                  {"frameMicrosecs", load.repeats[i].frameMicrosecs}});
  }
  // The rates per second are derived here and not stored in the load: 20000 triangles per frame at
  // a mean of 60 FPS give 1200000 per second.
  return OrderedJson{{"name", load.name},
                     {"keys", load.keys},
                     {"settings", SettingsJson(load.settings)},
                     {"trianglesPerFrame", load.trianglesPerFrame},
                     {"verticesPerFrame", load.verticesPerFrame},
                     {"trianglesPerSecond", load.trianglesPerFrame * load.statistics.meanFps},
                     {"verticesPerSecond", load.verticesPerFrame * load.statistics.meanFps},
                     {"statistics", StatisticsJson(load.statistics)},
                     {"spreadPercent", load.spreadPercent},
                     {"repeats", repeats}};
}

// ---------------------------------------------------------------------------
// JSON in: every field used is checked, and a problem names the field.

struct ResultsProblem {
  // Thrown by Refuse and caught in ParseResults, which hands the message on as the problem. It
  // does not derive from std::exception, so a reader called from elsewhere needs a handler of its
  // own for it.
  std::string message;
};

// Never returns, so the code after a failed check may rely on the value being of the right kind.
[[noreturn]] void Refuse(const std::string& message) {
  throw ResultsProblem{message};
}

// The reference points into the given object and lives only as long as the document does. The
// where text is the path so far, which gives messages such as "loads[0].settings.model is
// missing".
const Json& Member(const Json& object, const char* pName, const std::string& where) {
  if (!object.is_object()) {
    Refuse(where + " is not an object");
  }
  const auto pMember = object.find(pName);
  if (pMember == object.end()) {
    Refuse(where + "." + pName + " is missing");
  }
  return *pMember;
}

// The type is checked before get, because nlohmann would otherwise throw its own type error, which
// does not name the field.
std::string TextAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_string()) {
    Refuse(where + "." + pName + " is not a text");
  }
  return value.get<std::string>();
}

// Reads what TextOrNull wrote: null becomes an empty text. The key itself still has to be there,
// since Member refuses a missing one.
std::string TextOrNullAt(const Json& object, const char* pName, const std::string& where) {
  return Member(object, pName, where).is_null() ? std::string() : TextAt(object, pName, where);
}

// Only JSON's true and false pass; 0, 1 or "true" are refused.
bool FlagAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_boolean()) {
    Refuse(where + "." + pName + " is not true or false");
  }
  return value.get<bool>();
}

// Whole numbers pass as well as fractions. The sign is not checked here, so a caller that needs a
// positive value has to see to it itself.
double NumberAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    Refuse(where + "." + pName + " is not a number");
  }
  return value.get<double>();
}

// Both limits are accepted values. A number written with a fraction or exponent, such as 3.0, is
// refused, because nlohmann keeps it as a floating-point value.
int64_t WholeNumberAt(const Json& object, const char* pName, const std::string& where, int64_t minimum,
                      int64_t maximum) {
  const Json& value = Member(object, pName, where);
  // nlohmann holds non-negative whole numbers as unsigned, so these are compared as unsigned
  // before any conversion. Read straight as int64_t, 18446744073709551615 would become -1 and pass
  // as a camera angle. The maximum must not be negative, or its cast would turn it into a huge
  // limit.
  const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(maximum)
                                               : value.is_number_integer() && value.get<int64_t>() <= maximum;
  if (!fits || value.get<int64_t>() < minimum) {
    Refuse(where + "." + pName + " is not a whole number from " + std::to_string(minimum) + " to " +
           std::to_string(maximum));
  }
  return value.get<int64_t>();
}

// The cast loses nothing, since the range from 0 to UINT32_MAX has been checked by then.
uint32_t CountAt(const Json& object, const char* pName, const std::string& where) {
  return static_cast<uint32_t>(WholeNumberAt(object, pName, where, 0, UINT32_MAX));
}

// An empty list passes; ReadLoad and ReadRepeat refuse it themselves where at least one entry is
// needed.
const Json& ListAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_array()) {
    Refuse(where + "." + pName + " is not a list");
  }
  return value;
}

// Every field is required and none falls back to a default. The checks run in this order, so a
// file with several faults is reported by the first of them.
LoadSettings ReadSettings(const Json& object, const std::string& where) {
  LoadSettings settings;
  settings.objects = CountAt(object, "objects", where);
  settings.model = TextAt(object, "model", where);
  settings.shader = TextAt(object, "shader", where);
  settings.framebufferWidth = CountAt(object, "framebufferWidth", where);
  settings.framebufferHeight = CountAt(object, "framebufferHeight", where);
  settings.multisampling = FlagAt(object, "multisampling", where);
  settings.linearFiltering = FlagAt(object, "linearFiltering", where);
  settings.mipmapping = FlagAt(object, "mipmapping", where);
  settings.backFaceCulling = FlagAt(object, "backFaceCulling", where);
  settings.depthTest = FlagAt(object, "depthTest", where);
  settings.wireframe = FlagAt(object, "wireframe", where);
  settings.cameraDistance = static_cast<int32_t>(WholeNumberAt(object, "cameraDistance", where, INT32_MIN, INT32_MAX));
  settings.cameraYaw = static_cast<int32_t>(WholeNumberAt(object, "cameraYaw", where, INT32_MIN, INT32_MAX));
  settings.cameraLookAway = FlagAt(object, "cameraLookAway", where);
  settings.showStats = FlagAt(object, "showStats", where);
  return settings;
}

// Checks only the kinds and ranges of the values; an empty text is accepted for any of the names.
SystemDescription ReadSystem(const Json& object, const std::string& where) {
  SystemDescription system;
  system.backend = TextAt(object, "backend", where);
  system.displayWidth = CountAt(object, "displayWidth", where);
  system.displayHeight = CountAt(object, "displayHeight", where);
  system.glVendor = TextAt(object, "glVendor", where);
  system.glRenderer = TextAt(object, "glRenderer", where);
  system.glVersion = TextAt(object, "glVersion", where);
  system.glslVersion = TextAt(object, "glslVersion", where);
  system.eglVendor = TextAt(object, "eglVendor", where);
  system.eglVersion = TextAt(object, "eglVersion", where);
  system.kernel = TextAt(object, "kernel", where);
  system.cpuModel = TextAt(object, "cpuModel", where);
  system.cpuCount = CountAt(object, "cpuCount", where);
  system.boardModel = TextOrNullAt(object, "boardModel", where);
  system.mesaVersion = TextOrNullAt(object, "mesaVersion", where);
  return system;
}

// Reads only the raw measurement of a repeat. Its statistics are left to ComputeResultStatistics,
// and an empty list of frames is refused so that figures are never asked of no frames.
RepeatResult ReadRepeat(const Json& object, const std::string& where) {
  RepeatResult repeat;
  repeat.complete = FlagAt(object, "complete", where);
  repeat.keysPressed = TextAt(object, "keysPressed", where);
  const Json& times = ListAt(object, "frameMicrosecs", where);
  if (times.empty()) {
    Refuse(where + ".frameMicrosecs holds no frame");
  }
  repeat.frameMicrosecs.reserve(times.size());
  for (const Json& time : times) {
    // The comparisons are negated so that a NaN, for which every comparison is false, would be
    // refused too. The kind is tested first because get would throw on a text.
    if (!time.is_number() || !(time.get<double>() >= MIN_FRAME_MICROSECS) ||
        !(time.get<double>() <= MAX_FRAME_MICROSECS)) {
      // The number of times accepted so far is the index of the one refused, so the message points
      // at the very entry, as in "loads[0].repeats[1].frameMicrosecs[7]".
      Refuse(where + ".frameMicrosecs[" + std::to_string(repeat.frameMicrosecs.size()) +
             "] is not a frame time from 1 nanosecond to 1 hour");
    }
    repeat.frameMicrosecs.push_back(time.get<double>());
  }
  return repeat;
}

LoadResult ReadLoad(const Json& object, const std::string& where) {
  // Cleared to start with, because the statistics and the spread are not read here and stay zero
  // until ComputeResultStatistics sets them.
  LoadResult load = {};
  load.name = TextAt(object, "name", where);
  load.keys = TextAt(object, "keys", where);
  load.settings = ReadSettings(Member(object, "settings", where), where + ".settings");
  load.trianglesPerFrame = NumberAt(object, "trianglesPerFrame", where);
  load.verticesPerFrame = NumberAt(object, "verticesPerFrame", where);
  const Json& repeats = ListAt(object, "repeats", where);
  // A load without repeats would have no frame to compute figures from, so it is refused here
  // rather than later.
  if (repeats.empty()) {
    Refuse(where + ".repeats holds no repeat");
  }
  for (size_t i = 0; i < repeats.size(); ++i) {
    load.repeats.push_back(ReadRepeat(repeats[i], where + ".repeats[" + std::to_string(i) + "]"));
  }
  return load;
}

// Runs before anything else is read, so that a foreign file or another schema version is reported
// as such and not as some missing field. The test with contains has to come before the lookup,
// since operator[] on a const object requires the key to exist.
void CheckFormat(const Json& document) {
  if (!document.is_object() || !document.contains("format") || document["format"] != RESULTS_FORMAT_NAME) {
    Refuse("it is not a gridmark results file");
  }
  const Json& version = Member(document, "schemaVersion", "the file");
  if (!version.is_number_integer() || version.get<int64_t>() != RESULTS_SCHEMA_VERSION) {
    // dump prints a value of any kind, so the message also works when the version is a text or
    // null.
    Refuse("it has results schema version " + version.dump() + "; this gridmark reads version " +
           std::to_string(RESULTS_SCHEMA_VERSION));
  }
}

// Fills the results as it goes and throws at the first problem, leaving them half filled.
// ParseResults therefore passes a local object. The score in the file is skipped.
void ReadDocument(const Json& document, RunResults* pResults) {
  CheckFormat(document);
  const Json& program = Member(document, "gridmark", "the file");
  pResults->gridmarkVersion = TextAt(program, "version", "gridmark");
  pResults->sourceRevision = TextAt(program, "revision", "gridmark");
  pResults->startedAt = TextAt(document, "startedAt", "the file");
  pResults->complete = FlagAt(document, "complete", "the file");
  const Json& list = Member(document, "loadList", "the file");
  pResults->loadList = TextAt(list, "file", "loadList");
  pResults->standardList = FlagAt(list, "standard", "loadList");
  pResults->loadsInList = CountAt(list, "loads", "loadList");
  const Json& method = Member(document, "method", "the file");
  pResults->durationSeconds = NumberAt(method, "durationSeconds", "method");
  pResults->framesPerRepeat = CountAt(method, "framesPerRepeat", "method");
  pResults->repeats = CountAt(method, "repeats", "method");
  pResults->warmUpSeconds = NumberAt(method, "warmUpSeconds", "method");
  pResults->warmUpFrames = CountAt(method, "warmUpFrames", "method");
  pResults->system = ReadSystem(Member(document, "system", "the file"), "system");
  const Json& loads = ListAt(document, "loads", "the file");
  std::set<std::string> names;
  // The length of the list is not held against loadsInList: a run that was stopped has fewer loads
  // than its list.
  for (size_t i = 0; i < loads.size(); ++i) {
    const std::string where = "loads[" + std::to_string(i) + "]";
    pResults->loads.push_back(ReadLoad(loads[i], where));
    // Comparisons find loads by name.
    if (!names.insert(pResults->loads.back().name).second) {
      Refuse(where + ".name '" + pResults->loads.back().name + "' is given to an earlier load too");
    }
  }
}

// nlohmann's messages begin with a tag that means nothing to a user.
std::string WithoutLibraryTag(const char* pMessage) {
  // The tag looks like "[json.exception.parse_error.101] ". The pointer moves by 2 to step over
  // the bracket and the space; a message without such a tag is returned whole.
  const char* pEnd = strstr(pMessage, "] ");
  return pMessage[0] == '[' && pEnd != nullptr ? pEnd + 2 : pMessage;
}

// ---------------------------------------------------------------------------
// CSV

// Quoted where the text needs it; a text that a spreadsheet would take for a
// formula (keys such as "=" or "-") starts with an apostrophe instead.
std::string CsvText(const std::string& text) {
  std::string cell = text;
  // The test for an empty cell is needed: its first character is the terminator, which strchr
  // finds in any string, so empty cells would gain an apostrophe.
  if (!cell.empty() && strchr("=+-@\t\r", cell[0]) != nullptr) {
    cell = "'" + cell;
  }
  // The apostrophe is already in place here and so ends up inside the quotes: the text =1,2
  // becomes "'=1,2". Quotes within a text are doubled, as CSV readers expect.
  if (cell.find_first_of(",\"\r\n") == std::string::npos) {
    return cell;
  }
  std::string quoted = "\"";
  for (char c : cell) {
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

// An infinity or NaN leaves the cell empty, where a text such as "nan" would spoil a column of
// numbers. Six significant digits are kept, so 1234.5678 is written as 1234.57.
std::string CsvNumber(double value) {
  return std::isfinite(value) ? Printed("%.6g", value) : std::string();
}

std::string CsvMillisecs(double microsecs) {
  return Printed("%.3f", microsecs / 1000.0);
}

// The cells have to be escaped already; CsvText does that for texts, and the numbers contain no
// comma in the formats used.
std::string JoinCells(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    line += (i == 0 ? "" : ",") + cells[i];
  }
  return line + "\n";
}

// The order and number of cells must match the header line in ResultsCsv; nothing checks this, and
// a mismatch would shift the columns.
std::vector<std::string> CsvRow(const LoadResult& load) {
  const FrameStatistics& s = load.statistics;
  return {CsvText(load.name),
          CsvText(load.keys),
          std::to_string(load.settings.objects),
          CsvText(load.settings.model),
          CsvText(load.settings.shader),
          FramebufferText(load.settings),
          load.settings.multisampling ? "on" : "off",
          std::to_string(load.repeats.size()),
          std::to_string(s.frames),
          Printed("%.6f", s.seconds),
          CsvNumber(s.meanFps),
          CsvNumber(load.spreadPercent),
          CsvMillisecs(s.medianMicrosecs),
          CsvMillisecs(s.p1Microsecs),
          CsvMillisecs(s.p5Microsecs),
          CsvMillisecs(s.p95Microsecs),
          CsvMillisecs(s.p99Microsecs),
          CsvNumber(s.onePercentLowFps),
          CsvMillisecs(s.minMicrosecs),
          CsvMillisecs(s.maxMicrosecs),
          CsvMillisecs(s.stdDevMicrosecs),
          Printed("%.0f", load.trianglesPerFrame),
          Printed("%.0f", load.verticesPerFrame),
          Printed("%.0f", load.trianglesPerFrame * s.meanFps),
          Printed("%.0f", load.verticesPerFrame * s.meanFps)};
}

// ---------------------------------------------------------------------------
// Files

std::vector<std::string> StemFiles(const std::string& stem) {
  // The order is JSON, CSV, HTML, and WriteResultsFiles pairs its contents with these paths by
  // position.
  const ResultsPaths paths = ResultsPathsOf(stem);
  return {paths.json, paths.csv, paths.html};
}

}  // namespace

// A load is named once, however many of its repeats were disturbed. The result is empty when none
// was, which PrintResultsTable uses as its test.
std::string LoadsWithKeysPressed(const RunResults& results) {
  std::string names;
  for (const LoadResult& load : results.loads) {
    bool pressed = false;
    for (const RepeatResult& repeat : load.repeats) {
      pressed = pressed || !repeat.keysPressed.empty();
    }
    if (pressed) {
      names += (names.empty() ? "" : ", ") + load.name;
    }
  }
  return names;
}

// Can be run again after the repeats have changed, since the old statistics are cleared first. The
// two lists given to ComputeScore run in step: entry i of both belongs to load i.
void ComputeResultStatistics(RunResults* pResults) {
  std::vector<double> loadFps;
  std::vector<std::vector<double>> repeatFps;
  for (LoadResult& load : pResults->loads) {
    load.repeatStatistics.clear();
    for (const RepeatResult& repeat : load.repeats) {
      load.repeatStatistics.push_back(ComputeFrameStatistics(repeat.frameMicrosecs));
    }
    load.statistics = ComputeFrameStatistics(AllFrameMicrosecs(load));
    load.spreadPercent = SpreadPercent(RepeatFps(load));
    loadFps.push_back(load.statistics.meanFps);
    repeatFps.push_back(RepeatFps(load));
  }
  pResults->score = ComputeScore(loadFps, repeatFps);
}

// Measures all rows first and prints afterwards. The first column is aligned left and the others
// right, with two spaces between them. Rows may differ in length, as the widths grow to the
// longest one.
void PrintAlignedTable(FILE* pStream, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const std::vector<std::string>& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (size_t column = 0; column < row.size(); ++column) {
      const std::string padding(widths[column] - row[column].size(), ' ');
      line += column == 0 ? row[column] + padding : "  " + padding + row[column];
    }
    // Padding or blank cells at the end of a row would otherwise leave invisible spaces in the
    // output.
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    fprintf(pStream, "%s\n", line.c_str());
  }
}

std::string FormatFps(double fps) {
  if (!std::isfinite(fps)) {
    return "-";
  }
  return Printed(fps < 10 ? "%.2f" : fps < 1000 ? "%.1f" : "%.0f", fps);
}

std::string FormatMillisecs(double microsecs) {
  // The steps apply to the milliseconds, not to the microseconds passed in: 16667 becomes 16.667
  // and is shown as "16.7".
  const double millisecs = microsecs / 1000.0;
  return Printed(millisecs < 10 ? "%.2f" : millisecs < 1000 ? "%.1f" : "%.0f", millisecs);
}

std::string FormatPercent(double percent) {
  return std::isfinite(percent) ? Printed("%.1f%%", percent) : "-";
}

void PrintResultsTable(FILE* pStream, const RunResults& results) {
  std::vector<std::vector<std::string>> rows = {{"load", "framebuffer", "objects", "frames", "FPS", "spread",
                                                 "median ms", "p1 ms", "p99 ms", "1% low FPS", "Mtris/s"}};
  std::vector<std::string> scattered;
  for (const LoadResult& load : results.loads) {
    const FrameStatistics& s = load.statistics;
    // A spread that is NaN compares false and so raises no warning; FormatPercent shows it as "-".
    const bool scatters = load.spreadPercent > SPREAD_WARNING_PERCENT;
    if (scatters) {
      scattered.push_back(load.name);
    }
    // The spread ends in either "!" or a space, so that the digits stay aligned in a right-aligned
    // column whether a load is marked or not.
    rows.push_back({load.name, FramebufferText(load.settings), std::to_string(load.settings.objects),
                    std::to_string(s.frames), FormatFps(s.meanFps),
                    FormatPercent(load.spreadPercent) + (scatters ? "!" : " "), FormatMillisecs(s.medianMicrosecs),
                    FormatMillisecs(s.p1Microsecs), FormatMillisecs(s.p99Microsecs), FormatFps(s.onePercentLowFps),
                    Printed("%.2f", load.trianglesPerFrame * s.meanFps / 1e6)});
  }
  PrintAlignedTable(pStream, rows);
  fprintf(pStream, "\nScore %s FPS: the geometric mean of %zu loads' frame rates, spread %s over %u repeats%s\n",
          FormatFps(results.score.value).c_str(), results.loads.size(),
          FormatPercent(results.score.spreadPercent).c_str(), results.score.repeatsCounted,
          results.standardList ? "" : " (not the standard list: compare it only with runs of the same list)");
  if (!scattered.empty()) {
    std::string names;
    for (const std::string& name : scattered) {
      names += (names.empty() ? "" : ", ") + name;
    }
    fprintf(pStream, "Warning: the frame rate scattered by more than %.0f %% between repeats of %s; was the machine busy?\n",
            SPREAD_WARNING_PERCENT, names.c_str());
  }
  const std::string disturbed = LoadsWithKeysPressed(results);
  if (!disturbed.empty()) {
    fprintf(pStream, "Warning: keys were pressed while %s ran; their figures measure something else.\n",
            disturbed.c_str());
  }
  if (!results.complete) {
    fprintf(pStream, "Incomplete: the run was stopped; %zu of its %u loads have figures, measured until then.\n",
            results.loads.size(), results.loadsInList);
  }
}

std::string ResultsJson(const RunResults& results) {
  OrderedJson loads = OrderedJson::array();
  for (const LoadResult& load : results.loads) {
    loads.push_back(LoadJson(load));
  }
  // nlohmann takes a braced list of pairs that each start with a text for an object, which is how
  // the nested braces become objects. The ordered type keeps the keys in the order written here.
  const OrderedJson document = {
      {"format", RESULTS_FORMAT_NAME},
      {"schemaVersion", RESULTS_SCHEMA_VERSION},
      {"gridmark", {{"version", results.gridmarkVersion}, {"revision", results.sourceRevision}}},
      {"startedAt", results.startedAt},
      {"complete", results.complete},
      {"loadList", {{"file", results.loadList}, {"standard", results.standardList}, {"loads", results.loadsInList}}},
      {"method",
       {{"durationSeconds", results.durationSeconds},
        {"framesPerRepeat", results.framesPerRepeat},
        {"repeats", results.repeats},
        {"warmUpSeconds", results.warmUpSeconds},
        {"warmUpFrames", results.warmUpFrames},
        {"frameTime", "present to present, monotonic clock"},
        {"percentiles", "linear between the closest ranks of the sorted frame times"},
        {"onePercentLow", "frames per second of the slowest 1 % of the frames (at least one)"},
        {"spread", "sample standard deviation of the repeats' frame rates over their mean"},
        {"score", "geometric mean of the loads' frame rates"}}},
      {"system", SystemJson(results.system)},
      {"score",
       {{"value", results.score.value},
        {"spreadPercent", results.score.spreadPercent},
        {"repeatsCounted", results.score.repeatsCounted}}},
      {"loads", loads}};
  // Indents by one tab for each level.
  return document.dump(1, '\t') + "\n";
}

std::string ResultsCsv(const RunResults& results) {
  std::string csv = JoinCells({"load", "keys", "objects", "model", "shader", "framebuffer", "multisampling",
                               "repeats", "frames", "seconds", "mean_fps", "spread_percent", "median_ms", "p1_ms",
                               "p5_ms", "p95_ms", "p99_ms", "one_percent_low_fps", "min_ms", "max_ms", "stddev_ms",
                               "triangles_per_frame", "vertices_per_frame", "triangles_per_second",
                               "vertices_per_second"});
  for (const LoadResult& load : results.loads) {
    csv += JoinCells(CsvRow(load));
  }
  return csv;
}

bool ParseResults(const std::string& text, RunResults* pResults, std::string* pProblem) {
  try {
    // Parsed and read into a local object that is moved out only after the figures are computed,
    // so the caller's results stay untouched on failure. parse_error derives from exception, so
    // its handler has to come first to be reached.
    const Json document = Json::parse(text);
    RunResults results = {};
    ReadDocument(document, &results);
    ComputeResultStatistics(&results);
    *pResults = std::move(results);
    return true;
  } catch (const Json::parse_error& error) {
    *pProblem = "it is damaged or cut short: " + WithoutLibraryTag(error.what());
  } catch (const Json::exception& error) {
    *pProblem = "it is damaged: " + WithoutLibraryTag(error.what());
  } catch (const ResultsProblem& problem) {
    *pProblem = problem.message;
  }
  return false;
}

bool ReadResultsFile(const std::string& path, RunResults* pResults, std::string* pProblem) {
  std::string text;
  // The text is parsed only if it could be read, and the problem comes from whichever of the two
  // steps failed.
  return ReadFileText(WORKING_FOLDER, path.c_str(), MAX_RESULTS_FILE_BYTES, &text, pProblem) &&
         ParseResults(text, pResults, pProblem);
}

ResultsPaths ResultsPathsOf(const std::string& stem) {
  return {stem + ".json", stem + ".csv", stem + ".html"};
}

bool AnyResultsFileExists(const std::string& stem) {
  for (const std::string& path : StemFiles(stem)) {
    struct stat status;
    // lstat does not follow links, so a link whose target is gone still counts as a taken name.
    if (lstat(path.c_str(), &status) == 0) {
      return true;
    }
  }
  return false;
}

// Gives stems such as "gridmark-" plus the kind plus "-20250131-235959", in local time. Two runs
// within one second get the same stem, so the name is not sure to be free.
std::string DefaultResultsStem(const char* pKind, time_t time) {
  tm local;
  localtime_r(&time, &local);
  char stamp[32];
  strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
  return std::string("gridmark-") + pKind + "-" + stamp;
}

// Numbering starts at 2: for "run" it tries "run", then "run-2", "run-3" and so on, until none of
// the three files exists. The name may be taken again before it is used, hence the retries in
// WriteResultsFiles.
std::string FreeResultsStem(const std::string& stem) {
  std::string candidate = stem;
  for (uint32_t number = 2; AnyResultsFileExists(candidate); ++number) {
    candidate = stem + "-" + std::to_string(number);
  }
  return candidate;
}

WriteOutcome WriteNewFile(const std::string& path, const std::string& bytes, std::string* pProblem) {
  return WriteWholeFile(path, {{bytes.data(), bytes.size()}}, false, pProblem);
}

// Returns the stem really used, which may differ from the one asked for, or an empty text after
// reporting a failure. The contents are built once, before the first attempt.
std::string WriteResultsFiles(const RunResults& results, const std::string& stem, const std::string& reportHtml) {
  const std::vector<std::string> contents = {ResultsJson(results), ResultsCsv(results), reportHtml};
  std::string candidate = stem;
  // Each name taken meanwhile moves all three files on to a free stem; a
  // handful of races in a row means something else is going on.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::vector<std::string> paths = StemFiles(candidate);
    size_t done = 0;
    WriteOutcome outcome = WRITTEN;
    std::string problem;
    // Stops at the first file that is not written, so done is both the number of files written and
    // the index of the one that failed.
    while (done < paths.size() && (outcome = WriteNewFile(paths[done], contents[done], &problem)) == WRITTEN) {
      done += 1;
    }
    if (outcome == WRITTEN) {
      if (candidate != stem) {
        fprintf(stderr, "gridmark: %s.* appeared during the run; the results went to %s.* instead\n", stem.c_str(),
                candidate.c_str());
      }
      return candidate;
    }
    // Removes only the files this attempt wrote. If run.csv was taken, done is 1 and just run.json
    // goes; the file at index done may belong to somebody else.
    for (size_t i = 0; i < done; ++i) {
      unlink(paths[i].c_str());
    }
    if (outcome == WRITE_FAILED) {
      fprintf(stderr, "gridmark: cannot write %s: %s\n", paths[done].c_str(), problem.c_str());
      return "";
    }
    // Starts again from the stem asked for, not from the last candidate, so suffixes do not pile
    // up as in "run-2-2".
    candidate = FreeResultsStem(stem);
  }
  fprintf(stderr, "gridmark: cannot find a free name for the results beside %s\n", stem.c_str());
  return "";
}
