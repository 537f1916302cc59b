#include "app/figures/comparison.h"
#include "app/figures/comparisonTable.h"
#include "app/figures/conditionsFigures.h"
#include "app/figures/frameStatistics.h"
#include "app/figures/presentFigures.h"
#include "app/figures/printedTable.h"
#include "app/figures/resultsTable.h"
#include "app/figures/runFigures.h"
#include "app/figures/stressFigures.h"
#include "app/files/resultsCsv.h"
#include "app/files/resultsJsonRead.h"
#include "app/files/resultsJsonWrite.h"
#include "app/records/abResults.h"
#include "app/records/conditions.h"
#include "app/records/load.h"
#include "app/records/loadSettings.h"
#include "app/records/present.h"
#include "app/records/rounds.h"
#include "app/records/run.h"
#include "app/records/schema.h"
#include "app/records/system.h"
#include "app/records/validation.h"
#include "app/report/html.h"
#include "app/report/runReport.h"
#include "app/run/resultsFiles.h"
#include "app/run/resultsFormats.h"
#include "app/run/systemDescription.h"
#include "tests/resultsFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

std::string Slurp(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// What a print function writes to its stream, as text.
template <typename Print>
std::string Captured(Print print) {
  char* pText = nullptr;
  size_t size = 0;
  FILE* pStream = open_memstream(&pText, &size);
  print(pStream);
  fclose(pStream);
  const std::string text = pText;
  free(pText);
  return text;
}

// A fresh folder for files, removed with what is in it.
class ResultsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char folderTemplate[] = "/tmp/gridmark-resultsXXXXXX";
    folder = mkdtemp(folderTemplate);
  }
  void TearDown() override {
    for (const std::string& name : Names()) {
      unlink((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
  }
  // Every entry, hidden ones too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* pDir = opendir(folder.c_str());
    while (dirent* pEntry = readdir(pDir)) {
      const std::string name = pEntry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(pDir);
    return names;
  }
  std::string folder;
};

TEST(Results, JsonReadsBackAsWritten) {
  const RunResults written = SmallRunResults();
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(ResultsJson(written), &read, &problem)) << problem;

  EXPECT_EQ(read.sourceRevision, written.sourceRevision);
  EXPECT_EQ(read.startedAt, written.startedAt);
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(read.loadsInList, 3u);
  EXPECT_EQ(read.system.glRenderer, written.system.glRenderer);
  EXPECT_EQ(read.system.cpuCount, 2u);
  EXPECT_EQ(read.system.boardModel, "");
  ASSERT_EQ(read.loads.size(), 2u);
  const LoadResult& cube = read.loads[0];
  EXPECT_EQ(cube.settings.state.fbWidth, 1920u);
  EXPECT_EQ(cube.settings.shader, "PER-PIXEL LIGHTING");
  ASSERT_EQ(cube.repeats.size(), 2u);
  EXPECT_EQ(cube.repeats[0].frameMicrosecs, written.loads[0].repeats[0].frameMicrosecs);
  EXPECT_FALSE(cube.repeats[1].complete);
  EXPECT_DOUBLE_EQ(cube.statistics.meanFps, written.loads[0].statistics.meanFps);
  EXPECT_DOUBLE_EQ(read.score.value, written.score.value);
  EXPECT_EQ(read.loads[1].keys, "fff");
  EXPECT_EQ(read.loads[1].repeats[0].keysPressed, "x");
}

TEST(Results, JsonHoldsEveryFigureAndNullForTheUnknown) {
  const Json document = Json::parse(ResultsJson(SmallRunResults()));
  EXPECT_EQ(document["format"], "gridmark-results");
  EXPECT_EQ(document["schemaVersion"], RESULTS_SCHEMA_VERSION);
  EXPECT_TRUE(document["system"]["boardModel"].is_null());
  EXPECT_TRUE(document["system"]["mesaVersion"].is_null());
  const Json& cube = document["loads"][0];
  for (const char* pName : {"frames", "seconds", "meanFps", "medianMicrosecs", "p1Microsecs", "p5Microsecs",
                            "p95Microsecs", "p99Microsecs", "onePercentLowFps", "minMicrosecs", "maxMicrosecs",
                            "stdDevMicrosecs"}) {
    EXPECT_TRUE(cube["statistics"][pName].is_number()) << pName;
    EXPECT_TRUE(cube["repeats"][0]["statistics"][pName].is_number()) << pName;
  }
  EXPECT_EQ(cube["statistics"]["frames"], 6);
  EXPECT_NEAR(cube["trianglesPerSecond"].get<double>(), 1012 * cube["statistics"]["meanFps"].get<double>(), 1e-6);
  EXPECT_TRUE(cube["spreadPercent"].is_number());
  // One repeat: no spread to tell.
  EXPECT_TRUE(document["loads"][1]["spreadPercent"].is_null());
}

// The settings with one field moved off its value.
LoadSettings WithFieldChanged(const LoadSettings& settings, const SettingField& field) {
  LoadSettings changed = settings;
  switch (field.kind) {
    case COUNT_SETTING:
      changed.state.*field.pCount += 1;
      break;
    case SIZE_SETTING:
      changed.state.*field.pHeight += 1;
      break;
    case FLAG_SETTING:
      changed.state.*field.pFlag = !(changed.state.*field.pFlag);
      break;
    case WHOLE_SETTING:
      changed.state.*field.pWhole -= 7;
      break;
    case TEXT_SETTING:
      changed.*field.pText += "-changed";
      break;
    default:
      ADD_FAILURE() << "a setting of an unknown kind";
  }
  return changed;
}

// Whatever a load's setting, the file keeps it and a comparison sees it.
TEST(Results, EverySettingIsWrittenReadBackAndCompared) {
  const LoadSettings start = SmallRunResults().loads[0].settings;
  for (const SettingField& field : settingFields) {
    SCOPED_TRACE(field.pName);
    RunResults results = SmallRunResults();
    results.loads[0].settings = WithFieldChanged(start, field);
    EXPECT_FALSE(SameLoadSettings(results.loads[0].settings, start));
    RunResults read;
    std::string problem;
    ASSERT_TRUE(ParseResults(ResultsJson(results), &read, &problem)) << problem;
    EXPECT_TRUE(SameLoadSettings(read.loads[0].settings, results.loads[0].settings));
  }
}

struct Damage {
  const char* pName;
  void (*pApply)(Json* pDocument);
  std::string problem;
};

// What the reader says of a file of a version it does not read.
std::string VersionProblem(const char* pKind, int version, int oldest) {
  return std::string("it has ") + pKind + " schema version " + std::to_string(version) +
         "; this gridmark reads versions " + std::to_string(oldest) + " to " + std::to_string(RESULTS_SCHEMA_VERSION);
}

const Damage damages[] = {
    {"a later schema", [](Json* p) { (*p)["schemaVersion"] = RESULTS_SCHEMA_VERSION + 1; },
     VersionProblem("results", RESULTS_SCHEMA_VERSION + 1, 1)},
    {"a schema before the first", [](Json* p) { (*p)["schemaVersion"] = 0; }, VersionProblem("results", 0, 1)},
    {"no schema", [](Json* p) { p->erase("schemaVersion"); }, "the file.schemaVersion is missing"},
    {"another format", [](Json* p) { (*p)["format"] = "something-else"; }, "it is not a gridmark results file"},
    {"not an object", [](Json* p) { *p = Json::array(); }, "it is not a gridmark results file"},
    {"missing system field", [](Json* p) { (*p)["system"].erase("kernel"); }, "system.kernel is missing"},
    {"frame time a text", [](Json* p) { (*p)["loads"][0]["repeats"][1]["frameMicrosecs"][1] = "x"; },
     "loads[0].repeats[1].frameMicrosecs[1] is not a frame time"},
    {"frame time negative", [](Json* p) { (*p)["loads"][1]["repeats"][0]["frameMicrosecs"][0] = -5; },
     "loads[1].repeats[0].frameMicrosecs[0] is not a frame time"},
    {"frame time of days", [](Json* p) { (*p)["loads"][1]["repeats"][0]["frameMicrosecs"][0] = 1e12; },
     "loads[1].repeats[0].frameMicrosecs[0] is not a frame time"},
    {"no frames", [](Json* p) { (*p)["loads"][0]["repeats"][0]["frameMicrosecs"] = Json::array(); },
     "loads[0].repeats[0].frameMicrosecs holds no frame"},
    {"no repeats", [](Json* p) { (*p)["loads"][1]["repeats"] = Json::array(); }, "loads[1].repeats holds no repeat"},
    {"a repeat without its start", [](Json* p) { (*p)["loads"][0]["repeats"][1].erase("startSeconds"); },
     "loads[0].repeats[1].startSeconds is missing"},
    {"a repeat before the run", [](Json* p) { (*p)["loads"][1]["repeats"][0]["startSeconds"] = -1; },
     "loads[1].repeats[0].startSeconds is before the run's start"},
    {"count below 0", [](Json* p) { (*p)["loads"][0]["settings"]["objects"] = -1; },
     "loads[0].settings.objects is not a whole number from 0 to 4294967295"},
    {"count a fraction", [](Json* p) { (*p)["system"]["cpuCount"] = 2.5; }, "system.cpuCount is not a whole number"},
    {"flag a number", [](Json* p) { (*p)["complete"] = 1; }, "the file.complete is not true or false"},
    {"loads not a list", [](Json* p) { (*p)["loads"] = Json::object(); }, "the file.loads is not a list"},
    {"a name twice", [](Json* p) { (*p)["loads"][1]["name"] = "cube"; },
     "loads[1].name 'cube' is given to an earlier load too"},
    {"no check in a file of version 2", [](Json* p) { (*p)["loads"][0].erase("validation"); },
     "loads[0].validation is missing"},
    {"an outcome of no check", [](Json* p) { (*p)["loads"][1]["validation"]["outcome"] = "fine"; },
     "loads[1].validation.outcome 'fine' is none of gridmark's"},
    {"a failure without its PSNR", [](Json* p) { (*p)["loads"][1]["validation"]["psnrDb"] = "low"; },
     "loads[1].validation.psnrDb is not a number"},
    {"a load not available without its reason",
     [](Json* p) { (*p)["loadsNotAvailable"] = Json::array({{{"name", "ms"}, {"keys", "p"}}}); },
     "loadsNotAvailable[0].reason is missing"},
    {"a load both measured and not available",
     [](Json* p) { (*p)["loadsNotAvailable"] = Json::array({{{"name", "cube"}, {"keys", ""}, {"reason", "r"}}}); },
     "loadsNotAvailable[0].name 'cube' is given to an earlier load too"},
    {"complete and still in progress", [](Json* p) { (*p)["complete"] = (*p)["inProgress"] = true; },
     "the file says its run is complete and still in progress"},
};

// Each damage done to the intact file is refused, naming what is wrong.
template <size_t N>
void ExpectEachDamageRefused(const Json& intact, const Damage (&damagesDone)[N]) {
  for (const Damage& damage : damagesDone) {
    SCOPED_TRACE(damage.pName);
    Json document = intact;
    damage.pApply(&document);
    RunResults read;
    std::string problem;
    EXPECT_FALSE(ParseResults(document.dump(), &read, &problem));
    EXPECT_NE(problem.find(damage.problem), std::string::npos) << problem;
  }
}

TEST(Results, DamagedFilesAreRefusedNamingTheField) {
  ExpectEachDamageRefused(Json::parse(ResultsJson(SmallRunResults())), damages);
}

// Results are kept for years: a file of the first schema version, as
// gridmark wrote it then, still loads, and compares with a run of today.
TEST(Results, AFileOfTheFirstSchemaStillLoadsAndCompares) {
  RunResults old;
  std::string problem;
  ASSERT_TRUE(ReadResultsFile(GRIDMARK_SOURCE_DIR "/tests/results-v1.json", &old, &problem)) << problem;
  const std::vector<RunResults> runs = {old, SmallRunResults()};
  ASSERT_EQ(old.loads.size(), runs[1].loads.size());
  for (size_t i = 0; i < old.loads.size(); ++i) {
    EXPECT_TRUE(SameLoadSettings(old.loads[i].settings, runs[1].loads[i].settings)) << old.loads[i].name;
    EXPECT_DOUBLE_EQ(old.loads[i].statistics.meanFps, runs[1].loads[i].statistics.meanFps);
  }
  const Comparison comparison = CompareRuns(runs);
  EXPECT_TRUE(comparison.sameLoads);
  EXPECT_DOUBLE_EQ(comparison.loads[0].ratios[1].ratio, 1.0);
  // Its time knew no conditions: none are made up for it.
  EXPECT_FALSE(old.conditions.sampled);
  EXPECT_FALSE(old.loads[0].conditions.figures.warned);
  EXPECT_EQ(old.stress.loops, 0u);
  // Written again in today's layout, what it did not know stays unknown.
  RunResults again;
  ASSERT_TRUE(ParseResults(ResultsJson(old), &again, &problem)) << problem;
  EXPECT_FALSE(again.repeatsInRounds);
  EXPECT_TRUE(std::isnan(again.loads[0].repeats[0].startSeconds));
  EXPECT_FALSE(again.conditions.sampled);
  // Its loads were not checked against reference pictures then.
  for (const LoadResult& load : old.loads) {
    EXPECT_EQ(load.validation.outcome, NOT_CHECKED) << load.name;
  }
}

bool SameReading(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// The samples, each load's spans and a stress run's loop count go into the
// file; the marks, warnings and verdict come out of them again. Measured back
// to back (--analyse), a load's conditions are those of its whole span; in
// rounds, those of its repeats, as the other loads ran between them.
TEST(Results, ConditionsAndAStressVerdictReadBackAsWritten) {
  const struct {
    bool inRounds;
    std::vector<size_t> cubeAlarms;
    double cubeHottest;
    const char* pCubeCsv;
    const char* pFillCsv;
  } orders[] = {
      // The third sample ends the cube and begins fill-fff: both saw the alarm.
      {false, {2}, 51, ",45,51,1800,2400,,,,2.5,under-voltage,cpu0-3,yes,",
       ",51,51,1800,2400,,,,2.5,under-voltage,cpu0-3,yes,"},
      // The cube's repeats ended before the third sample: only fill-fff saw
      // it, and its one repeat only the third sample.
      {true, {}, 47.5, ",47.5,47.5,2400,2400,,,,0.7,,,no,", ",51,51,1800,1800,,,,2.5,under-voltage,cpu0-3,yes,"},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order.inRounds ? "in rounds" : "back to back");
    RunResults written = SmallRunResultsWithConditions();
    written.repeatsInRounds = order.inRounds;
    written.stress.loops = 2;
    // Both loops measured to their end: a verdict to read back.
    written.loads[0].repeats[1].complete = true;
    ComputeResultStatistics(&written);
    RunResults read;
    std::string problem;
    ASSERT_TRUE(ParseResults(ResultsJson(written), &read, &problem)) << problem;
    EXPECT_EQ(read.repeatsInRounds, order.inRounds);

    ASSERT_TRUE(read.conditions.sampled);
    EXPECT_EQ(read.conditions.seconds, written.conditions.seconds);
    ASSERT_EQ(read.conditions.sensors.size(), 3u);
    for (size_t s = 0; s < 3; ++s) {
      const SensorSeries& sensor = read.conditions.sensors[s];
      EXPECT_EQ(sensor.name, written.conditions.sensors[s].name);
      EXPECT_EQ(sensor.kind, written.conditions.sensors[s].kind);
      EXPECT_EQ(sensor.governor, written.conditions.sensors[s].governor);
      for (size_t i = 0; i < sensor.values.size(); ++i) {
        EXPECT_TRUE(SameReading(sensor.values[i], written.conditions.sensors[s].values[i])) << sensor.name << i;
      }
    }
    EXPECT_TRUE(std::isnan(read.conditions.framesPerSecond[0]));
    for (size_t l = 0; l < 2; ++l) {
      const ConditionsFigures& figures = read.loads[l].conditions.figures;
      EXPECT_EQ(read.loads[l].conditions.repeatSpans.size(), written.loads[l].repeats.size());
      EXPECT_EQ(figures.warned, written.loads[l].conditions.figures.warned);
      EXPECT_EQ(figures.clocksDropped, written.loads[l].conditions.figures.clocksDropped);
    }
    EXPECT_EQ(read.loads[0].conditions.figures.alarmsRaised, order.cubeAlarms);
    EXPECT_EQ(read.loads[1].conditions.figures.alarmsRaised, std::vector<size_t>{2});
    EXPECT_DOUBLE_EQ(read.loads[0].conditions.figures.hottest, order.cubeHottest);
    EXPECT_EQ(ConditionsWarnings(read), ConditionsWarnings(written));
    EXPECT_EQ(read.stress.loops, 2u);
    EXPECT_EQ(read.stress.completeLoops, 2u);
    EXPECT_DOUBLE_EQ(read.stress.stabilityPercent, written.stress.stabilityPercent);
    EXPECT_EQ(read.stress.verdict, written.stress.verdict);
    EXPECT_EQ(StressVerdictText(read), StressVerdictText(written));
    EXPECT_EQ(StressThrottlingText(read), StressThrottlingText(written));

    // The CSV's conditions columns, and the report's chart and stability section.
    const std::string csv = ResultsCsv(read);
    EXPECT_NE(csv.find(",temperature_lowest_c,temperature_highest_c,cpu_clock_lowest_mhz,"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find(order.pCubeCsv), std::string::npos) << csv;
    EXPECT_NE(csv.find(order.pFillCsv), std::string::npos) << csv;
    const std::string html = RunReportHtml(read);
    EXPECT_NE(html.find("aria-label=\"conditions over the run\""), std::string::npos);
    EXPECT_NE(html.find("<h2>Stability</h2>"), std::string::npos);
  }
}

// When a sensor was lost, and why, goes into the file and comes out again,
// with the warning and the marks it makes; a file from before losses were
// kept has none.
TEST(Results, ASensorsLossReadsBackAsWritten) {
  RunResults written = SmallRunResultsWithConditions();
  written.conditions.sensors[2].values[2] = NAN;
  written.conditions.sensors[2].values[3] = NAN;
  written.conditions.sensors[2].losses = {{2.5, SENSOR_UNREADABLE}};
  written.conditions.sensors[0].losses = {{4, SENSOR_TOO_SLOW}};
  ComputeResultStatistics(&written);
  ASSERT_EQ(written.loads[1].conditions.figures.alarmsLost, std::vector<size_t>{2});
  const Json document = Json::parse(ResultsJson(written));
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(document.dump(), &read, &problem)) << problem;
  for (size_t s = 0; s < written.conditions.sensors.size(); ++s) {
    const std::vector<SensorLossRecord>& losses = read.conditions.sensors[s].losses;
    ASSERT_EQ(losses.size(), written.conditions.sensors[s].losses.size()) << s;
    for (size_t i = 0; i < losses.size(); ++i) {
      EXPECT_EQ(losses[i].seconds, written.conditions.sensors[s].losses[i].seconds);
      EXPECT_EQ(losses[i].reason, written.conditions.sensors[s].losses[i].reason);
    }
  }
  EXPECT_EQ(read.loads[1].conditions.figures.alarmsLost, std::vector<size_t>{2});
  EXPECT_TRUE(read.loads[1].conditions.figures.warned);
  EXPECT_EQ(ConditionsWarnings(read), ConditionsWarnings(written));

  Json before = document;
  before["schemaVersion"] = SENSOR_LOSS_SCHEMA_VERSION - 1;
  for (Json& sensor : before["conditions"]["sensors"]) {
    sensor.erase("losses");
  }
  ASSERT_TRUE(ParseResults(before.dump(), &read, &problem)) << problem;
  for (const SensorSeries& sensor : read.conditions.sensors) {
    EXPECT_TRUE(sensor.losses.empty()) << sensor.name;
  }
}

TEST(Results, DamagedConditionsAreRefusedNamingTheField) {
  const Damage conditionsDamages[] = {
      {"no conditions", [](Json* p) { p->erase("conditions"); }, "the file.conditions is missing"},
      {"a sensor short of values", [](Json* p) { (*p)["conditions"]["sensors"][1]["values"].erase(0); },
       "conditions.sensors[1].values holds 3 values for 4 samples"},
      {"a sensor of an unknown kind", [](Json* p) { (*p)["conditions"]["sensors"][0]["kind"] = "humidity"; },
       "conditions.sensors[0].kind 'humidity' is no kind of sensor"},
      {"a reading out of its kind's range", [](Json* p) { (*p)["conditions"]["sensors"][0]["values"][1] = 1000; },
       "conditions.sensors[0].values[1] is not null or a reading from -150 to 300"},
      {"time running back", [](Json* p) { (*p)["conditions"]["seconds"][2] = 0.5; },
       "conditions.seconds[2] is unknown or earlier than the sample before"},
      {"a span per repeat missing", [](Json* p) { (*p)["loads"][0]["conditions"]["repeatSpans"].erase(1); },
       "loads[0].conditions.repeatSpans holds 1 spans for 2 repeats"},
      {"a span backwards", [](Json* p) { (*p)["loads"][1]["conditions"]["startSeconds"] = 9; },
       "loads[1].conditions is no span of seconds within a run"},
      {"a stress run of no loops", [](Json* p) { (*p)["stress"] = Json{{"loops", 0}}; },
       "stress.loops is not a whole number from 1 to 4294967295"},
      {"a loss of no known reason",
       [](Json* p) { (*p)["conditions"]["sensors"][2]["losses"] = {{{"seconds", 1}, {"reason", "bored"}}}; },
       "conditions.sensors[2].losses[0].reason 'bored' is no reason a sensor is lost for"},
      {"a loss before the run",
       [](Json* p) { (*p)["conditions"]["sensors"][2]["losses"] = {{{"seconds", -1}, {"reason", "unreadable"}}}; },
       "conditions.sensors[2].losses[0].seconds is no time within a run"},
      {"more losses than samples",
       [](Json* p) {
         (*p)["conditions"]["sensors"][0]["losses"] = Json::array();
         for (int i = 0; i < 5; ++i) {
           (*p)["conditions"]["sensors"][0]["losses"].push_back({{"seconds", i}, {"reason", "too slow"}});
         }
       },
       "conditions.sensors[0].losses holds more losses than the 4 samples"},
  };
  ExpectEachDamageRefused(Json::parse(ResultsJson(SmallRunResultsWithConditions())), conditionsDamages);
}

// Whether a load was drawn right survives the file, whatever the outcome;
// pictures that matched to the last pixel have no PSNR to write.
TEST(Results, WhetherEachLoadWasDrawnRightIsKept) {
  const LoadValidation outcomes[] = {
      {VALIDATION_PASSED, 44.8, 0.09, "cube", "", 0.01, 50.2, 37.5, ""},
      {VALIDATION_PASSED, INFINITY, 0, "cube", "", 0, INFINITY, 37.5, ""},
      {VALIDATION_FAILED, 21.5, 43.25, "kid", "", 0.3, 30.2, 35.3, ""},
      {VALIDATION_FAILED, 12.0, 80.5, "kid", "", 0.02, 15.1, 35.3,
       "the model textures did not load: the GL does not offer ETC1 (GL_OES_compressed_ETC1_RGB8_texture)"},
      {NO_REFERENCE, INFINITY, 0, "", "no reference picture has the settings of this load", NAN, NAN, NAN, ""},
      {UNREADABLE_REFERENCE, INFINITY, 0, "", "references/kid-1.png: it is damaged", NAN, NAN, NAN, ""},
      {NOT_OFFERED, INFINITY, 0, "fill-fff-multisampling", "multisampling not offered: ...", NAN, NAN, NAN, ""},
  };
  for (const LoadValidation& outcome : outcomes) {
    SCOPED_TRACE(ValidationOutcomeName(outcome.outcome));
    RunResults results = SmallRunResults();
    results.loads[0].validation = outcome;
    RunResults read;
    std::string problem;
    ASSERT_TRUE(ParseResults(ResultsJson(results), &read, &problem)) << problem;
    const LoadValidation& back = read.loads[0].validation;
    EXPECT_EQ(back.outcome, outcome.outcome);
    EXPECT_EQ(back.psnrDb, outcome.psnrDb);
    EXPECT_EQ(back.pixelsOffPercent, outcome.pixelsOffPercent);
    EXPECT_EQ(back.reference, outcome.reference);
    EXPECT_EQ(back.detail, outcome.detail);
    // NaN where not compared.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    EXPECT_TRUE(same(back.outsidePixelsOffPercent, outcome.outsidePixelsOffPercent)) << back.outsidePixelsOffPercent;
    EXPECT_TRUE(same(back.wholePsnrDb, outcome.wholePsnrDb)) << back.wholePsnrDb;
    EXPECT_TRUE(same(back.minPsnrDb, outcome.minPsnrDb)) << back.minPsnrDb;
    EXPECT_EQ(back.likelyCause, outcome.likelyCause);
  }
}

// A file from before the mask measured the whole picture against one
// threshold: what it did not measure stays unknown, and it cannot have left
// a load unchecked for want of multisampling.
TEST(Results, AValidationOfTheWholePictureIsReadAsItWas) {
  RunResults results = SmallRunResults();
  results.loads[0].validation = {VALIDATION_FAILED, 21.5, 3.25, "cube", "", 0.3, 30.2, 35.3, "a cause"};
  Json file = Json::parse(ResultsJson(results));
  file["schemaVersion"] = MASKED_VALIDATION_SCHEMA_VERSION - 1;
  Json& validation = file["loads"][0]["validation"];
  for (const char* pField : {"outsidePixelsOffPercent", "wholePsnrDb", "minPsnrDb", "likelyCause"}) {
    validation.erase(pField);
  }
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(file.dump(), &read, &problem)) << problem;
  const LoadValidation& back = read.loads[0].validation;
  EXPECT_EQ(back.outcome, VALIDATION_FAILED);
  EXPECT_EQ(back.psnrDb, 21.5);
  EXPECT_TRUE(std::isnan(back.outsidePixelsOffPercent) && std::isnan(back.minPsnrDb));
  EXPECT_EQ(back.likelyCause, "");
  // Written again in today's layout, it reads back with them still unknown.
  RunResults again;
  ASSERT_TRUE(ParseResults(ResultsJson(read), &again, &problem)) << problem;
  EXPECT_EQ(again.loads[0].validation.psnrDb, 21.5);
  EXPECT_TRUE(std::isnan(again.loads[0].validation.outsidePixelsOffPercent));
  EXPECT_TRUE(std::isnan(again.loads[0].validation.minPsnrDb));
  validation["outcome"] = "not offered";
  EXPECT_FALSE(ParseResults(file.dump(), &read, &problem));
  EXPECT_NE(problem.find("loads[0].validation.outcome 'not offered'"), std::string::npos) << problem;
}

