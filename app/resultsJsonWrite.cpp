#include "app/resultsFormats.h"
#include "app/settingsJson.h"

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

// Pictures that match to the last pixel have no PSNR to write: null.
OrderedJson ValidationJson(const LoadValidation& validation) {
  const bool compared = validation.outcome == VALIDATION_PASSED || validation.outcome == VALIDATION_FAILED;
  return OrderedJson{
      {"outcome", ValidationOutcomeName(validation.outcome)},
      {"psnrDb", compared && std::isfinite(validation.psnrDb) ? OrderedJson(validation.psnrDb) : OrderedJson(nullptr)},
      {"pixelsOffPercent", compared ? OrderedJson(validation.pixelsOffPercent) : OrderedJson(nullptr)},
      {"reference", TextOrNull(validation.reference)},
      {"detail", TextOrNull(validation.detail)}};
}

OrderedJson LoadJson(const LoadResult& load) {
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
                     {"validation", ValidationJson(load.validation)},
                     {"repeats", repeats}};
}

}  // namespace

std::string ResultsJson(const RunResults& results) {
  OrderedJson loads = OrderedJson::array();
  for (const LoadResult& load : results.loads) {
    loads.push_back(LoadJson(load));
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
      {"loads", loads}};
  return document.dump(1, '\t') + "\n";
}

nlohmann::ordered_json LoadSettingsJson(const LoadSettings& settings) {
  return SettingsJson(settings);
}
