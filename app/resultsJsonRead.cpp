/*
 * Reads a results file's JSON into a RunResults, stopping at the first field that is missing, of
 * the wrong type or out of range. The small readers throw a ResultsProblem through the nested
 * ones, and ParseResults turns it into false and a message. CheckFormat runs first, and the schema
 * version it returns goes down to the settings and the repeats, where fields younger than the file
 * get substitutes instead of being read. Statistics stored in the file are not read:
 * ComputeResultStatistics runs on the frame times once the whole document is in.
 */
#include "app/results.h"

#include "formats/file.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <set>

namespace {

using Json = nlohmann::json;

// A frame time outside these is no measurement of ours, and would take the
// figures derived from it beyond what a double holds.
constexpr double MIN_FRAME_MICROSECS = 0.001;
// 3600 s in microseconds: the hour that the messages below speak of.
constexpr double MAX_FRAME_MICROSECS = 3600e6;

// Every field used is checked, and a problem names the field.
struct ResultsProblem {
  std::string message;
};

// Being noreturn, it lets a reader use the value straight after its check, without an else or a
// return.
[[noreturn]] void Refuse(const std::string& message) {
  throw ResultsProblem{message};
}

// The reference points into the document, which ParseResults keeps alive for the whole reading. A
// member that is null counts as present here; only an absent one is refused. where is the path so
// far, so a message reads like "loads[2].settings is missing".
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

std::string TextAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_string()) {
    Refuse(where + "." + pName + " is not a text");
  }
  return value.get<std::string>();
}

// Null becomes an empty text, the reverse of what the writer's TextOrNull does. The key itself
// must still be there, since Member refuses its absence.
std::string TextOrNullAt(const Json& object, const char* pName, const std::string& where) {
  return Member(object, pName, where).is_null() ? std::string() : TextAt(object, pName, where);
}

bool FlagAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_boolean()) {
    Refuse(where + "." + pName + " is not true or false");
  }
  return value.get<bool>();
}

double NumberAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  // A whole number passes as well, so 60 and 60.0 both read as 60.
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    Refuse(where + "." + pName + " is not a number");
  }
  return value.get<double>();
}

int64_t WholeNumberAt(const Json& object, const char* pName, const std::string& where, int64_t minimum,
                      int64_t maximum) {
  const Json& value = Member(object, pName, where);
  // nlohmann parses a number without a minus sign as unsigned, and one above INT64_MAX would turn
  // negative if read as int64_t: 18446744073709551615 would become -1 and pass the upper limit.
  // Such values are therefore compared unsigned, which needs a maximum of 0 or more. A number
  // written as 5.0 is a float to the library and does not fit.
  const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(maximum)
                                               : value.is_number_integer() && value.get<int64_t>() <= maximum;
  // The minimum is looked at only once the value is known to be an integer no greater than
  // maximum, so get<int64_t>() neither throws nor wraps.
  if (!fits || value.get<int64_t>() < minimum) {
    Refuse(where + "." + pName + " is not a whole number from " + std::to_string(minimum) + " to " +
           std::to_string(maximum));
  }
  return value.get<int64_t>();
}

uint32_t CountAt(const Json& object, const char* pName, const std::string& where) {
  // The limits passed make the cast exact.
  return static_cast<uint32_t>(WholeNumberAt(object, pName, where, 0, UINT32_MAX));
}

const Json& ListAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_array()) {
    Refuse(where + "." + pName + " is not a list");
  }
  return value;
}

// What a file from before a field's schema step means for it.
void SetEarlierValue(const SettingField& field, LoadSettings* pSettings) {
  // One double serves the numeric kinds and the flags, and is cast to the member's own type below;
  // texts have a field of their own.
  const double value = field.since.earlierValue;
  RenderState& state = pSettings->state;
  switch (field.kind) {
    case COUNT_SETTING:
      state.*field.pCount = static_cast<uint32_t>(value);
      break;
    case SIZE_SETTING:
      // Width and height both take the one earlier value.
      state.*field.pCount = static_cast<uint32_t>(value);
      state.*field.pHeight = static_cast<uint32_t>(value);
      break;
    case FLAG_SETTING:
      state.*field.pFlag = value != 0;
      break;
    case WHOLE_SETTING:
      state.*field.pWhole = static_cast<int32_t>(value);
      break;
    case TEXT_SETTING:
      pSettings->*field.pText = field.since.pEarlierText;
      break;
    default:
      break;
  }
}

