#include "app/compare.h"
#include "app/report.h"
#include "app/results.h"
#include "app/resultsFormats.h"
#include "app/systemDescription.h"
#include "tests/resultsFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const char* pProblem;
};

const Damage damages[] = {
    {"a later schema", [](Json* p) { (*p)["schemaVersion"] = 3; },
     "it has results schema version 3; this gridmark reads versions 1 to 2"},
    {"a schema before the first", [](Json* p) { (*p)["schemaVersion"] = 0; },
     "it has results schema version 0; this gridmark reads versions 1 to 2"},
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
    {"count below 0", [](Json* p) { (*p)["loads"][0]["settings"]["objects"] = -1; },
     "loads[0].settings.objects is not a whole number from 0 to 4294967295"},
    {"count a fraction", [](Json* p) { (*p)["system"]["cpuCount"] = 2.5; }, "system.cpuCount is not a whole number"},
    {"flag a number", [](Json* p) { (*p)["complete"] = 1; }, "the file.complete is not true or false"},
    {"loads not a list", [](Json* p) { (*p)["loads"] = Json::object(); }, "the file.loads is not a list"},
    {"a name twice", [](Json* p) { (*p)["loads"][1]["name"] = "cube"; },
     "loads[1].name 'cube' is given to an earlier load too"},
};

TEST(Results, DamagedFilesAreRefusedNamingTheField) {
  const Json intact = Json::parse(ResultsJson(SmallRunResults()));
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.pName);
    Json document = intact;
    damage.pApply(&document);
    RunResults read;
    std::string problem;
    EXPECT_FALSE(ParseResults(document.dump(), &read, &problem));
    EXPECT_NE(problem.find(damage.pProblem), std::string::npos) << problem;
  }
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
  EXPECT_DOUBLE_EQ(comparison.loads[0].ratios[1], 1.0);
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
  const std::string written = WriteResultsFiles(results, stem);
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
}

TEST(Compare, DifferencesCountOnlyBeyondTwiceTheCombinedSpread) {
  struct Case {
    double firstFps, firstSpread, fps, spread;
    Significance expected;
  };
  const Case cases[] = {
      {100, 1, 110, 1, SIGNIFICANT},    // 9.5 % apart, 2 * 1.4 % allowed
      {100, 1, 90, 1, SIGNIFICANT},     // slower counts as well
      {100, 5, 108, 5, WITHIN_SPREAD},  // 7.7 % apart, 2 * 7.1 % allowed
      {100, 0, 100, 0, WITHIN_SPREAD},
      {100, NAN, 200, 1, SPREAD_UNKNOWN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeDifference(c.firstFps, c.firstSpread, c.fps, c.spread), c.expected) << c.fps;
  }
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
  EXPECT_DOUBLE_EQ(comparison.loads[0].ratios[1], 1.0);
  EXPECT_EQ(comparison.loads[1].name, "fill-fff");
  EXPECT_EQ(comparison.loads[1].pResults[1], nullptr);
  EXPECT_EQ(comparison.loads[1].significance[1], NOT_COMPARED);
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

TEST(Report, IsOnePageWithNothingFetchedAndEveryChart) {
  RunResults results = SmallRunResults();
  results.system.glRenderer = "<b>renderer</b> & co";
  const std::string html = RunReportHtml(results);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("href="), std::string::npos);
  EXPECT_EQ(html.find("<b>renderer"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;renderer&lt;/b&gt; &amp; co"), std::string::npos);
  // The frame-rate chart, and a frame-time panel and a histogram per load.
  size_t charts = 0;
  for (size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) {
    charts += 1;
  }
  EXPECT_EQ(charts, 1 + 2 * results.loads.size());
  EXPECT_NE(html.find(RunColour(0)), std::string::npos);
}

}  // namespace