TEST(Results, FilesCutShortOrNotJsonAreRefused) {
  const std::string json = ResultsJson(SmallRunResults());
  for (const std::string& text : {json.substr(0, json.size() / 2), std::string(), std::string("\x89PNG\r\n"),
                                  std::string(100000, '[')}) {
    RunResults read;
    std::string problem;
    EXPECT_FALSE(ParseResults(text, &read, &problem));
    EXPECT_EQ(problem.rfind("it is damaged or cut short: ", 0), 0u) << problem;
  }
}

TEST(Results, CsvHasARowPerLoadAndKeepsTextsFromSpreadsheetFormulas) {
  RunResults results = SmallRunResults();
  results.loads[0].name = "a,\"b\"";
  results.loads[1].keys = "-f";
  const std::string csv = ResultsCsv(results);
  std::vector<std::string> lines;
  std::istringstream stream(csv);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("load,keys,objects,model,shader,framebuffer,multisampling,repeats,frames,seconds,mean_fps",
                           0),
            0u);
  EXPECT_EQ(lines[1].rfind("\"a,\"\"b\"\"\",,81,cube,PER-PIXEL LIGHTING,1920x1080,off,2,6,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("fill-fff,'-f,81,cube,", 0), 0u) << lines[2];
  // One repeat: the spread column stays empty.
  EXPECT_NE(lines[2].find(",3,0.015000,200,,5.000,"), std::string::npos) << lines[2];
}

TEST(Results, TableAlignsItsColumns) {
  EXPECT_EQ(Captured([](FILE* pStream) {
              PrintAlignedTable(pStream, {{"load", "FPS"}, {"a-long-name", "1.5"}, {"b", "120.0"}});
            }),
            "load           FPS\n"
            "a-long-name    1.5\n"
            "b            120.0\n");
}

TEST(Results, TableWarnsOfScatterKeysPressedAndAnEarlyStop) {
  const std::string table = Captured([](FILE* pStream) { PrintResultsTable(pStream, SmallRunResults()); });
  EXPECT_EQ(table.rfind("load ", 0), 0u) << table;
  EXPECT_NE(table.find("\ncube "), std::string::npos) << table;
  EXPECT_NE(table.find("\nfill-fff "), std::string::npos) << table;
  EXPECT_NE(table.find("\nScore "), std::string::npos) << table;
  // The cube's repeats ran at 48.5 and 60.6 frames per second.
  EXPECT_NE(table.find("scattered by more than 5 % between repeats of cube;"), std::string::npos) << table;
  EXPECT_NE(table.find("keys were pressed while fill-fff ran"), std::string::npos) << table;
  EXPECT_NE(table.find("Incomplete: the run was stopped; 2 of its 3 loads have figures"), std::string::npos) << table;
}

const char NOT_OFFERED[] = "multisampling: not offered by this GL";

// A load the machine could not measure has no figures anywhere, not zeros:
// the files and the table name it and why, and the score is that of the
// loads that ran.
TEST(Results, ALoadNotAvailableHasNoFiguresAndTheScoreLeavesItOut) {
  const RunResults results = SmallRunResultsLeftMidRun();
  EXPECT_DOUBLE_EQ(results.score.value, SmallRunResults().score.value);

  const Json document = Json::parse(ResultsJson(results));
  EXPECT_EQ(document["loads"].size(), 2u);
  EXPECT_EQ(document["loadsNotAvailable"],
            Json::parse(R"([{"name": "ms", "keys": "fffp", "reason": "multisampling: not offered by this GL"}])"));
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(ResultsJson(results), &read, &problem)) << problem;
  ASSERT_EQ(read.unavailableLoads.size(), 1u);
  EXPECT_EQ(read.unavailableLoads[0].name, "ms");
  EXPECT_EQ(read.unavailableLoads[0].keys, "fffp");
  EXPECT_EQ(read.unavailableLoads[0].reason, NOT_OFFERED);
  EXPECT_DOUBLE_EQ(read.score.value, results.score.value);

  const std::string table = Captured([&](FILE* pStream) { PrintResultsTable(pStream, results); });
  const size_t row = table.find("\nms ");
  ASSERT_NE(row, std::string::npos) << table;
  const std::string rowText = table.substr(row + 1, table.find('\n', row + 1) - row - 1);
  EXPECT_EQ(rowText.find_first_of("0123456789"), std::string::npos) << rowText;
  EXPECT_NE(rowText.find(" n/a "), std::string::npos) << rowText;
  EXPECT_NE(table.find("frame rates (ms not available here, left out), spread"), std::string::npos) << table;
  EXPECT_NE(table.find("\nNot available here: ms (multisampling: not offered by this GL)\n"), std::string::npos)
      << table;

  std::vector<std::string> lines;
  std::istringstream csv(ResultsCsv(results));
  for (std::string line; std::getline(csv, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 4u);
  const size_t columns = static_cast<size_t>(std::count(lines[0].begin(), lines[0].end(), ',')) + 1;
  EXPECT_EQ(lines[0].substr(lines[0].rfind(',') + 1), "not_available");
  EXPECT_EQ(lines[1].back(), ',') << "a measured load's reason is empty";
  EXPECT_EQ(lines[3], "ms,fffp" + std::string(columns - 2, ',') + NOT_OFFERED);

  EXPECT_NE(RunReportHtml(results).find("Not available here: ms (multisampling: not offered by this GL)"),
            std::string::npos);

  // Two runs that could not measure it compare their scores; a run that
  // measured it does not compare with one that could not.
  std::vector<RunResults> runs = {results, results};
  Comparison comparison = CompareRuns(runs);
  EXPECT_TRUE(comparison.sameLoads);
  ASSERT_EQ(comparison.loads.size(), 3u);
  EXPECT_EQ(comparison.loads[2].pUnavailable[1], &runs[1].unavailableLoads[0]);
  std::string printed =
      Captured([&](FILE* pStream) { PrintComparison(pStream, runs, {"a.json", "b.json"}, comparison); });
  EXPECT_NE(printed.find("\nms "), std::string::npos) << printed;
  EXPECT_NE(printed.find("Missing from 2 (b.json): ms (not available: multisampling: not offered by this GL)"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Score: 1 "), std::string::npos) << printed;

  runs[1].unavailableLoads.clear();
  runs[1].loads.push_back(runs[1].loads[1]);
  runs[1].loads.back().name = "ms";
  ComputeResultStatistics(&runs[1]);
  comparison = CompareRuns(runs);
  EXPECT_FALSE(comparison.sameLoads);
  printed = Captured([&](FILE* pStream) { PrintComparison(pStream, runs, {"a.json", "b.json"}, comparison); });
  EXPECT_NE(printed.find("Missing from 1 (a.json): ms (not available: multisampling: not offered by this GL)"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("scores are not compared"), std::string::npos) << printed;
}

// What gridmark writes holds text from outside: the GL's strings, a board's
// model, keys typed at the terminal, sensors' names. Bytes that are no UTF-8
// are written as U+FFFD; the files are still written, and read back.
TEST(Results, TextThatIsNoUtf8IsWrittenReplaced) {
  const char* const badTexts[] = {"\xc3", "a\x80" "b", "\xc0\xaf", "\xff\xfe", "\xed\xa0\x80"};
  for (const char* pBad : badTexts) {
    SCOPED_TRACE(testing::PrintToString(std::string(pBad)));
    RunResults results = SmallRunResults();
    results.system.glRenderer = std::string("llvmpipe ") + pBad;
    results.system.boardModel = pBad;
    results.loads[1].repeats[0].keysPressed = pBad;
    AbResults ab = SmallSliceResults();
    ab.sides[SIDE_A].system = results.system;
    ab.sides[SIDE_B].environment = {std::string("X=") + pBad};
    ab.sides[SIDE_B].messages = {std::string("said ") + pBad};
    std::string json;
    ASSERT_NO_THROW(json = ResultsJson(results));
    RunResults read;
    std::string problem;
    ASSERT_TRUE(ParseResults(json, &read, &problem)) << problem;
    EXPECT_EQ(read.system.glRenderer.rfind("llvmpipe ", 0), 0u) << read.system.glRenderer;
    EXPECT_NE(read.system.glRenderer.find("\xef\xbf\xbd"), std::string::npos) << read.system.glRenderer;
    EXPECT_NE(read.loads[1].repeats[0].keysPressed.find("\xef\xbf\xbd"), std::string::npos);
    std::string abJson;
    ASSERT_NO_THROW(abJson = AbResultsJson(ab));
    AbResults abRead;
    ASSERT_TRUE(ParseAbResults(abJson, &abRead, &problem)) << problem;
    EXPECT_NE(abRead.sides[SIDE_B].messages[0].find("\xef\xbf\xbd"), std::string::npos);
  }
}

// A file that a run keeps as it goes says so until the run's end: read
// after a crash, it is told apart from a run that was stopped.
TEST(Results, AFileLeftByARunThatNeverEndedSaysSo) {
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(ResultsJson(SmallRunResultsLeftMidRun()), &read, &problem)) << problem;
  EXPECT_TRUE(read.inProgress);
  const std::vector<RunResults> runs = {read, SmallRunResults()};
  const std::string printed = Captured(
      [&](FILE* pStream) { PrintComparison(pStream, runs, {"left.json", "stopped.json"}, CompareRuns(runs)); });
  EXPECT_NE(printed.find("1: left.json (2024-05-01T10:00:00Z, llvmpipe (LLVM 15.0.6, 256 bits), incomplete: the run "
                         "ended without finishing (a crash or a power cut); 2 of its 3 loads have figures)"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("2: stopped.json (2024-05-01T10:00:00Z, llvmpipe (LLVM 15.0.6, 256 bits), incomplete)"),
            std::string::npos)
      << printed;
}

TEST(SystemDescription, ReadsTheProcessorAndMesaVersionWhereTheyAreGiven) {
  const struct {
    const char* pCpuinfo;
    const char* pModel;
  } cpus[] = {
      {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.00GHz\nflags\t: fpu\n",
       "Intel(R) Xeon(R) CPU @ 2.00GHz"},
      // A Raspberry Pi 4 on arm64: no model name; "Model" is the board's.
      {"processor\t: 0\nBogoMIPS\t: 108.00\nCPU part\t: 0xd08\n\nHardware\t: BCM2835\nRevision\t: c03111\n"
       "Model\t\t: Raspberry Pi 4 Model B Rev 1.1\n",
       "BCM2835"},
      {"processor : 0\n", ""},
      {"", ""},
  };
  for (const auto& cpu : cpus) {
    EXPECT_EQ(CpuModelFromCpuinfo(cpu.pCpuinfo), cpu.pModel);
  }
  const struct {
    const char* pGlVersion;
    const char* pMesa;
  } versions[] = {
      {"OpenGL ES 3.2 Mesa 22.3.6", "22.3.6"},
      {"OpenGL ES 3.1 Mesa 23.2.1-1~bpo12+1 (git-1a2b3c)", "23.2.1-1~bpo12+1"},
      {"OpenGL ES 3.2 Mesa 24.0.0-devel", "24.0.0-devel"},
      {"OpenGL ES 2.0 build 1.13@5776728", ""},
  };
  for (const auto& version : versions) {
    EXPECT_EQ(MesaVersionFromGlVersion(version.pGlVersion), version.pMesa);
  }
}

TEST_F(ResultsFolder, ANewFileIsWrittenWholeAndNeverOverAnother) {
  const std::string path = folder + "/run.json";
  std::string problem;
  ASSERT_EQ(WriteNewFile(path, "first", &problem), WRITTEN) << problem;
  EXPECT_EQ(Slurp(path), "first");
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);

  EXPECT_EQ(WriteNewFile(path, "second", &problem), ALREADY_EXISTS);
  EXPECT_EQ(Slurp(path), "first");
  // No temporary file is left behind either way.
  EXPECT_EQ(Names(), std::vector<std::string>{"run.json"});

  EXPECT_EQ(WriteNewFile(folder + "/missing/run.json", "x", &problem), WRITE_FAILED);
  EXPECT_EQ(problem, "No such file or directory");
}

TEST_F(ResultsFolder, ResultsMoveToAFreeNameWhenTheirsWasTaken) {
  const std::string stem = folder + "/gridmark-results-1";
  EXPECT_EQ(FreeResultsStem(stem), stem);
  std::string problem;
  ASSERT_EQ(WriteNewFile(stem + ".csv", "someone else's", &problem), WRITTEN);
  EXPECT_TRUE(AnyResultsFileExists(stem));
  EXPECT_EQ(FreeResultsStem(stem), stem + "-2");

  const RunResults results = SmallRunResults();
  testing::internal::CaptureStderr();
  const std::string written = WriteResultsFiles(results, stem, false).stem;
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, stem + "-2");
  EXPECT_NE(messages.find("the results went to " + stem + "-2.* instead"), std::string::npos) << messages;
  EXPECT_EQ(Slurp(stem + ".csv"), "someone else's");
  EXPECT_FALSE(AnyResultsFileExists(stem + "-3"));
  struct stat status;
  EXPECT_NE(stat((stem + ".json").c_str(), &status), 0);
  RunResults read;
  ASSERT_TRUE(ReadResultsFile(stem + "-2.json", &read, &problem)) << problem;
  for (const ResultsFormat& format : resultsFormats) {
    EXPECT_EQ(Slurp(stem + "-2" + format.pExtension), format.pWrite(results)) << format.pExtension;
  }

  // A run claims its name with its first JSON, a free one when its own was
  // taken before, and replaces that JSON as it goes. When another file of
  // its name appears meanwhile, all of its files go to a free name, the
  // JSON too, and nothing of the other's is touched.
  std::string claimed = stem;
  RunResults soFar = SmallRunResults();
  soFar.inProgress = true;
  ASSERT_TRUE(ClaimResultsStem(&soFar, &claimed, &problem)) << problem;
  EXPECT_EQ(claimed, stem + "-3");
  ASSERT_TRUE(ReplaceResultsJson(&soFar, claimed, &problem)) << problem;
  ASSERT_EQ(WriteNewFile(claimed + ".html", "someone else's page", &problem), WRITTEN);
  testing::internal::CaptureStderr();
  const StemWrite moved = WriteResultsFiles(results, claimed, true);
  const std::string movedMessages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(moved.stem, claimed + "-2");
  EXPECT_TRUE(moved.complete);
  EXPECT_NE(movedMessages.find("the results went to " + claimed + "-2.* instead"), std::string::npos)
      << movedMessages;
  EXPECT_EQ(Slurp(claimed + ".html"), "someone else's page");
  EXPECT_NE(stat((claimed + ".json").c_str(), &status), 0) << "the claimed JSON moved";
  EXPECT_NE(stat((claimed + ".csv").c_str(), &status), 0);
  for (const ResultsFormat& format : resultsFormats) {
    EXPECT_EQ(Slurp(claimed + "-2" + format.pExtension), format.pWrite(results)) << format.pExtension;
  }
  for (const std::string& name : Names()) {
    EXPECT_NE(name[0], '.') << "a temporary file left: " << name;
  }
}

// Per-round figures made up for the rule: a difference counts only when the
// 95 % interval of Welch's t on the logarithms leaves 1 out.
TEST(Compare, DifferencesCountOnlyOutsideTheRoundsInterval) {
  struct Case {
    const char* pName;
    std::vector<double> first;
    std::vector<double> rounds;
    Significance expected;
  };
  const Case cases[] = {
      {"10 % faster, rounds within 1 %", {100, 101, 99}, {110, 111, 109}, SIGNIFICANT},
      {"10 % slower", {100, 101, 99}, {90, 91, 89}, SIGNIFICANT},
      {"no difference", {100, 102, 98, 101}, {99, 101, 100, 102}, NOT_SIGNIFICANT},
      // 5 % apart, but rounds that scatter by 5 % cannot tell that from chance.
      {"a difference within the scatter", {100, 95, 105}, {105, 100, 110}, NOT_SIGNIFICANT},
      // Three rounds each way from the issue: 3 % apart is resolved at 1 % scatter.
      {"3 % at 1 % scatter", {100, 101, 99}, {103, 104, 102}, SIGNIFICANT},
      {"identical rounds", {50, 50}, {50, 50}, NOT_SIGNIFICANT},
      {"steady but apart", {50, 50}, {60, 60}, SIGNIFICANT},
      {"one round", {100}, {200, 210}, INTERVAL_UNKNOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pName);
    const RatioEstimate estimate = CompareRounds(c.first, c.rounds);
    EXPECT_EQ(estimate.significance, c.expected);
    // The ratio is that of the geometric means, and lies inside its interval.
    EXPECT_NEAR(estimate.ratio, GeometricMean(c.rounds) / GeometricMean(c.first), 1e-12);
    if (c.expected != INTERVAL_UNKNOWN) {
      EXPECT_LE(estimate.low, estimate.ratio);
      EXPECT_GE(estimate.high, estimate.ratio);
    }
  }
  // By hand: logarithms of the rounds e^0, e^1, e^2 against e^1, e^2, e^3 differ
  // by 1 with a standard error of sqrt(2 / 3) on 4 degrees of freedom.
  const RatioEstimate byHand = CompareRounds({1, M_E, M_E * M_E}, {M_E, M_E * M_E, M_E * M_E * M_E});
  EXPECT_NEAR(std::log(byHand.low), 1 - 2.7764451052 * std::sqrt(2.0 / 3.0), 1e-8);
  EXPECT_NEAR(std::log(byHand.high), 1 + 2.7764451052 * std::sqrt(2.0 / 3.0), 1e-8);
  EXPECT_EQ(byHand.significance, NOT_SIGNIFICANT);
}

TEST(Compare, EveryLoadOfEveryRunIsListedMissingOnesToo) {
  std::vector<RunResults> runs = {SmallRunResults(), SmallRunResults()};
  runs[1].loads.erase(runs[1].loads.begin() + 1);  // no fill-fff
  LoadResult extra = runs[1].loads[0];
  extra.name = "extra";
  runs[1].loads.push_back(extra);
  runs[1].loads[0].settings.state.numObjects = 100;
  ComputeResultStatistics(&runs[1]);

  const Comparison comparison = CompareRuns(runs);
  ASSERT_EQ(comparison.loads.size(), 3u);
  EXPECT_EQ(comparison.loads[0].name, "cube");
  EXPECT_TRUE(comparison.loads[0].settingsDiffer);
  EXPECT_DOUBLE_EQ(comparison.loads[0].ratios[1].ratio, 1.0);
  EXPECT_EQ(comparison.loads[1].name, "fill-fff");
  EXPECT_EQ(comparison.loads[1].pResults[1], nullptr);
  EXPECT_EQ(comparison.loads[1].ratios[1].significance, NOT_COMPARED);
  EXPECT_EQ(comparison.loads[2].name, "extra");
  EXPECT_EQ(comparison.loads[2].pResults[0], nullptr);
  EXPECT_FALSE(comparison.sameLoads);

  const std::string printed =
      Captured([&](FILE* pStream) { PrintComparison(pStream, runs, {"a.json", "b.json"}, comparison); });
  EXPECT_NE(printed.find("Missing from 1 (a.json): extra"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Missing from 2 (b.json): fill-fff"), std::string::npos) << printed;
  EXPECT_NE(printed.find("cube *"), std::string::npos) << printed;
  EXPECT_NE(printed.find("scores are not compared"), std::string::npos) << printed;
}

// A run of loads measured round by round: each load's frame rate per round,
// rounds a minute apart, each load a few seconds after the one before.
RunResults RunOfRounds(const std::vector<std::vector<double>>& fpsOfLoads) {
  RunResults run = SmallRunResults();
  run.complete = true;
  run.loads.clear();
  for (size_t load = 0; load < fpsOfLoads.size(); ++load) {
    LoadResult result = run.loads.empty() ? SmallRunResults().loads[0] : run.loads[0];
    result.name = "load-" + std::to_string(load);
    result.repeats.clear();
    for (size_t round = 0; round < fpsOfLoads[load].size(); ++round) {
      const double fps = fpsOfLoads[load][round];
      result.repeats.push_back({std::vector<double>(20, 1e6 / fps), true, "", 60.0 * round + 5.0 * load});
    }
    run.loads.push_back(result);
  }
  ComputeResultStatistics(&run);
  return run;
}

// Frame rates falling 1 % a minute, with a little scatter of their own.
std::vector<std::vector<double>> DriftingFps() {
  const double scatter[4][5] = {{1.002, 0.998, 1.001, 0.999, 1.0},
                                {0.999, 1.002, 0.998, 1.0, 1.001},
                                {1.0, 0.999, 1.002, 1.001, 0.998},
                                {1.001, 1.0, 0.999, 0.998, 1.002}};
  std::vector<std::vector<double>> fps(4);
  for (int load = 0; load < 4; ++load) {
    for (int round = 0; round < 5; ++round) {
      fps[load].push_back((20.0 + 10 * load) * std::pow(0.99, round) * scatter[load][round]);
    }
  }
  return fps;
}

TEST(Drift, AFallingRunIsMeasuredAndWarnedOf) {
  const RunResults run = RunOfRounds(DriftingFps());
  const Drift& drift = run.drift;
  ASSERT_EQ(drift.rounds.size(), 5u);
  // Round r's time is the mean of its loads' middles: 60 r + 7.5 s and half a frame list.
  EXPECT_NEAR(drift.rounds[1].seconds, 60 + 7.5 + 0.5 * run.loads[1].repeatStatistics[1].seconds, 1.0);
  EXPECT_NEAR(drift.trendPercentPerMinute, -1.0, 0.1);
  EXPECT_NEAR(drift.minutes, 4.0, 0.1);
  EXPECT_NEAR(drift.changePercent, 100 * (std::pow(0.99, 4) - 1), 0.3);
  EXPECT_TRUE(drift.loadsAgree);
  EXPECT_TRUE(drift.warning);
  for (const LoadResult& load : run.loads) {
    EXPECT_NEAR(load.trendPercentPerMinute, -1.0, 0.3) << load.name;
  }

  const std::string table = Captured([&](FILE* pStream) { PrintResultsTable(pStream, run); });
  EXPECT_NE(table.find("Drift: the score's trend -1.0% a minute"), std::string::npos) << table;
  EXPECT_NE(table.find("Warning: the score drifted by -4.0% over the run"), std::string::npos) << table;
  EXPECT_NE(table.find("trend/min"), std::string::npos) << table;

  const Json document = Json::parse(ResultsJson(run));
  EXPECT_EQ(document["rounds"]["scores"].size(), 5u);
  EXPECT_TRUE(document["rounds"]["driftWarning"].get<bool>());
  EXPECT_NEAR(document["rounds"]["trendPercentPerMinute"].get<double>(), -1.0, 0.1);
  EXPECT_NEAR(document["loads"][2]["trendPercentPerMinute"].get<double>(), -1.0, 0.3);
  EXPECT_EQ(document["loads"][3]["repeats"][4]["startSeconds"], 255.0);
  EXPECT_NE(RunReportHtml(run).find("drifted: its score moved by -4.0%"), std::string::npos);

  // Read back, the drift is computed anew from the frame times and starts.
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(ResultsJson(run), &read, &problem)) << problem;
  EXPECT_TRUE(read.repeatsInRounds);
  EXPECT_DOUBLE_EQ(read.drift.trendPercentPerMinute, drift.trendPercentPerMinute);
  EXPECT_TRUE(read.drift.warning);

  // Compared with a steady run, the drift is named and interleaving advised.
  std::vector<std::vector<double>> steadyFps = DriftingFps();
  for (std::vector<double>& rates : steadyFps) {
    rates = {rates[2], rates[0], rates[4], rates[3], rates[1]};  // the same figures in an order without a trend
  }
  const std::vector<RunResults> runs = {RunOfRounds(steadyFps), run};
  EXPECT_FALSE(runs[0].drift.warning);
  const std::string printed = Captured(
      [&](FILE* pStream) { PrintComparison(pStream, runs, {"steady.json", "falling.json"}, CompareRuns(runs)); });
  EXPECT_NE(printed.find("Warning: the runs drifted; interleave them. Their scores moved while they ran "
                         "(2 (falling.json) -4.0% in 4.0 minutes)"),
            std::string::npos)
      << printed;
}

TEST(Drift, ScatterWithoutATrendIsNoDrift) {
  // Each load scatters by 1 % its own way; the rounds' scores go nowhere.
  const RunResults run = RunOfRounds({{30, 30.3, 29.7, 30.3, 29.7},
                                      {50, 49.5, 50.5, 49.5, 50.5},
                                      {20.2, 19.8, 20, 20.2, 19.8},
                                      {40, 40.4, 40, 39.6, 40}});
  EXPECT_LT(std::fabs(run.drift.trendPercentPerMinute), 0.2);
  EXPECT_FALSE(run.drift.loadsAgree);
  EXPECT_FALSE(run.drift.warning);
  const std::string table = Captured([&](FILE* pStream) { PrintResultsTable(pStream, run); });
  EXPECT_NE(table.find("Drift: the score's trend"), std::string::npos) << table;
  EXPECT_EQ(table.find("Warning: the score drifted"), std::string::npos) << table;

  // One round: nothing to fit, nothing said.
  const RunResults once = RunOfRounds({{30}, {50}});
  EXPECT_TRUE(std::isnan(once.drift.trendPercentPerMinute));
  EXPECT_FALSE(once.drift.warning);
}

// A file from before rounds ran each load's repeats back to back: they stand
// for its rounds, its drift is unknown, and a comparison says its intervals
// leave the drift out.
TEST(Drift, AFileFromBeforeRoundsHasNoTrendAndIsNamedInComparisons) {
  RunResults old;
  std::string problem;
  ASSERT_TRUE(ReadResultsFile(GRIDMARK_SOURCE_DIR "/tests/results-v1.json", &old, &problem)) << problem;
  EXPECT_FALSE(old.repeatsInRounds);
  EXPECT_TRUE(std::isnan(old.loads[0].repeats[0].startSeconds));
  EXPECT_TRUE(std::isnan(old.drift.trendPercentPerMinute));
  EXPECT_TRUE(std::isnan(old.loads[0].trendPercentPerMinute));
  EXPECT_FALSE(old.drift.warning);
  // The first repeats are the one round every load has.
  ASSERT_EQ(old.drift.rounds.size(), 1u);
  EXPECT_DOUBLE_EQ(old.drift.rounds[0].score,
                   GeometricMean({old.loads[0].repeatStatistics[0].meanFps, old.loads[1].repeatStatistics[0].meanFps}));

  const std::vector<RunResults> runs = {old, SmallRunResults()};
  const Comparison comparison = CompareRuns(runs);
  // The cube's two repeats on either side stand for two rounds.
  EXPECT_EQ(comparison.loads[0].ratios[1].significance, NOT_SIGNIFICANT);
  const std::string printed =
      Captured([&](FILE* pStream) { PrintComparison(pStream, runs, {"old.json", "new.json"}, comparison); });
  EXPECT_NE(printed.find("Note: 1 (old.json) ran each load's repeats back to back"), std::string::npos) << printed;
  EXPECT_NE(RunReportHtml(old).find("repeats back to back"), std::string::npos);
}

// An A/B file of rounds, as gridmarks before slices wrote it, holds both
// sides whole, their environments and the comparison of B over A; it still
// reads back, for --compare, and refuses what is not one.
TEST(Results, AnAbFileOfRoundsStillReadsBack) {
  const std::string path = GRIDMARK_SOURCE_DIR "/tests/ab-results-v6.json";
  const Json document = Json::parse(Slurp(path));
  EXPECT_EQ(document["format"], "gridmark-ab-results");
  EXPECT_EQ(document["order"], "ABBA");
  EXPECT_EQ(document["sides"][0]["results"]["format"], "gridmark-results");

  AbRoundsResults read;
  std::string problem;
  ASSERT_TRUE(ParseAbResults(Slurp(path), &read, &problem)) << problem;
  EXPECT_EQ(read.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(read.environments, (std::vector<std::vector<std::string>>{
                                   {"GALLIUM_DRIVER=llvmpipe"}, {"GALLIUM_DRIVER=softpipe", "LP_NUM_THREADS=2"}}));
  ASSERT_EQ(read.sides.size(), 2u);
  // B's frames took 10 % longer.
  EXPECT_NEAR(read.sides[1].loads[0].statistics.meanFps, read.sides[0].loads[0].statistics.meanFps / 1.1, 1e-9);

  // --compare takes it as two runs, named by their sides.
  std::vector<RunResults> runs;
  std::vector<std::string> names;
  ASSERT_TRUE(ReadRunsFile(path, &runs, &names, &problem)) << problem;
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(runs.size(), 2u);
  const Comparison comparison = CompareRuns(runs);
  EXPECT_NEAR(comparison.loads[0].ratios[1].ratio, 1 / 1.1, 1e-9);
  ASSERT_TRUE(ReadRunsFile(GRIDMARK_SOURCE_DIR "/tests/results-v1.json", &runs, &names, &problem)) << problem;
  EXPECT_EQ(runs.size(), 1u);

  const Damage abDamages[] = {
      {"three sides", [](Json* p) { (*p)["sides"].push_back((*p)["sides"][0]); },
       "the file.sides holds 3 sides, not 2"},
      {"a value not a text", [](Json* p) { (*p)["sides"][0]["environment"]["GALLIUM_DRIVER"] = 1; },
       "sides[0].environment.GALLIUM_DRIVER is not a text"},
      {"a side damaged", [](Json* p) { (*p)["sides"][1]["results"]["loads"][0]["repeats"][0].erase("startSeconds"); },
       "sides[1].results: loads[0].repeats[0].startSeconds is missing"},
      {"from before A/B runs", [](Json* p) { (*p)["schemaVersion"] = 1; },
       VersionProblem("A/B results", 1, ROUNDS_SCHEMA_VERSION)},
      {"a run's file", [](Json* p) { (*p)["format"] = "gridmark-results"; }, "it is not a gridmark A/B results file"},
  };
  for (const Damage& damage : abDamages) {
    SCOPED_TRACE(damage.pName);
    Json damaged = document;
    damage.pApply(&damaged);
    EXPECT_FALSE(ParseAbResults(damaged.dump(), &read, &problem));
    EXPECT_NE(problem.find(damage.problem), std::string::npos) << problem;
  }
}

TEST(Report, IsOnePageWithNothingFetchedAndEveryChart) {
  RunResults results = SmallRunResults();
  results.system.glRenderer = "<b>renderer</b> & co";
  const std::string html = RunReportHtml(results);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("href="), std::string::npos);
  EXPECT_EQ(html.find("<b>renderer"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;renderer&lt;/b&gt; &amp; co"), std::string::npos);
  // The frame-rate chart, the rounds' chart, and a frame-time panel and a
  // histogram per load.
  size_t charts = 0;
  for (size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) {
    charts += 1;
  }
  EXPECT_EQ(charts, 2 + 2 * results.loads.size());
  EXPECT_NE(html.find(RunColour(0)), std::string::npos);
}

// The method line gives the warm-up as the file has it: an analysis's half
// second, and a damaged file's huge but finite number, which once overflowed
// the cast to a whole number of seconds.
TEST(Report, TheMethodGivesTheWarmUpAsRecorded) {
  const struct {
    double warmUpSeconds;
    const char* pText;
  } cases[] = {{2, "warm-up 2 s and 30 frames"}, {0.5, "warm-up 0.5 s and 30 frames"},
               {2.2e67, "warm-up 2.2e+67 s and 30 frames"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pText);
    RunResults results = SmallRunResults();
    results.warmUpSeconds = c.warmUpSeconds;
    EXPECT_NE(RunReportHtml(results).find(c.pText), std::string::npos);
  }
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    count += 1;
  }
  return count;
}

// The split times over the run: a panel for each load that has them, a
// series broken where the GPU told nothing, and a run of a million frames no
// larger than one of a few.
TEST(Report, SplitTimesShowOverTheRunAtTheSizeOfTheirPanels) {
  const struct {
    const char* pName;
    size_t frames;
  } cases[] = {{"a few frames", 4}, {"a million frames", 1000000}};
  size_t fewFramesSize = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    RunResults results = SmallRunResults();
    results.gpuTimeSource = "timer query";
    // The first load's first repeat split; its GPU time unknown in the middle
    // half of the frames. The other load, as a version 1 file has it, none.
    RepeatResult& repeat = results.loads[0].repeats[0];
    repeat.frameMicrosecs.assign(c.frames, 16000);
    repeat.split.threadCpuMicrosecs.assign(c.frames, 4000);
    repeat.split.processCpuMicrosecs.assign(c.frames, 9000);
    repeat.split.gpuMicrosecs.assign(c.frames, 12000);
    std::fill(repeat.split.gpuMicrosecs.begin() + c.frames / 4, repeat.split.gpuMicrosecs.begin() + 3 * c.frames / 4,
              NAN);
    results.loads[0].repeats[1].split = {{2000, 2000}, {3000, 3000}, {NAN, NAN}, NAN, {}, {}};
    ComputeResultStatistics(&results);
    const std::string html = RunReportHtml(results);
    EXPECT_EQ(Occurrences(html, "aria-label=\"split frame times of "), 1u);
    EXPECT_EQ(Occurrences(html, "aria-label=\"split frame times of cube\""), 1u);
    const size_t gpuPath = html.find("stroke=\"#2ca02c\" stroke-width=\"1.5\" stroke-linecap=\"round\" d=\"");
    ASSERT_NE(gpuPath, std::string::npos);
    EXPECT_EQ(Occurrences(html.substr(gpuPath, html.find("\"/>", gpuPath) - gpuPath), "M"), 2u);
    // The columns no frame ends in do not break the wall's line.
    const size_t wallPath = html.find("stroke=\"#999999\"");
    ASSERT_NE(wallPath, std::string::npos);
    EXPECT_EQ(Occurrences(html.substr(wallPath, html.find("\"/>", wallPath) - wallPath), "M"), 1u);
    if (c.frames < 100) {
      fewFramesSize = html.size();
    } else {
      EXPECT_LT(html.size(), fewFramesSize + 40000);
    }
  }
}


// A file of schema version 2 as gridmark wrote it before the GPU times were
// judged: no judgement, no waits, no word on whether the refresh paces.
Json AsVersion2(Json document) {
  document["schemaVersion"] = 2;
  for (const char* pName :
       {"gpuFramesJudged", "gpuFramesRefused", "gpuTimeGaveWay", "gpuTimeGaveWayDuring", "gpuStartStamps", "wait"}) {
    document["timeSplit"].erase(pName);
  }
  document["present"].erase("refreshPaces");
  for (Json& load : document["loads"]) {
    load["splitStatistics"].erase("waitMeanMicrosecs");
    load["splitStatistics"].erase("waitCpuMeanMicrosecs");
    for (Json& repeat : load["repeats"]) {
      repeat["split"].erase("waitMicrosecs");
      repeat["split"].erase("waitCpuMicrosecs");
    }
  }
  return document;
}

// A run whose timer query, timing each frame from a start stamp of its own,
// had 71 of 120 frames' times refused and gave way to nothing during
// fill-fff; the cube's first repeat waited most of each frame, the thread
// charged a quarter of that as CPU time.
RunResults RunThatGaveWay() {
  RunResults results = SmallRunResults();
  results.gpuTimeSource = "unknown";
  results.gpuJudgement = {true, {120, {1, 70}, true, true}, "fill-fff"};
  results.loads[0].repeats[0].split = {{4000, 4200, 3900, 9000},     {4100, 4300, 4000, 9100},
                                       {NAN, NAN, NAN, NAN},         NAN,
                                       {15000, 15500, 15200, 30000}, {3500, 3600, 3400, 8000}};
  ComputeResultStatistics(&results);
  return results;
}

// How far the GPU's times held and the thread's waiting go into the file and
// come back; the table warns of the refusals and of the giving way, the CSV
// and the report carry the waits beside the CPU times, and the report says
// how the GPU times fared, or that the file does not say.
TEST(Results, HowTheGpuTimesFaredAndTheWaitsReadBackAndAreSaid) {
  const RunResults written = RunThatGaveWay();
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(ResultsJson(written), &read, &problem)) << problem;
  const RunGpuJudgement& judgement = read.gpuJudgement;
  EXPECT_TRUE(judgement.known);
  EXPECT_EQ(judgement.judged.frames, 120u);
  EXPECT_EQ(judgement.judged.refused[GPU_TIME_ENDS_BEFORE_START], 1u);
  EXPECT_EQ(judgement.judged.refused[GPU_TIME_LONGER_THAN_WALL], 70u);
  EXPECT_TRUE(judgement.judged.gaveWay);
  EXPECT_TRUE(judgement.judged.startStamps);
  EXPECT_EQ(judgement.gaveWayDuring, "fill-fff");
  EXPECT_EQ(read.gpuTimeSource, "unknown");
  const FrameSplit& split = read.loads[0].repeats[0].split;
  EXPECT_EQ(split.waitMicrosecs, written.loads[0].repeats[0].split.waitMicrosecs);
  EXPECT_EQ(split.waitCpuMicrosecs, written.loads[0].repeats[0].split.waitCpuMicrosecs);
  // The cube's second repeat and the other load have no split times.
  const SplitStatistics& cube = read.loads[0].splitStatistics;
  EXPECT_EQ(cube.waitFrames, 4u);
  EXPECT_DOUBLE_EQ(cube.waitMeanMicrosecs, 18925);
  EXPECT_DOUBLE_EQ(cube.waitCpuMeanMicrosecs, 4625);
  EXPECT_TRUE(std::isnan(read.loads[1].splitStatistics.waitMeanMicrosecs));

  const std::string table = Captured([&](FILE* pStream) { PrintResultsTable(pStream, read); });
  EXPECT_NE(table.find("\nWarning: GPU times refused, those frames' GPU time unknown: 71 of 120 frames (its end "
                       "stamp came before its start: 1; longer than the wall time since the frame before was handed "
                       "over: 70).\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\nWarning: the timer query gave way during fill-fff, most of its times refused: the GPU's "
                       "time is unknown from then on, and its times before are dropped.\n"),
            std::string::npos)
      << table;
  const std::string csv = ResultsCsv(read);
  EXPECT_NE(csv.find(",thread_cpu_ms,process_cpu_ms,gpu_ms,gpu_busy_percent,wait_ms,wait_cpu_ms,"), std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",5.275,5.375,,,18.925,4.625,"), std::string::npos) << csv;
  const std::string html = RunReportHtml(read);
  for (const char* pText : {"<th>of it waiting</th>", "<td>18.9</td>", "GPU times refused: 71 of 120 frames",
                            "gave way during fill-fff", "a start stamp of its own"}) {
    EXPECT_NE(html.find(pText), std::string::npos) << pText;
  }

  // Every time held: nothing to warn of.
  RunResults held = RunThatGaveWay();
  held.gpuTimeSource = "timer query";
  held.gpuJudgement = {true, {120, {0, 0}, false, false}, ""};
  const std::string heldTable = Captured([&](FILE* pStream) { PrintResultsTable(pStream, held); });
  EXPECT_EQ(heldTable.find("GPU times refused"), std::string::npos) << heldTable;
  EXPECT_EQ(heldTable.find("gave way"), std::string::npos) << heldTable;
  EXPECT_NE(RunReportHtml(held).find("No GPU time was refused."), std::string::npos);

  // Unknown, as in a file written again from an older one, it stays unknown.
  RunResults unknown = RunThatGaveWay();
  unknown.gpuJudgement = {false, {}, ""};
  const Json document = Json::parse(ResultsJson(unknown));
  EXPECT_TRUE(document["timeSplit"]["gpuFramesJudged"].is_null());
  ASSERT_TRUE(ParseResults(document.dump(), &read, &problem)) << problem;
  EXPECT_FALSE(read.gpuJudgement.known);
  EXPECT_EQ(Captured([&](FILE* pStream) { PrintResultsTable(pStream, read); }).find("GPU times refused"),
            std::string::npos);
  EXPECT_NE(RunReportHtml(read).find("How many of its times were refused is not reported."), std::string::npos);
}

// A file of version 2 does not say how its GPU times fared and holds no
// waits: they read as not reported, not as none refused or no waiting.
// Damaged, the new fields are refused by name.
TEST(Results, AFileOfTheSecondSchemaReportsNoRefusalsOrWaitsAndNewFieldsAreChecked) {
  const Json intact = Json::parse(ResultsJson(RunThatGaveWay()));
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(AsVersion2(intact).dump(), &read, &problem)) << problem;
  EXPECT_FALSE(read.gpuJudgement.known);
  EXPECT_TRUE(read.loads[0].repeats[0].split.waitMicrosecs.empty());
  EXPECT_EQ(read.loads[0].splitStatistics.waitFrames, 0u);
  EXPECT_TRUE(std::isnan(read.loads[0].splitStatistics.waitCpuMeanMicrosecs));
  EXPECT_FALSE(read.loads[0].repeats[0].split.threadCpuMicrosecs.empty()) << "the CPU times are there as before";
  const std::string csv = ResultsCsv(read);
  EXPECT_NE(csv.find(",5.275,5.375,,,,,"), std::string::npos) << csv;

  const Damage judgementDamages[] = {
      {"a reason's count beyond the frames judged",
       [](Json* p) { (*p)["timeSplit"]["gpuFramesRefused"]["longerThanWallTime"] = 121; },
       "timeSplit.gpuFramesRefused.longerThanWallTime is not a whole number from 0 to 120"},
      {"refusals adding up beyond the frames judged",
       [](Json* p) { (*p)["timeSplit"]["gpuFramesRefused"]["endsBeforeStart"] = 60; },
       "timeSplit.gpuFramesRefused counts more frames than were judged"},
      {"a reason missing", [](Json* p) { (*p)["timeSplit"]["gpuFramesRefused"].erase("endsBeforeStart"); },
       "timeSplit.gpuFramesRefused.endsBeforeStart is missing"},
      {"giving way not a flag", [](Json* p) { (*p)["timeSplit"]["gpuTimeGaveWay"] = "yes"; },
       "timeSplit.gpuTimeGaveWay is not true or false"},
      {"waits of another count", [](Json* p) { (*p)["loads"][0]["repeats"][0]["split"]["waitMicrosecs"].erase(3); },
       "loads[0].repeats[0].split.waitMicrosecs holds 3 times for 4 frames"},
      {"a waiting CPU time unknown", [](Json* p) { (*p)["loads"][0]["repeats"][0]["split"]["waitCpuMicrosecs"][2] = nullptr; },
       "loads[0].repeats[0].split.waitCpuMicrosecs[2] is not a time from 0 to 1 hour"},
      {"no waits in a file of version 3", [](Json* p) { (*p)["loads"][0]["repeats"][1]["split"].erase("waitMicrosecs"); },
       "loads[0].repeats[1].split.waitMicrosecs is missing"},
      {"no word on pacing in a file of version 3", [](Json* p) { (*p)["present"].erase("refreshPaces"); },
       "present.refreshPaces is missing"},
  };
  ExpectEachDamageRefused(intact, judgementDamages);
}

}  // namespace

