#include "app/resultsFormats.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using OrderedJson = nlohmann::ordered_json;

OrderedJson StatisticsJson(const FrameStatistics& statistics) {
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
  OrderedJson json = OrderedJson::object();
  for (const SettingField& field : settingFields) {
    const std::string name = field.pName;
    switch (field.kind) {
      case COUNT_SETTING:
        json[name] = settings.state.*field.pCount;
        break;
      case SIZE_SETTING:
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

// ---------------------------------------------------------------------------
// Conditions

OrderedJson NumberOrNull(double value) {
  return std::isfinite(value) ? OrderedJson(value) : OrderedJson(nullptr);
}

OrderedJson NumbersOrNull(const std::vector<double>& values) {
  OrderedJson list = OrderedJson::array();
  for (double value : values) {
    list.push_back(NumberOrNull(value));
  }
  return list;
}

// The samples, each sensor's readings in its kind's unit, null where unknown.
OrderedJson ConditionsJson(const ConditionsSeries& series) {
  if (!series.sampled) {
    return nullptr;
  }
  OrderedJson sensors = OrderedJson::array();
  for (const SensorSeries& sensor : series.sensors) {
    sensors.push_back(OrderedJson{{"name", sensor.name},
                                  {"kind", sensorKinds[sensor.kind].pName},
                                  {"unit", sensorKinds[sensor.kind].pUnit},
                                  {"governor", TextOrNull(sensor.governor)},
                                  {"values", NumbersOrNull(sensor.values)}});
  }
  return OrderedJson{{"method", "sampled once a second while the run went and at the end of every load"},
                     {"clockDropPercent", CLOCK_DROP_PERCENT},
                     {"seconds", series.seconds},
                     {"framesPerSecond", NumbersOrNull(series.framesPerSecond)},
                     {"loadAverage", NumbersOrNull(series.loadAverage)},
                     {"sensors", sensors}};
}

OrderedJson SensorNames(const ConditionsSeries& series, const std::vector<size_t>& indices) {
  OrderedJson names = OrderedJson::array();
  for (size_t i : indices) {
    names.push_back(series.sensors[i].name);
  }
  return names;
}

// What a stretch of the run ran in, as derived from the samples.
OrderedJson FiguresJson(const ConditionsSeries& series, const ConditionsFigures& figures) {
  OrderedJson sensors = OrderedJson::array();
  for (size_t i = 0; i < figures.lowest.size(); ++i) {
    sensors.push_back(OrderedJson{{"name", series.sensors[i].name},
                                  {"lowest", NumberOrNull(figures.lowest[i])},
                                  {"highest", NumberOrNull(figures.highest[i])},
                                  {"mean", NumberOrNull(figures.mean[i])}});
  }
  return OrderedJson{{"coolest", NumberOrNull(figures.coolest)},
                     {"hottest", NumberOrNull(figures.hottest)},
                     {"loadAverageHighest", NumberOrNull(figures.loadAverageHighest)},
                     {"alarmsRaised", SensorNames(series, figures.alarmsRaised)},
                     {"clocksDropped", SensorNames(series, figures.clocksDropped)},
                     {"busy", figures.busy},
                     {"warned", figures.warned},
                     {"sensors", sensors}};
}

OrderedJson LoadConditionsJson(const LoadResult& load, const ConditionsSeries& series) {
  if (!series.sampled) {
    return nullptr;
  }
  OrderedJson spans = OrderedJson::array();
  for (const TimeSpan& span : load.conditions.repeatSpans) {
    spans.push_back(OrderedJson::array({span.startSeconds, span.endSeconds}));
  }
  return OrderedJson{{"startSeconds", load.conditions.span.startSeconds},
                     {"endSeconds", load.conditions.span.endSeconds},
                     {"repeatSpans", spans},
                     {"figures", FiguresJson(series, load.conditions.figures)}};
}

OrderedJson StressJson(const RunResults& results) {
  const StressResult& stress = results.stress;
  if (stress.loops == 0 || results.loads.empty()) {
    return nullptr;
  }
  const LoadResult& load = results.loads[0];
  OrderedJson loops = OrderedJson::array();
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    loops.push_back(OrderedJson{{"loop", i + 1},
                                {"meanFps", load.repeatStatistics[i].meanFps},
                                {"conditions", FiguresJson(results.conditions, load.conditions.repeatFigures[i])}});
  }
  return OrderedJson{{"load", load.name},
                     {"loops", stress.loops},
                     {"stabilityPercent", NumberOrNull(stress.stabilityPercent)},
                     {"verdict", stress.passed ? "PASS" : "FAIL"},
                     {"passPercent", STABILITY_PASS_PERCENT},
                     {"fellAtLoop", stress.fellAtLoop == 0 ? OrderedJson(nullptr) : OrderedJson(stress.fellAtLoop)},
                     {"firstAlarmSeconds", NumberOrNull(stress.firstAlarmSeconds)},
                     {"firstAlarmSensor", TextOrNull(stress.firstAlarmSensor)},
                     {"firstClockDropSeconds", NumberOrNull(stress.firstClockDropSeconds)},
                     {"firstClockDropSensor", TextOrNull(stress.firstClockDropSensor)},
                     {"perLoop", loops}};
}

// ---------------------------------------------------------------------------

OrderedJson LoadJson(const LoadResult& load, const ConditionsSeries& conditions) {
  OrderedJson repeats = OrderedJson::array();
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    repeats.push_back(OrderedJson{{"complete", load.repeats[i].complete},
                                  {"keysPressed", load.repeats[i].keysPressed},
                                  {"statistics", StatisticsJson(load.repeatStatistics[i])},
                                  {"frameMicrosecs", load.repeats[i].frameMicrosecs}});
  }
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
                     {"conditions", LoadConditionsJson(load, conditions)}};
}

}  // namespace

std::string ResultsJson(const RunResults& results) {
  OrderedJson loads = OrderedJson::array();
  for (const LoadResult& load : results.loads) {
    loads.push_back(LoadJson(load, results.conditions));
  }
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
      {"conditions", ConditionsJson(results.conditions)},
      {"stress", StressJson(results)}};
  return document.dump(1, '\t') + "\n";
}