// The counterpart of the writer's SettingsJson: the kind picks both the JSON type demanded and the
// member pointer that is followed. A new kind needs a case here, in SetEarlierValue and in
// SettingsJson, or the default passes over it silently.
void ReadSetting(const SettingField& field, const Json& object, const std::string& where, LoadSettings* pSettings) {
  RenderState& state = pSettings->state;
  const std::string name = field.pName;
  switch (field.kind) {
    case COUNT_SETTING:
      state.*field.pCount = CountAt(object, field.pName, where);
      break;
    case SIZE_SETTING:
      // A size is two members in the file: a field named "tile" is read from "tileWidth" and
      // "tileHeight". The joined text lives until the end of the statement, so c_str() stays valid
      // throughout the call.
      state.*field.pCount = CountAt(object, (name + "Width").c_str(), where);
      state.*field.pHeight = CountAt(object, (name + "Height").c_str(), where);
      break;
    case FLAG_SETTING:
      state.*field.pFlag = FlagAt(object, field.pName, where);
      break;
    case WHOLE_SETTING:
      state.*field.pWhole = static_cast<int32_t>(WholeNumberAt(object, field.pName, where, INT32_MIN, INT32_MAX));
      break;
    case TEXT_SETTING:
      pSettings->*field.pText = TextAt(object, field.pName, where);
      break;
    default:
      break;
  }
}

LoadSettings ReadSettings(const Json& object, const std::string& where, int fileVersion) {
  LoadSettings settings = {};
  for (const SettingField& field : settingFields) {
    // A field that came with version 2 is not looked for in a version 1 file, where ReadSetting
    // would refuse it as missing. From version 2 on it is required.
    if (fileVersion < field.since.version) {
      SetEarlierValue(field, &settings);
    } else {
      ReadSetting(field, object, where, &settings);
    }
  }
  return settings;
}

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
  // These two facts may be null in the file; the ones above must be texts or counts.
  system.boardModel = TextOrNullAt(object, "boardModel", where);
  system.mesaVersion = TextOrNullAt(object, "mesaVersion", where);
  return system;
}

// The display's timing (schema 2).

// A count that is null where the display said nothing of its frames.
bool CountOrNullAt(const Json& object, const char* pName, const std::string& where, uint32_t* pCount) {
  // On null *pCount keeps what it held, so the caller sets it beforehand.
  if (Member(object, pName, where).is_null()) {
    return false;
  }
  *pCount = CountAt(object, pName, where);
  return true;
}

// Shown times are microseconds from the repeat's start; a time beyond
// MAX_FRAME_MICROSECS is no measurement of ours.
PresentSpan ReadRepeatPresent(const Json& object, const std::string& where) {
  PresentSpan span = {};
  span.framesRendered = CountAt(object, "framesRendered", where);
  // Both counts are read before they are combined; joined in a single && the second would go
  // unchecked whenever the first is null.
  const bool shown = CountOrNullAt(object, "framesShown", where, &span.framesShown);
  const bool discarded = CountOrNullAt(object, "framesDiscarded", where, &span.framesDiscarded);
  // A null in any of the three makes the whole span unreported, and its times are then not read.
  span.reported = shown && discarded && !Member(object, "shownAtMicrosecs", where).is_null();
  if (!span.reported) {
    return span;
  }
  for (const Json& time : ListAt(object, "shownAtMicrosecs", where)) {
    // fabs lets through times before the repeat's start, down to an hour. The comparison is
    // written as a negated <= so that a NaN would be refused too.
    if (!time.is_number() || !(std::fabs(time.get<double>()) <= MAX_FRAME_MICROSECS)) {
      // Each accepted time is appended, so the vector's size is the index of the one being
      // refused.
      Refuse(where + ".shownAtMicrosecs[" + std::to_string(span.shownAtMicrosecs.size()) +
             "] is not a time within an hour of the repeat's start");
    }
    span.shownAtMicrosecs.push_back(time.get<double>());
  }
  if (span.framesShown + span.framesDiscarded > span.framesRendered ||
      span.shownAtMicrosecs.size() > span.framesShown) {
    Refuse(where + " counts more frames shown or discarded than rendered");
  }
  return span;
}

RunPresent ReadRunPresent(const Json& object, const std::string& where) {
  RunPresent present = {};
  // Set here because only files from PRESENT_SCHEMA_VERSION on reach this function.
  present.known = true;
  present.mode = TextAt(object, "mode", where);
  // 0 stands for a rate that is not known; the writer turns it back into null.
  present.refreshHz = Member(object, "refreshHz", where).is_null() ? 0 : NumberAt(object, "refreshHz", where);
  if (present.refreshHz < 0) {
    Refuse(where + ".refreshHz is below 0");
  }
  present.feedback = TextOrNullAt(object, "feedback", where);
  present.framesShown = CountAt(object, "framesShown", where);
  present.shownWithVsync = CountAt(object, "shownWithVsync", where);
  present.shownWithHardwareClock = CountAt(object, "shownWithHardwareClock", where);
  present.shownZeroCopy = CountAt(object, "shownZeroCopy", where);
  return present;
}