namespace {

// The cap verdict: median and mean at the refresh interval (16667 us at
// 60 Hz), within 10 %, on a display whose refresh paces frames; frames that
// scatter about it still count, a fast run or one with only its median
// there does not, and without a refresh rate or frames nothing is judged.
// A display that names a refresh and flips at once (virtio-gpu) caps
// nothing, however near its interval the frames happen to take.
TEST(Present, ACappedRunIsOneWhoseMedianAndMeanLieAtTheRefreshOfADisplayThatPaces) {
  const struct {
    const char* name;
    std::vector<double> frames;
    double refreshHz;
    bool refreshPaces;
    CapVerdict verdict;
  } cases[] = {
      {"at the refresh", {16600, 16700, 16650, 16690}, 60, true, CAPPED_AT_REFRESH},
      {"scattered about it", {15200, 18100, 15300, 18000, 16700}, 60, true, CAPPED_AT_REFRESH},
      {"fast", {5000, 5100, 4900}, 60, true, NOT_CAPPED},
      {"median there, mean far", {16667, 16667, 16667, 90000}, 60, true, NOT_CAPPED},
      {"at the refresh of a display that paces nothing", {13300, 13400, 13350, 13310}, 75, false, NOT_CAPPED},
      {"no refresh rate", {16667, 16667}, 0, true, CAP_UNKNOWN},
      {"no refresh rate, nothing paced", {16667, 16667}, 0, false, CAP_UNKNOWN},
      {"no frames", {}, 60, true, CAP_UNKNOWN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeRefreshCap(c.frames, c.refreshHz, c.refreshPaces), c.verdict) << c.name;
  }
}

// What the display did with each repeat's frames is written and read back,
// and the load's figures are derived from it: counts summed, frames shown
// a second over the frames' time, the median interval between frames
// shown. A version 2 file without the display's side (one from before it
// was kept) reads as unreported.
TEST(Present, TheDisplaysSideReadsBackAndAFileWithoutItReadsAsUnreported) {
  RunResults written = SmallRunResults();
  written.present = {true, "never waits; newest frame shown, older dropped", 60, true, "wp_presentation", 3, 3, 0, 1};
  written.loads[1].repeats[0].present = {true, 3, 2, 1, {1000, 17667}};
  std::vector<RepeatResult>& cubeRepeats = written.loads[0].repeats;
  cubeRepeats[0].present = {true, 4, 1, 3, {500}};
  cubeRepeats[1].present = {true, 2, 0, 2, {}};
  ComputeResultStatistics(&written);

  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(ResultsJson(written), &read, &problem)) << problem;
  EXPECT_TRUE(read.present.known);
  EXPECT_EQ(read.present.mode, written.present.mode);
  EXPECT_DOUBLE_EQ(read.present.refreshHz, 60);
  EXPECT_EQ(read.present.feedback, "wp_presentation");
  const LoadPresent& fill = read.loads[1].present;
  EXPECT_TRUE(fill.reported);
  EXPECT_EQ(fill.framesRendered, 3u);
  EXPECT_EQ(fill.framesShown, 2u);
  EXPECT_EQ(fill.framesDiscarded, 1u);
  EXPECT_DOUBLE_EQ(fill.shownPerSecond, 2 * 1e6 / 15000);
  EXPECT_DOUBLE_EQ(fill.medianDisplayIntervalMicrosecs, 16667);
  EXPECT_EQ(fill.cap, NOT_CAPPED);
  EXPECT_EQ(read.loads[0].present.framesDiscarded, 5u);
  EXPECT_TRUE(std::isnan(read.loads[0].present.medianDisplayIntervalMicrosecs)) << "no repeat showed two frames";

