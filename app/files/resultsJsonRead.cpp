/*
 * Turns the JSON text of results files into run and A/B records, and refuses a document whose
 * members are of the wrong kind, out of range or at odds with each other. The parse functions at
 * the end hand the text to ParseDocument, which parses it and passes the document to a reader;
 * that reader works down through loads, repeats or slices. Along the way go the file's schema
 * version, which decides what members to expect, and a text such as "loads[2].repeats[0]", which
 * names the place in a refusal. Refuse throws a ResultsProblem, and ParseDocument turns it into
 * false and a message. Callers' records are assigned after the whole document was taken, so a
 * refused file leaves them as they were.
 */
#include "app/files/resultsJsonRead.h"

#include "app/figures/numberText.h"
#include "app/figures/runFigures.h"
#include "app/figures/sliceComparison.h"
#include "app/files/jsonFields.h"
#include "app/files/settingsJson.h"
#include "app/records/schema.h"
#include "app/records/validation.h"
#include "formats/file.h"
#include "platform/sensors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>

namespace {

using Json = nlohmann::json;

// A frame time outside these is no measurement of ours, and would take the
// figures derived from it beyond what a double holds.
constexpr double MIN_FRAME_MICROSECS = 0.001;
// In microseconds: 3600 seconds of 1000000 each, so one hour, while the minimum of 0.001 is one
// nanosecond. The refusals below spell these limits out in words, so a change here needs a change
// there.
constexpr double MAX_FRAME_MICROSECS = 3600e6;

// The display's timing (schema 2).

// A count that is null where the display said nothing of its frames.
bool CountOrNullAt(const Json& object, const char* pName, const std::string& where, uint32_t* pCount) {
  // On null the caller's count is left alone, so it must hold a sensible value beforehand;
  // ReadRepeatPresent zeroes its span for this.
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
  // Both counts are read before they are combined: inside one && a null framesShown would keep
  // framesDiscarded from being read at all.
  const bool shown = CountOrNullAt(object, "framesShown", where, &span.framesShown);
  const bool discarded = CountOrNullAt(object, "framesDiscarded", where, &span.framesDiscarded);
  // One null among the three makes the whole span unreported. A count that was given still stays
  // in the span, so use the numbers only after looking at reported.
  span.reported = shown && discarded && !Member(object, "shownAtMicrosecs", where).is_null();
  if (!span.reported) {
    return span;
  }
  for (const Json& time : ListAt(object, "shownAtMicrosecs", where)) {
    // The limit is on the size of the time, not its sign: -500 passes, as a time before the
    // repeat's start. The list built so far gives the index for the message, since each earlier
    // time was pushed.
    if (!time.is_number() || !(std::fabs(time.get<double>()) <= MAX_FRAME_MICROSECS)) {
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

RunPresent ReadRunPresent(const Json& object, const std::string& where, int fileVersion) {
  RunPresent present = {};
  // Set for any file that has the member. ReadDocument does not call this for files without it,
  // and their present keeps its default.
  present.known = true;
  present.mode = TextAt(object, "mode", where);
  // A null refresh rate becomes 0, so 0 means unknown to whoever divides by it, and only rates
  // below 0 are refused.
  present.refreshHz = Member(object, "refreshHz", where).is_null() ? 0 : NumberAt(object, "refreshHz", where);
  if (present.refreshHz < 0) {
    Refuse(where + ".refreshHz is below 0");
  }
  // Files from before the flag count as paced by the refresh. The version test must come first,
  // since it keeps the flag from being looked up where it was not written.
  present.refreshPaces = fileVersion < GPU_JUDGED_SCHEMA_VERSION || FlagAt(object, "refreshPaces", where);
  present.feedback = TextOrNullAt(object, "feedback", where);
  present.framesShown = CountAt(object, "framesShown", where);
  present.shownWithVsync = CountAt(object, "shownWithVsync", where);
  present.shownWithHardwareClock = CountAt(object, "shownWithHardwareClock", where);
  present.shownZeroCopy = CountAt(object, "shownZeroCopy", where);
  return present;
}

// A list of a time per frame, one for each of the repeat's frames or none;
// null where the time is not known, when nullAllowed.
std::vector<double> FrameTimesAt(const Json& object, const char* pName, const std::string& where, size_t frames,
                                 bool nullAllowed) {
  // An empty list passes for any number of frames and comes back empty, so callers must look at
  // the size before they index by frame.
  const Json& list = ListAt(object, pName, where);
  if (!list.empty() && list.size() != frames) {
    Refuse(where + "." + pName + " holds " + std::to_string(list.size()) + " times for " + std::to_string(frames) +
           " frames");
  }
  std::vector<double> times;
  times.reserve(frames);
  for (const Json& time : list) {
    // An unknown time keeps its place as NaN, so index i still means frame i: 10, null, 12 becomes
    // 10, NaN, 12. Where null is not allowed it falls through to the refusal, as it is no number.
    if (nullAllowed && time.is_null()) {
      times.push_back(NAN);
    } else if (time.is_number() && time.get<double>() >= 0 && time.get<double>() <= MAX_FRAME_MICROSECS) {
      times.push_back(time.get<double>());
    } else {
      Refuse(where + "." + pName + "[" + std::to_string(times.size()) + "] is not a time from 0 to 1 hour");
    }
  }
  return times;
}

// How far the timer query's times held; unknown in files from before it was
// kept, and in those written again from one (null).
RunGpuJudgement ReadGpuJudgement(const Json& object, const std::string& where, int fileVersion) {
  RunGpuJudgement judgement = {.known = false, .judged = {}, .gaveWayDuring = ""};
  // The version is tested first, so an older file is not asked for a member it does not have.
  // Unknown is kept apart from judged with no refusals by the known flag.
  if (fileVersion < GPU_JUDGED_SCHEMA_VERSION || Member(object, "gpuFramesJudged", where).is_null()) {
    return judgement;
  }
  judgement.known = true;
  GpuTimeJudged& judged = judgement.judged;
  // The upper limit is that of a signed 64-bit number, the kind WholeNumberAt takes its limits in,
  // though the record holds an unsigned one.
  judged.frames = static_cast<uint64_t>(WholeNumberAt(object, "gpuFramesJudged", where, 0, INT64_MAX));
  const Json& refused = Member(object, "gpuFramesRefused", where);
  uint64_t refusedFrames = 0;
  // The refusals are an object with a count under each reason's name, so a reason added to the
  // enumeration is looked up in files of this version too, including those written before it.
  for (int r = FIRST_GPU_TIME_REFUSAL; r < NUM_GPU_TIME_REFUSALS; ++r) {
    const char* pName = GpuTimeRefusalName(static_cast<GpuTimeRefusal>(r));
    judged.refused[r] = static_cast<uint64_t>(WholeNumberAt(refused, pName, where + ".gpuFramesRefused", 0,
                                                            static_cast<int64_t>(judged.frames)));
    refusedFrames += judged.refused[r];
  }
  // The counts are held to the total one by one and then together: of 10 judged frames, 6 refused
  // for one reason and 5 for another pass singly, but their sum of 11 does not.
  if (refusedFrames > judged.frames) {
    Refuse(where + ".gpuFramesRefused counts more frames than were judged");
  }
  judged.gaveWay = FlagAt(object, "gpuTimeGaveWay", where);
  judgement.gaveWayDuring = TextOrNullAt(object, "gpuTimeGaveWayDuring", where);
  judged.startStamps = FlagAt(object, "gpuStartStamps", where);
  return judgement;
}

// When a repeat of a run in rounds started; files from before rounds do not say.
// A file written again from an older one keeps its starts unknown: null.
double ReadStartSeconds(const Json& object, const std::string& where, int fileVersion) {
  // NaN and not 0 stands for unknown, since 0 is a proper start: that of a repeat beginning with
  // the run.
  if (fileVersion < ROUNDS_SCHEMA_VERSION || Member(object, "startSeconds", where).is_null()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double seconds = NumberAt(object, "startSeconds", where);
  if (seconds < 0) {
    Refuse(where + ".startSeconds is before the run's start");
  }
  return seconds;
}

// A file of this version written before pauses were kept knew of none.
void ReadPauses(const Json& object, const std::string& where, int fileVersion, RepeatResult* pRepeat) {
  // Returning here leaves the pause fields of the repeat at their defaults. The second test is
  // needed because the version alone does not tell whether the file has the member.
  if (fileVersion < PAUSE_SCHEMA_VERSION || !object.contains("pauses")) {
    return;
  }
  pRepeat->pauses = static_cast<uint32_t>(WholeNumberAt(object, "pauses", where, 0, UINT32_MAX));
  pRepeat->pausedSeconds = NumberAt(object, "pausedSeconds", where);
  // Pauses and paused time must both be zero or both be above it: 2 pauses of 1.5 seconds pass,
  // while 2 pauses of 0 seconds or 0 pauses of 1.5 seconds are refused.
  if (!(pRepeat->pausedSeconds >= 0) || (pRepeat->pauses == 0) != (pRepeat->pausedSeconds == 0)) {
    Refuse(where + ".pausedSeconds is no time of its pauses");
  }
}

// The measured frames' times; a list without any where that is allowed.
std::vector<double> FrameMicrosecsAt(const Json& object, const std::string& where, bool emptyAllowed) {
  // Unlike the times of a split, a frame's own time can be neither null nor 0, so a rate worked
  // out as 1000000 divided by it stays finite.
  const Json& times = ListAt(object, "frameMicrosecs", where);
  if (times.empty() && !emptyAllowed) {
    Refuse(where + ".frameMicrosecs holds no frame");
  }
  std::vector<double> frames;
  frames.reserve(times.size());
  for (const Json& time : times) {
    // Written as negated comparisons so that a value which compares with nothing, as NaN does, is
    // refused too.
    if (!time.is_number() || !(time.get<double>() >= MIN_FRAME_MICROSECS) ||
        !(time.get<double>() <= MAX_FRAME_MICROSECS)) {
      Refuse(where + ".frameMicrosecs[" + std::to_string(frames.size()) +
             "] is not a frame time from 1 nanosecond to 1 hour");
    }
    frames.push_back(time.get<double>());
  }
  return frames;
}

RepeatResult ReadRepeat(const Json& object, const std::string& where, int fileVersion) {
  RepeatResult repeat;
  repeat.startSeconds = ReadStartSeconds(object, where, fileVersion);
  ReadPauses(object, where, fileVersion, &repeat);
  repeat.complete = FlagAt(object, "complete", where);
  repeat.keysPressed = TextAt(object, "keysPressed", where);
  // Must come before the display's timing and the split: the first falls back on the number of
  // frames, and the second checks its lists against it.
  repeat.frameMicrosecs = FrameMicrosecsAt(object, where, false);
  // Version 2 files from before the display's timing was kept have none.
  if (fileVersion >= PRESENT_SCHEMA_VERSION && object.contains("present")) {
    repeat.present = ReadRepeatPresent(Member(object, "present", where), where + ".present");
  } else {
    // Without the member the only thing known is how many frames were drawn, so framesRendered is
    // the number of measured frames and reported is false; the zeros are not measured counts.
    repeat.present = {.reported = false,
                      .framesRendered = static_cast<uint32_t>(repeat.frameMicrosecs.size()),
                      .framesShown = 0,
                      .framesDiscarded = 0,
                      .shownAtMicrosecs = {}};
  }
  // A version 1 repeat keeps an empty split, so code that reads the split must cope with lists
  // shorter than frameMicrosecs.
  if (fileVersion >= 2) {
    repeat.split =
        ReadSplit(Member(object, "split", where), where + ".split", repeat.frameMicrosecs.size(), fileVersion);
  }
  return repeat;
}

// ---------------------------------------------------------------------------
// Conditions, from schema version 2 on

constexpr int CONDITIONS_SINCE = 2;
// No run of ours comes near: ten days of samples, a run's worth of sensors.
constexpr size_t MAX_SAMPLES = 1000000;
// Checked before the sensors are read, since each of them brings a list of values as long as the
// list of samples.
constexpr size_t MAX_SENSORS = 1024;
// About 115 days. It bounds the times of samples and sensor losses, and the spans of loads and
// repeats.
constexpr double MAX_RUN_SECONDS = 1e7;

// Numbers from lowest to highest, or null for unknown (NaN), count of them.
std::vector<double> ReadingsAt(const Json& object, const char* pName, const std::string& where, size_t count,
                               double lowest, double highest) {
  // The list must be exactly as long as the list of samples, because a reading has no time of its
  // own: values[i] was read at seconds[i].
  const Json& list = ListAt(object, pName, where);
  if (list.size() != count) {
    Refuse(where + "." + pName + " holds " + std::to_string(list.size()) + " values for " + std::to_string(count) +
           " samples");
  }
  std::vector<double> values;
  values.reserve(count);
  for (const Json& value : list) {
    // Both limits are themselves allowed. Null is let through here for every series, so a caller
    // that cannot do with an unknown value has to look for NaN itself, as ReadConditions does for
    // its seconds.
    if (!value.is_null() && !(value.is_number() && value.get<double>() >= lowest && value.get<double>() <= highest)) {
      Refuse(where + "." + pName + "[" + std::to_string(values.size()) + "] is not null or a reading from " +
             FormatNumber("%g", lowest) + " to " + FormatNumber("%g", highest));
    }
    values.push_back(value.is_null() ? NAN : value.get<double>());
  }
  return values;
}

SensorKind KindAt(const Json& object, const std::string& where) {
  const std::string name = TextAt(object, "kind", where);
  // Finds the kind by its name in the table, whose index is the enumeration's value; the two must
  // stay in the same order. Falling out of the loop means no name matched, and as Refuse throws,
  // no value need be returned.
  for (int kind = FIRST_SENSOR_KIND; kind < NUM_SENSOR_KINDS; ++kind) {
    if (name == sensorKinds[kind].pName) {
      return static_cast<SensorKind>(kind);
    }
  }
  Refuse(where + ".kind '" + name + "' is no kind of sensor");
}

// When the sensor was read no more, from SENSOR_LOSS_SCHEMA_VERSION on: a
// loss at a sample, at most one a sample.
std::vector<SensorLossRecord> LossesAt(const Json& sensor, const std::string& where, int fileVersion,
                                       size_t samples) {
  std::vector<SensorLossRecord> losses;
  // An empty list from an older file means that losses were not recorded, which is not the same as
  // a sensor that was read to the end.
  if (fileVersion < SENSOR_LOSS_SCHEMA_VERSION) {
    return losses;
  }
  const Json& list = ListAt(sensor, "losses", where);
  // Tested before the loop, so an overlong list is refused as a whole and not read loss by loss.
  if (list.size() > samples) {
    Refuse(where + ".losses holds more losses than the " + std::to_string(samples) + " samples");
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string at = where + ".losses[" + std::to_string(i) + "]";
    const double seconds = NumberAt(list[i], "seconds", at);
    if (!(seconds >= 0 && seconds <= MAX_RUN_SECONDS)) {
      Refuse(at + ".seconds is no time within a run");
    }
    const std::string reason = TextAt(list[i], "reason", at);
    int known = FIRST_SENSOR_LOSS_REASON;
    // The bound is tested before the name, so the table is not read past its end. A reason that
    // fits none leaves known at NUM_SENSOR_LOSS_REASONS, which the next test refuses.
    while (known < NUM_SENSOR_LOSS_REASONS && reason != sensorLossNames[known]) {
      known += 1;
    }
    if (known == NUM_SENSOR_LOSS_REASONS) {
      Refuse(at + ".reason '" + reason + "' is no reason a sensor is lost for");
    }
    losses.push_back({seconds, static_cast<SensorLossReason>(known)});
  }
  return losses;
}

ConditionsSeries ReadConditions(const Json& document, int fileVersion) {
  ConditionsSeries series = {};
  // Null is how a file of a newer version says that no conditions were sampled. Both ways out
  // return a series with sampled unset and empty lists.
  if (fileVersion < CONDITIONS_SINCE || Member(document, "conditions", "the file").is_null()) {
    return series;
  }
  const Json& object = document["conditions"];
  const std::string where = "conditions";
  series.sampled = true;
  // The length of this list sets the number of samples, and the rates, the load averages and each
  // sensor's values are then held to it.
  const size_t count = ListAt(object, "seconds", where).size();
  // Comes before the readings are taken, as ReadingsAt reserves room for count values at once.
  if (count == 0 || count > MAX_SAMPLES) {
    Refuse(where + ".seconds holds no sample, or more than " + std::to_string(MAX_SAMPLES));
  }
  series.seconds = ReadingsAt(object, "seconds", where, count, 0, MAX_RUN_SECONDS);
  for (size_t i = 0; i < count; ++i) {
    // ReadingsAt lets null through as NaN, but a sample without a time is of no use, so it is
    // refused here. Times may repeat but not go back: 0, 1, 1, 2 passes, while 0, 2, 1 is refused
    // at seconds[2].
    if (std::isnan(series.seconds[i]) || (i > 0 && series.seconds[i] < series.seconds[i - 1])) {
      Refuse(where + ".seconds[" + std::to_string(i) + "] is unknown or earlier than the sample before");
    }
  }
  // The upper limit matches the shortest frame time taken above: one frame per 0.001 microseconds
  // makes 1e9 frames a second.
  series.framesPerSecond = ReadingsAt(object, "framesPerSecond", where, count, 0, 1e9);
  series.loadAverage = ReadingsAt(object, "loadAverage", where, count, 0, 1e6);
  const Json& sensors = ListAt(object, "sensors", where);
  if (sensors.size() > MAX_SENSORS) {
    Refuse(where + ".sensors holds more than " + std::to_string(MAX_SENSORS) + " sensors");
  }
  for (size_t i = 0; i < sensors.size(); ++i) {
    const std::string at = where + ".sensors[" + std::to_string(i) + "]";
    // Read before the rest of the sensor, because the kind decides the range its values must lie
    // in.
    const SensorKind kind = KindAt(sensors[i], at);
    const SensorKindInfo& info = sensorKinds[kind];
    series.sensors.push_back({.name = TextAt(sensors[i], "name", at),
                              .kind = kind,
                              .governor = TextOrNullAt(sensors[i], "governor", at),
                              .values = ReadingsAt(sensors[i], "values", at, count, info.lowest, info.highest),
                              .losses = LossesAt(sensors[i], at, fileVersion, count)});
  }
  return series;
}

TimeSpan ReadSpan(double start, double end, const std::string& where) {
  // Checks the whole chain 0 <= start <= end <= MAX_RUN_SECONDS in one negated test, so NaN at
  // either end is refused as well. A span of no length, such as 5 to 5, passes.
  if (!(start >= 0 && start <= end && end <= MAX_RUN_SECONDS)) {
    Refuse(where + " is no span of seconds within a run");
  }
  return {.startSeconds = start, .endSeconds = end};
}

LoadConditions ReadLoadConditions(const Json& object, const std::string& where, size_t repeats) {
  LoadConditions conditions = {};
  // A load without conditions is null in the file and gives an empty repeatSpans, whatever its
  // number of repeats; look at the size before indexing it by repeat.
  if (object.is_null()) {
    return conditions;
  }
  conditions.span = ReadSpan(NumberAt(object, "startSeconds", where), NumberAt(object, "endSeconds", where), where);
  const Json& spans = ListAt(object, "repeatSpans", where);
  // Spans belong to repeats by position, so there must be exactly one for each.
  if (spans.size() != repeats) {
    Refuse(where + ".repeatSpans holds " + std::to_string(spans.size()) + " spans for " + std::to_string(repeats) +
           " repeats");
  }
  for (size_t i = 0; i < spans.size(); ++i) {
    const std::string at = where + ".repeatSpans[" + std::to_string(i) + "]";
    // The order matters: size and index mean what is wanted only for an array, and the two
    // elements may be touched only once the size is known to be 2.
    if (!spans[i].is_array() || spans[i].size() != 2 || !spans[i][0].is_number() || !spans[i][1].is_number()) {
      Refuse(at + " is not two numbers");
    }
    conditions.repeatSpans.push_back(ReadSpan(spans[i][0].get<double>(), spans[i][1].get<double>(), at));
  }
  return conditions;
}

StressResult ReadStress(const Json& document, int fileVersion) {
  StressResult stress = {};
  // A file says with null that it has no stress result, so an object that is there must count at
  // least one loop.
  if (fileVersion >= CONDITIONS_SINCE && !Member(document, "stress", "the file").is_null()) {
    stress.loops = static_cast<uint32_t>(WholeNumberAt(document["stress"], "loops", "stress", 1, UINT32_MAX));
  }
  return stress;
}

// ---------------------------------------------------------------------------

LoadResult ReadLoad(const Json& object, const std::string& where, int fileVersion) {
  LoadResult load = {};
  load.name = TextAt(object, "name", where);
  load.keys = TextAt(object, "keys", where);
  // The place text grows with each step down, here to "loads[0].settings", so a refusal deep
  // inside still names the full path to the value.
  load.settings = ReadLoadSettings(Member(object, "settings", where), where + ".settings", fileVersion);
  load.trianglesPerFrame = NumberAt(object, "trianglesPerFrame", where);
  load.verticesPerFrame = NumberAt(object, "verticesPerFrame", where);
  const Json& repeats = ListAt(object, "repeats", where);
  if (repeats.empty()) {
    Refuse(where + ".repeats holds no repeat");
  }
  for (size_t i = 0; i < repeats.size(); ++i) {
    // A single bad repeat refuses the whole file; none is skipped, so positions in load.repeats
    // are those in the file.
    load.repeats.push_back(ReadRepeat(repeats[i], where + ".repeats[" + std::to_string(i) + "]", fileVersion));
  }
  if (fileVersion >= CONDITIONS_SINCE) {
    // Given the number of repeats just read, which the spans must match. Version 1 loads are left
    // with empty conditions.
    load.conditions = ReadLoadConditions(Member(object, "conditions", where), where + ".conditions", repeats.size());
  }
  load.validation = ReadValidation(object, where, fileVersion);
  return load;
}

// Loads a run could not measure, from AVAILABILITY_SCHEMA_VERSION on; an
// earlier file lists none, nor does one of that version from before they
// were kept. A name must be no measured load's either.
std::vector<UnavailableLoad> ReadUnavailableLoads(const Json& document, int fileVersion, std::set<std::string>* pNames) {
  std::vector<UnavailableLoad> unavailable;
  // The version test alone is not enough, since files of this very version may lack the list.
  if (fileVersion < AVAILABILITY_SCHEMA_VERSION || !document.contains("loadsNotAvailable")) {
    return unavailable;
  }
  const Json& loads = ListAt(document, "loadsNotAvailable", "the file");
  for (size_t i = 0; i < loads.size(); ++i) {
    const std::string where = "loadsNotAvailable[" + std::to_string(i) + "]";
    unavailable.push_back({.name = TextAt(loads[i], "name", where),
                           .keys = TextAt(loads[i], "keys", where),
                           .reason = TextAt(loads[i], "reason", where)});
    // The set arrives holding the names of the measured loads, and each name read is added to it.
    // So a name is refused both when it was measured and when it stands twice in this list.
    if (!pNames->insert(unavailable.back().name).second) {
      Refuse(where + ".name '" + unavailable.back().name + "' is given to an earlier load too");
    }
  }
  return unavailable;
}

std::string ReadableVersions() {
  const std::string newest = std::to_string(RESULTS_SCHEMA_VERSION);
  return RESULTS_SCHEMA_VERSION == 1 ? "version 1" : "versions 1 to " + newest;
}

// The file's schema version, one this gridmark reads.
int CheckFormat(const Json& document) {
  // Tested from left to right: contains guards the lookup after it, because indexing a constant
  // JSON object by a name it lacks is undefined in nlohmann::json.
  if (!document.is_object() || !document.contains("format") || document["format"] != RESULTS_FORMAT_NAME) {
    Refuse("it is not a gridmark results file");
  }
  const Json& version = Member(document, "schemaVersion", "the file");
  // The test for an integer must come first: get would cut 2.5 down to 2 and let it pass as
  // version 2. Limits are checked in 64 bits, before the value is narrowed to int.
  if (!version.is_number_integer() || version.get<int64_t>() < 1 || version.get<int64_t>() > RESULTS_SCHEMA_VERSION) {
    Refuse("it has results schema version " + version.dump() + "; this gridmark reads " + ReadableVersions());
  }
  return static_cast<int>(version.get<int64_t>());
}

void ReadDocument(const Json& document, RunResults* pResults) {
  // First of all, since the version decides which of the members below are expected.
  const int fileVersion = CheckFormat(document);
  const Json& program = Member(document, "gridmark", "the file");
  pResults->gridmarkVersion = TextAt(program, "version", "gridmark");
  pResults->sourceRevision = TextAt(program, "revision", "gridmark");
  pResults->startedAt = TextAt(document, "startedAt", "the file");
  pResults->complete = FlagAt(document, "complete", "the file");
  // Files that do not have the member count as not in progress. An incomplete run with this unset
  // is one that ended early or came from a file that does not say.
  pResults->inProgress = fileVersion >= AVAILABILITY_SCHEMA_VERSION && document.contains("inProgress") &&
                         FlagAt(document, "inProgress", "the file");
  if (pResults->complete && pResults->inProgress) {
    Refuse("the file says its run is complete and still in progress");
  }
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
  if (fileVersion >= PRESENT_SCHEMA_VERSION && document.contains("present")) {
    pResults->present = ReadRunPresent(Member(document, "present", "the file"), "present", fileVersion);
  }
  // Version 1 files have no timeSplit, so their gpuTimeSource stays empty and their gpuJudgement
  // at its default.
  if (fileVersion >= 2) {
    const Json& timeSplit = Member(document, "timeSplit", "the file");
    pResults->gpuTimeSource = TextAt(timeSplit, "gpuTimeSource", "timeSplit");
    pResults->gpuJudgement = ReadGpuJudgement(timeSplit, "timeSplit", fileVersion);
  }
  // Older files yield false without the rounds object being looked up.
  pResults->repeatsInRounds = fileVersion >= ROUNDS_SCHEMA_VERSION &&
                              FlagAt(Member(document, "rounds", "the file"), "repeatsInRounds", "rounds");
  const Json& loads = ListAt(document, "loads", "the file");
  // Gathers the names of measured loads here and is then handed on to ReadUnavailableLoads, so
  // that call has to stay after this loop.
  std::set<std::string> names;
  for (size_t i = 0; i < loads.size(); ++i) {
    const std::string where = "loads[" + std::to_string(i) + "]";
    pResults->loads.push_back(ReadLoad(loads[i], where, fileVersion));
    // Comparisons find loads by name.
    if (!names.insert(pResults->loads.back().name).second) {
      Refuse(where + ".name '" + pResults->loads.back().name + "' is given to an earlier load too");
    }
  }
  pResults->unavailableLoads = ReadUnavailableLoads(document, fileVersion, &names);
  pResults->conditions = ReadConditions(document, fileVersion);
  pResults->stress = ReadStress(document, fileVersion);
}

RunResults ReadRun(const Json& document) {
  RunResults results = {};
  ReadDocument(document, &results);
  // Statistics are worked out from the frames that were read and not taken from the file, so the
  // figures of old files follow the present formulas. It needs the whole run, and so comes last.
  ComputeResultStatistics(&results);
  return results;
}

// Only answers, without refusing, so that ReadRunsFile can choose by it. Text that is JSON but no
// object gives false too, and is then refused by CheckFormat.
bool IsAbDocument(const Json& document) {
  return document.is_object() && document.contains("format") && document["format"] == AB_RESULTS_FORMAT_NAME;
}

// "NAME": "VALUE" members as NAME=VALUE assignments.
std::vector<std::string> ReadEnvironment(const Json& object, const std::string& where) {
  // An array could be walked with items() as well, with its indexes as names, so it has to be
  // turned away here.
  if (!object.is_object()) {
    Refuse(where + " is not an object");
  }
  std::vector<std::string> assignments;
  // nlohmann::json keeps members sorted by name, so the assignments come in that order and not in
  // the file's: B of "2" followed by A of "1" gives A=1, B=2.
  for (const auto& [name, value] : object.items()) {
    if (!value.is_string()) {
      Refuse(where + "." + name + " is not a text");
    }
    assignments.push_back(name + "=" + value.get<std::string>());
  }
  return assignments;
}

// The A/B file's schema version, one this gridmark reads.
int CheckAbVersion(const Json& document) {
  const Json& version = Member(document, "schemaVersion", "the file");
  // The lower limit is the version that brought rounds, not 1 as for a single run. The number also
  // tells the two A/B layouts apart: below SLICES_SCHEMA_VERSION the file is of rounds, from there
  // on of slices.
  if (!version.is_number_integer() || version.get<int64_t>() < ROUNDS_SCHEMA_VERSION ||
      version.get<int64_t>() > RESULTS_SCHEMA_VERSION) {
    Refuse("it has A/B results schema version " + version.dump() + "; this gridmark reads versions " +
           std::to_string(ROUNDS_SCHEMA_VERSION) + " to " + std::to_string(RESULTS_SCHEMA_VERSION));
  }
  return static_cast<int>(version.get<int64_t>());
}

void ReadAbRoundsDocument(const Json& document, AbRoundsResults* pResults) {
  pResults->startedAt = TextAt(document, "startedAt", "the file");
  pResults->complete = FlagAt(document, "complete", "the file");
  pResults->order = TextAt(document, "order", "the file");
  const Json& sides = ListAt(document, "sides", "the file");
  // Names, environments and sides are filled in step below, so the same index finds one side in
  // all three.
  if (sides.size() != 2) {
    Refuse("the file.sides holds " + std::to_string(sides.size()) + " sides, not 2");
  }
  for (size_t i = 0; i < sides.size(); ++i) {
    const std::string where = "sides[" + std::to_string(i) + "]";
    pResults->names.push_back(TextAt(sides[i], "name", where));
    pResults->environments.push_back(ReadEnvironment(Member(sides[i], "environment", where), where + ".environment"));
    try {
      // Each side holds a whole results document with its own format name and schema version.
      // ReadRun checks those itself, which is why this function needs no version.
      pResults->sides.push_back(ReadRun(Member(sides[i], "results", where)));
    } catch (const ResultsProblem& problem) {
      // Refused again with the side put in front, since the inner message counts from the side's
      // own document: "loads[0].name ..." becomes "sides[1].results: loads[0].name ...".
      Refuse(where + ".results: " + problem.message);
    }
  }
}

// Of the slices layout, from SLICES_SCHEMA_VERSION on.

AbProtocol ReadProtocol(const Json& document) {
  const Json& object = Member(document, "protocol", "the file");
  const std::string where = "protocol";
  AbProtocol protocol = {};
  protocol.trials = static_cast<uint32_t>(WholeNumberAt(object, "trials", where, 1, UINT32_MAX));
  protocol.sliceSeconds = NumberAt(object, "sliceSeconds", where);
  // Stated as not above 0 rather than as 0 or below, which refuses NaN as well.
  if (!(protocol.sliceSeconds > 0)) {
    Refuse("protocol.sliceSeconds is not above 0");
  }
  protocol.pairsPerLoad = static_cast<uint32_t>(WholeNumberAt(object, "pairsPerLoad", where, 1, UINT32_MAX));
  protocol.durationSeconds = NumberAt(object, "durationSeconds", where);
  const Json& seed = Member(object, "seed", where);
  // Read by hand because a seed may use all 64 bits, and WholeNumberAt takes signed limits:
  // 18446744073709551615 is a proper seed that would not fit. The parser holds whole numbers
  // without a minus sign as unsigned, so this test also refuses -1 and 1.5.
  if (!seed.is_number_unsigned()) {
    Refuse("protocol.seed is not a whole number from 0 to " + std::to_string(UINT64_MAX));
  }
  protocol.seed = seed.get<uint64_t>();
  protocol.warmUpSeconds = NumberAt(object, "warmUpSeconds", where);
  protocol.warmUpFrames = CountAt(object, "warmUpFrames", where);
  return protocol;
}

std::vector<std::string> TextsAt(const Json& object, const char* pName, const std::string& where) {
  const Json& list = ListAt(object, pName, where);
  std::vector<std::string> texts;
  for (const Json& text : list) {
    if (!text.is_string()) {
      Refuse(where + "." + pName + "[" + std::to_string(texts.size()) + "] is not a text");
    }
    texts.push_back(text.get<std::string>());
  }
  return texts;
}

AbSideRecord ReadAbSide(const Json& object, AbSide side, const std::string& where) {
  AbSideRecord record;
  record.name = TextAt(object, "name", where);
  // A side is known by its place in the list, and the name must agree with it. A file with its
  // sides swapped is refused and not silently compared the wrong way round.
  if (record.name != AbSideName(side)) {
    Refuse(where + ".name is '" + record.name + "', not " + AbSideName(side));
  }
  record.environment = ReadEnvironment(Member(object, "environment", where), where + ".environment");
  record.system = ReadSystem(Member(object, "system", where), where + ".system");
  record.messages = TextsAt(object, "messages", where);
  const Json& children = ListAt(object, "children", where);
  for (size_t i = 0; i < children.size(); ++i) {
    const std::string at = where + ".children[" + std::to_string(i) + "]";
    // Trials count from 1. A child must have a start, but its end may be null, so the length of
    // its life cannot always be worked out.
    record.children.push_back({.trial = static_cast<uint32_t>(WholeNumberAt(children[i], "trial", at, 1, UINT32_MAX)),
                               .startSeconds = NumberAt(children[i], "startSeconds", at),
                               .endSeconds = NumberOrNullAt(children[i], "endSeconds", at),
                               .end = TextAt(children[i], "end", at)});
  }
  return record;
}

AbSetUp ReadSetUp(const Json& object, const std::string& where, int fileVersion) {
  AbSetUp setUp;
  setUp.ready = FlagAt(object, "ready", where);
  // This figure and the two per frame may be null, and nothing here ties them to ready; check the
  // figure itself before using it.
  setUp.warmUpFps = NumberOrNullAt(object, "warmUpFps", where);
  setUp.validation = ReadValidation(object, where, fileVersion);
  setUp.trianglesPerFrame = NumberOrNullAt(object, "trianglesPerFrame", where);
  setUp.verticesPerFrame = NumberOrNullAt(object, "verticesPerFrame", where);
  return setUp;
}

AbSide SideAt(const Json& object, const std::string& where) {
  const std::string name = TextAt(object, "side", where);
  // Compares with the same names ReadAbSide demands of the sides, so slices and sides cannot name
  // them differently.
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    if (name == AbSideName(static_cast<AbSide>(side))) {
      return static_cast<AbSide>(side);
    }
  }
  Refuse(where + ".side is '" + name + "', not A or B");
}

SliceRecord ReadSlice(const Json& object, const std::string& where, const AbProtocol& protocol, int fileVersion) {
  SliceRecord slice;
  // Pairs count from 1 to the protocol's pairsPerLoad, both included; with 4 pairs a load, 0 and 5
  // are refused.
  slice.pair = static_cast<uint32_t>(WholeNumberAt(object, "pair", where, 1, protocol.pairsPerLoad));
  slice.side = SideAt(object, where);
  slice.startSeconds = NumberAt(object, "startSeconds", where);
  slice.endSeconds = NumberAt(object, "endSeconds", where);
  if (slice.endSeconds < slice.startSeconds) {
    Refuse(where + " ends before it starts");
  }
  slice.droppedMicrosecs = NumberOrNullAt(object, "droppedMicrosecs", where);
  // Has to be read before the frames, as it decides whether an empty list of them is allowed.
  slice.complete = FlagAt(object, "complete", where);
  // A slice cut short may have drawn nothing.
  slice.frameMicrosecs = FrameMicrosecsAt(object, where, !slice.complete);
  // The split is held to the slice's own number of frames. For a slice without frames that number
  // is 0, so each of its lists must be empty too.
  slice.split = ReadSplit(Member(object, "split", where), where + ".split", slice.frameMicrosecs.size(), fileVersion);
  return slice;
}

AbLoadTrial ReadLoadTrial(const Json& object, const std::string& where, const AbProtocol& protocol,
                          int fileVersion) {
  AbLoadTrial trial = {};
  trial.trial = static_cast<uint32_t>(WholeNumberAt(object, "trial", where, 1, protocol.trials));
  const Json& setUp = Member(object, "setUp", where);
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    const char* pName = AbSideName(static_cast<AbSide>(side));
    // The set-ups are members named after the sides, not a list, so their order in the file does
    // not matter.
    trial.setUp[side] = ReadSetUp(Member(setUp, pName, where + ".setUp"), where + ".setUp." + pName, fileVersion);
  }
  trial.failed = TextOrNullAt(object, "failed", where);
  const Json& slices = ListAt(object, "slices", where);
  // Pair and side together make a slice unique: pair 1 of A and pair 1 of B both pass, a second
  // pair 1 of A does not. Missing slices are not refused, so a pair may turn up with one side
  // only.
  std::set<std::pair<uint32_t, int>> seen;
  for (size_t i = 0; i < slices.size(); ++i) {
    const std::string at = where + ".slices[" + std::to_string(i) + "]";
    trial.slices.push_back(ReadSlice(slices[i], at, protocol, fileVersion));
    if (!seen.emplace(trial.slices.back().pair, trial.slices.back().side).second) {
      Refuse(at + " is pair " + std::to_string(trial.slices.back().pair) + "'s " +
             AbSideName(trial.slices.back().side) + " slice a second time");
    }
  }
  return trial;
}

AbLoad ReadAbLoad(const Json& object, const std::string& where, const AbProtocol& protocol, int fileVersion) {
  AbLoad load;
  load.name = TextAt(object, "name", where);
  load.keys = TextAt(object, "keys", where);
  load.settings = ReadLoadSettings(Member(object, "settings", where), where + ".settings", fileVersion);
  const Json& trials = ListAt(object, "trials", where);
  // Trial numbers must differ within a load but need not be in order or without gaps, so find a
  // trial by its number and not by its position.
  std::set<uint32_t> seen;
  for (size_t i = 0; i < trials.size(); ++i) {
    const std::string at = where + ".trials[" + std::to_string(i) + "]";
    load.trials.push_back(ReadLoadTrial(trials[i], at, protocol, fileVersion));
    if (!seen.insert(load.trials.back().trial).second) {
      Refuse(at + " is trial " + std::to_string(load.trials.back().trial) + " a second time");
    }
  }
  return load;
}

AbResults ReadAbSlicesDocument(const Json& document, int fileVersion) {
  AbResults results = {};
  results.gridmarkVersion = TextAt(document, "gridmarkVersion", "the file");
  results.sourceRevision = TextAt(document, "sourceRevision", "the file");
  results.startedAt = TextAt(document, "startedAt", "the file");
  results.complete = FlagAt(document, "complete", "the file");
  results.loadList = TextAt(document, "loadList", "the file");
  results.standardList = FlagAt(document, "standardList", "the file");
  // Comes before the loads, because its numbers of trials and pairs are the limits their trials
  // and slices are checked against.
  results.protocol = ReadProtocol(document);
  const Json& sides = ListAt(document, "sides", "the file");
  // Guards the indexing below, which for a constant JSON array is not checked against its end.
  if (sides.size() != NUM_AB_SIDES) {
    Refuse("the file.sides holds " + std::to_string(sides.size()) + " sides, not 2");
  }
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    results.sides[side] = ReadAbSide(sides[side], static_cast<AbSide>(side), "sides[" + std::to_string(side) + "]");
  }
  const Json& loads = ListAt(document, "loads", "the file");
  std::set<std::string> names;
  for (size_t i = 0; i < loads.size(); ++i) {
    const std::string where = "loads[" + std::to_string(i) + "]";
    results.loads.push_back(ReadAbLoad(loads[i], where, results.protocol, fileVersion));
    if (!names.insert(results.loads.back().name).second) {
      Refuse(where + ".name '" + results.loads.back().name + "' is given to an earlier load too");
    }
  }
  results.conditions = ReadConditions(document, fileVersion);
  return results;
}

// Parses the text and hands the document to read, which refuses what it
// cannot take; false with the problem said.
template <typename Read>
bool ParseDocument(const std::string& text, Read read, std::string* pProblem) {
  // The parsed document lives only for the call to read, so read must copy out what it wants to
  // keep. parse_error is derived from Json::exception and has to be caught first, or broken text
  // would be reported like a value of the wrong type. Exceptions of other kinds, such as running
  // out of memory, pass through to the caller.
  try {
    read(Json::parse(text));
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

}  // namespace

SystemDescription ReadSystem(const nlohmann::json& object, const std::string& where) {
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
  // Of the system's members only this and mesaVersion are read in a way that takes null. The same
  // reader serves a run and each side of an A/B file of slices.
  system.boardModel = TextOrNullAt(object, "boardModel", where);
  system.mesaVersion = TextOrNullAt(object, "mesaVersion", where);
  return system;
}

// Files from before the split times hold none, and those from before the
// waits no waits.
FrameSplit ReadSplit(const nlohmann::json& object, const std::string& where, size_t frames, int fileVersion) {
  FrameSplit split;
  split.threadCpuMicrosecs = FrameTimesAt(object, "threadCpuMicrosecs", where, frames, false);
  split.processCpuMicrosecs = FrameTimesAt(object, "processCpuMicrosecs", where, frames, false);
  // Only GPU times may be unknown for single frames; a null among the CPU times or the waits is
  // refused.
  split.gpuMicrosecs = FrameTimesAt(object, "gpuMicrosecs", where, frames, true);
  split.gpuBusyPercent = NumberOrNullAt(object, "gpuBusyPercent", where);
  // In files from before the waits both lists stay empty, though the others may hold a time per
  // frame.
  if (fileVersion >= GPU_JUDGED_SCHEMA_VERSION) {
    split.waitMicrosecs = FrameTimesAt(object, "waitMicrosecs", where, frames, false);
    split.waitCpuMicrosecs = FrameTimesAt(object, "waitCpuMicrosecs", where, frames, false);
  }
  return split;
}

// A load of a file from before the check was not checked.
LoadValidation ReadValidation(const nlohmann::json& load, const std::string& where, int fileVersion) {
  LoadValidation validation;
  if (fileVersion < VALIDATION_SCHEMA_VERSION) {
    return validation;
  }
  const Json& object = Member(load, "validation", where);
  const std::string inside = where + ".validation";
  const std::string outcome = TextAt(object, "outcome", inside);
  // Steps through the outcomes until a name fits, with validation.outcome itself as the counter.
  // The bound is tested first, so no name is asked for the end marker, and reaching that marker
  // means the text is unknown.
  while (validation.outcome < NUM_VALIDATION_OUTCOMES && outcome != ValidationOutcomeName(validation.outcome)) {
    validation.outcome = static_cast<ValidationOutcome>(validation.outcome + 1);
  }
  if (validation.outcome == NUM_VALIDATION_OUTCOMES) {
    Refuse(inside + ".outcome '" + outcome + "' is none of gridmark's");
  }
  const bool compared = validation.outcome == VALIDATION_PASSED || validation.outcome == VALIDATION_FAILED;
  const bool masked = fileVersion >= MASKED_VALIDATION_SCHEMA_VERSION;
  // This outcome came with the masked check, so an older file that names it contradicts its own
  // version, even though the name is one the search above knows.
  if (validation.outcome == NOT_OFFERED && !masked) {
    Refuse(inside + ".outcome '" + outcome + "' is none of its schema version's");
  }
  if (compared) {
    // JSON cannot hold infinity, so null stands for it here: two images without any difference
    // have an infinite PSNR. It does not mean unknown, as null does for minPsnrDb below.
    validation.psnrDb = Member(object, "psnrDb", inside).is_null() ? INFINITY : NumberAt(object, "psnrDb", inside);
    validation.pixelsOffPercent = NumberAt(object, "pixelsOffPercent", inside);
  }
  // A check read from a file before the mask and written again holds what
  // that file did not measure as null: not known.
  if (compared && masked) {
    validation.outsidePixelsOffPercent = NumberOrNullAt(object, "outsidePixelsOffPercent", inside);
    validation.wholePsnrDb =
        Member(object, "wholePsnrDb", inside).is_null() ? INFINITY : NumberAt(object, "wholePsnrDb", inside);
    validation.minPsnrDb = NumberOrNullAt(object, "minPsnrDb", inside);
  }
  validation.reference = TextOrNullAt(object, "reference", inside);
  validation.detail = TextOrNullAt(object, "detail", inside);
  if (masked) {
    validation.likelyCause = TextOrNullAt(object, "likelyCause", inside);
  }
  return validation;
}

bool ParseResults(const std::string& text, RunResults* pResults, std::string* pProblem) {
  // The assignment happens after ReadRun has returned, so a refusal on the way leaves *pResults as
  // it was.
  return ParseDocument(text, [&](const Json& document) { *pResults = ReadRun(document); }, pProblem);
}

bool ReadResultsFile(const std::string& path, RunResults* pResults, std::string* pProblem) {
  std::string text;
  // The && stops at a file that could not be read: ReadFileText has then filled in the problem,
  // and parsing empty text would overwrite it.
  return ReadFileText(WORKING_FOLDER, path.c_str(), MAX_RESULTS_FILE_BYTES, &text, pProblem) &&
         ParseResults(text, pResults, pProblem);
}

bool ParseAbResults(const std::string& text, AbResults* pResults, std::string* pProblem) {
  return ParseDocument(
      text,
      [&](const Json& document) {
        if (!IsAbDocument(document)) {
          Refuse("it is not a gridmark A/B results file");
        }
        const int version = CheckAbVersion(document);
        // The overload is chosen by the type of the results: this one takes files of slices, the
        // next those of rounds, and each refuses the other's layout with its own message. Check
        // for the format first, since only an A/B file's version means this.
        if (version < SLICES_SCHEMA_VERSION) {
          Refuse("it is an A/B file of rounds (schema version " + std::to_string(version) +
                 ", from before slices): gridmark --compare reads its sides");
        }
        *pResults = ReadAbSlicesDocument(document, version);
      },
      pProblem);
}

bool ParseAbResults(const std::string& text, AbRoundsResults* pResults, std::string* pProblem) {
  return ParseDocument(
      text,
      [&](const Json& document) {
        if (!IsAbDocument(document)) {
          Refuse("it is not a gridmark A/B results file");
        }
        if (CheckAbVersion(document) >= SLICES_SCHEMA_VERSION) {
          Refuse("it is an A/B file of slices, not of rounds");
        }
        // Filled apart and moved at the end, because ReadAbRoundsDocument appends to its lists: a
        // refusal at the second side would otherwise leave the caller with the first one.
        AbRoundsResults results = {};
        ReadAbRoundsDocument(document, &results);
        *pResults = std::move(results);
      },
      pProblem);
}

bool ReadRunsFile(const std::string& path, std::vector<RunResults>* pRuns, std::vector<std::string>* pNames,
                  std::string* pProblem) {
  // Takes a single run or either A/B layout and gives runs and names in step: one run with an
  // empty name, or two sides with theirs.
  std::string text;
  if (!ReadFileText(WORKING_FOLDER, path.c_str(), MAX_RESULTS_FILE_BYTES, &text, pProblem)) {
    return false;
  }
  return ParseDocument(
      text,
      [&](const Json& document) {
        // A document that is not an A/B file is taken for a single run, so one that is neither
        // gets the message of ReadRun's format check.
        if (!IsAbDocument(document)) {
          *pRuns = {ReadRun(document)};
          *pNames = {""};
          return;
        }
        const int version = CheckAbVersion(document);
        // Sides measured in slices are first brought into the form of runs by AbSidesAsRuns, so
        // callers can compare them like the sides of a file of rounds.
        if (version >= SLICES_SCHEMA_VERSION) {
          *pRuns = AbSidesAsRuns(ReadAbSlicesDocument(document, version));
          *pNames = {AbSideName(SIDE_A), AbSideName(SIDE_B)};
          return;
        }
        // Both lists come from this one record and were filled side by side, which keeps each name
        // with its run after the moves.
        AbRoundsResults results = {};
        ReadAbRoundsDocument(document, &results);
        *pRuns = std::move(results.sides);
        *pNames = std::move(results.names);
      },
      pProblem);
}
