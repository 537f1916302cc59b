/*
 * Renders a finished RunResults as the JSON text of a results file. ResultsJson builds the
 * document from the objects that the smaller functions return, down to each repeat's frame times.
 * ordered_json keeps members in the order they are inserted, so the order in the code is the order
 * in the file. Key names, and which values may be null, form a contract with the readers in
 * resultsJsonRead.cpp, which refuse a missing key. Statistics, spread and score are copied as they
 * stand, so they must have been computed before.
 */
#include "app/resultsFormats.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {

using OrderedJson = nlohmann::ordered_json;

// Serves a whole load and a single repeat alike. The reader does not take these figures back, so
// they are there for other users of the file.
OrderedJson StatisticsJson(const FrameStatistics& statistics) {
  // nlohmann makes an object of a braced list when every element is a pair that starts with a
  // text; otherwise it would become an array.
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

// In the order of the settings' list.
OrderedJson SettingsJson(const LoadSettings& settings) {
  // Begun as an object so that it would be written as {} and not as null if no field were added.
  OrderedJson json = OrderedJson::object();
  for (const SettingField& field : settingFields) {
    const std::string name = field.pName;
    switch (field.kind) {
      case COUNT_SETTING:
        json[name] = settings.state.*field.pCount;
        break;
      case SIZE_SETTING:
        // A size has no member under its bare name: "tile" becomes "tileWidth" and "tileHeight",
        // the two names ReadSetting puts together.
        json[name + "Width"] = settings.state.*field.pCount;
        json[name + "Height"] = settings.state.*field.pHeight;
        break;
      case FLAG_SETTING:
        json[name] = settings.state.*field.pFlag;
        break;
      case WHOLE_SETTING:
        json[name] = settings.state.*field.pWhole;
        break;
      case TEXT_SETTING:
        json[name] = settings.*field.pText;
        break;
      default:
        break;
    }
  }
  return json;
}

// Absent facts are null rather than an empty text.
OrderedJson TextOrNull(const std::string& text) {
  // Both branches are wrapped because the two sides of ?: need a common type, which nullptr and a
  // string lack.
  return text.empty() ? OrderedJson(nullptr) : OrderedJson(text);
}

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

// The display's timing (schema 2).

OrderedJson NumberOrNull(double value) {
  // JSON has no notation for NaN or infinity, so a figure that could not be worked out is written
  // as null.
  return std::isfinite(value) ? OrderedJson(value) : OrderedJson(nullptr);
}

// Where the display says nothing of its frames, only the count rendered is
// known.
OrderedJson RepeatPresentJson(const PresentSpan& span) {
  // The unknown members are written as null and not left out, since the reader demands the keys
  // and takes a null as unreported. Zeros would claim that the display had shown no frame.
  if (!span.reported) {
    return OrderedJson{{"framesRendered", span.framesRendered},
                       {"framesShown", nullptr},
                       {"framesDiscarded", nullptr},
                       {"shownAtMicrosecs", nullptr}};
  }
  return OrderedJson{{"framesRendered", span.framesRendered},
                     {"framesShown", span.framesShown},
                     {"framesDiscarded", span.framesDiscarded},
                     {"shownAtMicrosecs", span.shownAtMicrosecs}};
}

OrderedJson CapJson(CapVerdict cap) {
  // Three answers in one member: null when the verdict is unknown, true for CAPPED_AT_REFRESH,
  // false for whatever else.
  return cap == CAP_UNKNOWN ? OrderedJson(nullptr) : OrderedJson(cap == CAPPED_AT_REFRESH);
}

OrderedJson LoadPresentJson(const LoadPresent& present) {
  // Turns a count into null when the display reported nothing. framesRendered does not go through
  // it, as that count is known either way.
  const auto reportedCount = [&](uint32_t count) { return present.reported ? OrderedJson(count) : OrderedJson(nullptr); };
  return OrderedJson{{"framesRendered", present.framesRendered},
                     {"framesShown", reportedCount(present.framesShown)},
                     {"framesDiscarded", reportedCount(present.framesDiscarded)},
                     {"shownPerSecond", NumberOrNull(present.shownPerSecond)},
                     {"medianDisplayIntervalMicrosecs", NumberOrNull(present.medianDisplayIntervalMicrosecs)},
                     {"cappedByTheDisplay", CapJson(present.cap)}};
}

std::string CappedMethod() {
  char text[160];
  // The percentage comes from the constant, so the description in the file follows a change of the
  // tolerance: 0.05 would read "within 5 %". %.0f rounds, so a tolerance of a fraction of a
  // percent would need more digits.
  snprintf(text, sizeof(text), "the median and the mean frame time both within %.0f %% of the refresh interval",
           CAP_TOLERANCE * 100);
  return text;
}

OrderedJson RunPresentJson(const RunPresent& present) {
  // A rate of 0 means unknown and becomes null, which ReadRunPresent reads as 0 again.
  return OrderedJson{{"mode", present.mode},
                     {"refreshHz", present.refreshHz > 0 ? OrderedJson(present.refreshHz) : OrderedJson(nullptr)},
                     {"feedback", TextOrNull(present.feedback)},
                     {"framesShown", present.framesShown},
                     {"shownWithVsync", present.shownWithVsync},
                     {"shownWithHardwareClock", present.shownWithHardwareClock},
                     {"shownZeroCopy", present.shownZeroCopy},
                     {"capped", CappedMethod()}};
}

OrderedJson LoadJson(const LoadResult& load) {
  OrderedJson repeats = OrderedJson::array();
  // Walks by index because repeatStatistics runs parallel to repeats: it must hold an entry for
  // each repeat, in the same order, or the access goes out of bounds.
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    repeats.push_back(OrderedJson{{"complete", load.repeats[i].complete},
                                  {"keysPressed", load.repeats[i].keysPressed},
                                  {"statistics", StatisticsJson(load.repeatStatistics[i])},
                                  {"frameMicrosecs", load.repeats[i].frameMicrosecs},
                                  {"present", RepeatPresentJson(load.repeats[i].present)}});
  }
  // The rates per second are worked out here from the load's mean frame rate: 1000 triangles a
  // frame at 60 frames per second are written as 60000. They are not read back.
  return OrderedJson{{"name", load.name},
                     {"keys", load.keys},
                     {"settings", SettingsJson(load.settings)},
                     {"trianglesPerFrame", load.trianglesPerFrame},
                     {"verticesPerFrame", load.verticesPerFrame},
                     {"trianglesPerSecond", load.trianglesPerFrame * load.statistics.meanFps},
                     {"verticesPerSecond", load.verticesPerFrame * load.statistics.meanFps},
                     {"statistics", StatisticsJson(load.statistics)},
                     {"spreadPercent", load.spreadPercent},
                     {"repeats", repeats},
                     {"present", LoadPresentJson(load.present)}};
}

}  // namespace

// Loads keep the order they have in the results, and the reader's "loads[i]" in messages counts in
// that order. The version written is the current RESULTS_SCHEMA_VERSION whatever the results came
// from, so every member that this version demands has to be put in. A change to the members
// therefore concerns the version and ReadDocument as well.
std::string ResultsJson(const RunResults& results) {
  OrderedJson loads = OrderedJson::array();
  for (const LoadResult& load : results.loads) {
    loads.push_back(LoadJson(load));
  }
  // The inner braces follow the same rule of pairs and become nested objects. The texts under
  // "method" explain to the file's user how the figures were made, so they must change along with
  // the calculations they describe.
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
      {"loads", loads},
      {"present", RunPresentJson(results.present)}};
  // Indents by one tab a level, which puts each frame time on a line of its own. dump throws on a
  // text that is not valid UTF-8, so the strings in the results have to be UTF-8 by now.
  return document.dump(1, '\t') + "\n";
}