  Json document = Json::parse(ResultsJson(written));
  document.erase("present");
  for (Json& load : document["loads"]) {
    load.erase("present");
    for (Json& repeat : load["repeats"]) {
      repeat.erase("present");
    }
  }
  ASSERT_TRUE(ParseResults(document.dump(), &read, &problem)) << problem;
  EXPECT_FALSE(read.present.known);
  EXPECT_FALSE(read.loads[1].present.reported);
  EXPECT_EQ(read.loads[1].present.framesRendered, 3u) << "every frame measured was rendered";
  EXPECT_EQ(read.loads[1].present.cap, CAP_UNKNOWN);
}

// virtio-gpu names a 75 Hz mode and completes each flip at once: loads whose
// frames happen to take 13.2 ms are not capped, in the JSON or the table. A
// file of version 2, whose displays all paced, still calls the same frames
// capped.
TEST(Present, FramesAtTheRefreshOfADisplayThatPacesNothingAreNotCapped) {
  RunResults written = SmallRunResults();
  written.present = {true, "never waits; newest frame shown, older dropped; this display flips without waiting for a "
                           "refresh",
                     75, false, "page-flip events", 6, 0, 0, 6};
  for (LoadResult& load : written.loads) {
    for (RepeatResult& repeat : load.repeats) {
      std::fill(repeat.frameMicrosecs.begin(), repeat.frameMicrosecs.end(), 13200);
    }
  }
  ComputeResultStatistics(&written);
  const Json document = Json::parse(ResultsJson(written));
  EXPECT_EQ(document["present"]["refreshPaces"], false);
  EXPECT_EQ(document["loads"][0]["present"]["cappedByTheDisplay"], false);
  RunResults read;
  std::string problem;
  ASSERT_TRUE(ParseResults(document.dump(), &read, &problem)) << problem;
  EXPECT_FALSE(read.present.refreshPaces);
  for (const LoadResult& load : read.loads) {
    EXPECT_EQ(load.present.cap, NOT_CAPPED) << load.name;
  }
  EXPECT_EQ(Captured([&](FILE* pStream) { PrintResultsTable(pStream, read); }).find("Capped by the display"),
            std::string::npos);

  ASSERT_TRUE(ParseResults(AsVersion2(document).dump(), &read, &problem)) << problem;
  EXPECT_TRUE(read.present.refreshPaces);
  EXPECT_EQ(read.loads[0].present.cap, CAPPED_AT_REFRESH);
  EXPECT_NE(Captured([&](FILE* pStream) { PrintResultsTable(pStream, read); }).find("Capped by the display (* above)"),
            std::string::npos);
}

}  // namespace