RepeatResult ReadRepeat(const Json& object, const std::string& where, int fileVersion) {
  RepeatResult repeat;
  repeat.complete = FlagAt(object, "complete", where);
  repeat.keysPressed = TextAt(object, "keysPressed", where);
  const Json& times = ListAt(object, "frameMicrosecs", where);
  // An empty list is refused here so that each repeat passed on to the statistics has at least one
  // frame.
  if (times.empty()) {
    Refuse(where + ".frameMicrosecs holds no frame");
  }
  repeat.frameMicrosecs.reserve(times.size());
  for (const Json& time : times) {
    // is_number comes first because get<double>() throws on a text, and the message would then no
    // longer name the field.
    if (!time.is_number() || !(time.get<double>() >= MIN_FRAME_MICROSECS) ||
        !(time.get<double>() <= MAX_FRAME_MICROSECS)) {
      Refuse(where + ".frameMicrosecs[" + std::to_string(repeat.frameMicrosecs.size()) +
             "] is not a frame time from 1 nanosecond to 1 hour");
    }
    repeat.frameMicrosecs.push_back(time.get<double>());
  }
  if (fileVersion >= PRESENT_SCHEMA_VERSION) {
    repeat.present = ReadRepeatPresent(Member(object, "present", where), where + ".present");
  } else {
    // Older files say nothing of the display: the span is marked unreported and the frames
    // rendered are taken from the number of frame times, 300 times giving 300 frames. The values
    // go by position, so they depend on the order of PresentSpan's members.
    repeat.present = {false, static_cast<uint32_t>(repeat.frameMicrosecs.size()), 0, 0, {}};
  }
  return repeat;
}

LoadResult ReadLoad(const Json& object, const std::string& where, int fileVersion) {
  LoadResult load = {};
  load.name = TextAt(object, "name", where);
  load.keys = TextAt(object, "keys", where);
  load.settings = ReadSettings(Member(object, "settings", where), where + ".settings", fileVersion);
  load.trianglesPerFrame = NumberAt(object, "trianglesPerFrame", where);
  load.verticesPerFrame = NumberAt(object, "verticesPerFrame", where);
  const Json& repeats = ListAt(object, "repeats", where);
  if (repeats.empty()) {
    Refuse(where + ".repeats holds no repeat");
  }
  // The index is kept for the path in messages, as in "loads[0].repeats[2].frameMicrosecs".
  for (size_t i = 0; i < repeats.size(); ++i) {
    load.repeats.push_back(ReadRepeat(repeats[i], where + ".repeats[" + std::to_string(i) + "]", fileVersion));
  }
  return load;
}

std::string ReadableVersions() {
  const std::string newest = std::to_string(RESULTS_SCHEMA_VERSION);
  return RESULTS_SCHEMA_VERSION == 1 ? "version 1" : "versions 1 to " + newest;
}

// The file's schema version, one this gridmark reads.
int CheckFormat(const Json& document) {
  // contains goes before the [] because a const nlohmann object must not be indexed with a key it
  // lacks.
  if (!document.is_object() || !document.contains("format") || document["format"] != RESULTS_FORMAT_NAME) {
    Refuse("it is not a gridmark results file");
  }
  const Json& version = Member(document, "schemaVersion", "the file");
  // An unsigned version above INT64_MAX turns negative in the conversion and is refused as below
  // 1. dump() in the message shows any JSON type as written, so a text "2" keeps its quotes.
  if (!version.is_number_integer() || version.get<int64_t>() < 1 || version.get<int64_t>() > RESULTS_SCHEMA_VERSION) {
    Refuse("it has results schema version " + version.dump() + "; this gridmark reads " + ReadableVersions());
  }
  return static_cast<int>(version.get<int64_t>());
}

void ReadDocument(const Json& document, RunResults* pResults) {
  // Checked before anything else, so that a file from a newer schema is refused for its version
  // and not for some field that changed.
  const int fileVersion = CheckFormat(document);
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
  if (fileVersion >= PRESENT_SCHEMA_VERSION) {
    pResults->present = ReadRunPresent(Member(document, "present", "the file"), "present");
  }
  const Json& loads = ListAt(document, "loads", "the file");
  std::set<std::string> names;
  for (size_t i = 0; i < loads.size(); ++i) {
    const std::string where = "loads[" + std::to_string(i) + "]";
    pResults->loads.push_back(ReadLoad(loads[i], where, fileVersion));
    // Comparisons find loads by name.
    if (!names.insert(pResults->loads.back().name).second) {
      Refuse(where + ".name '" + pResults->loads.back().name + "' is given to an earlier load too");
    }
  }
}

// nlohmann's messages begin with a tag that means nothing to a user.
std::string WithoutLibraryTag(const char* pMessage) {
  const char* pEnd = strstr(pMessage, "] ");
  return pMessage[0] == '[' && pEnd != nullptr ? pEnd + 2 : pMessage;
}

}  // namespace

// Returns false with *pProblem set when the text is refused; *pResults is assigned only after
// everything succeeded, so a failure leaves the caller's old results as they were. The handler for
// parse_error must stand before the one for its base class exception, which would otherwise take
// syntax errors too.
bool ParseResults(const std::string& text, RunResults* pResults, std::string* pProblem) {
  try {
    const Json document = Json::parse(text);
    RunResults results = {};
    ReadDocument(document, &results);
    // Needs every load and repeat in place, so it comes after the reading and before the results
    // are handed over.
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
  // The size limit bounds what is read into memory, and the && keeps the parser from running on a
  // file that could not be read.
  return ReadFileText(WORKING_FOLDER, path.c_str(), MAX_RESULTS_FILE_BYTES, &text, pProblem) &&
         ParseResults(text, pResults, pProblem);
}
