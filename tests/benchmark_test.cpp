// Scripted benchmark runs from start to stop on the virtual display: the
// table, the results files, the report as a browser draws it, an ESC during a
// run, comparisons, and mistakes caught before anything runs. Runs are short:
// a small display, small loads, fractions of a second per repeat.

#include "app/figures/loadAnalysis.h"
#include "app/records/schema.h"
#include "app/run/benchmarkRun.h"
#include "formats/png.h"
#include "platform/sensorSampling.h"
#include "tests/chromiumScreenshot.h"
#include "tests/programRunner.h"
#include "tests/sysfsFixture.h"
#include "tests/terminalRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The first load draws 4 cubes; the second changes the shader, which a
// repeat's warm-up must wait out.
const char TEST_LOADS[] =
    "# loads for the tests\n"
    "few  objects=4\n"
    "lit  objects=2 keys=h\n";
const char SMALL_DISPLAY[] = "--display=480x270";
const double DURATION = 0.3;

class Benchmark : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeRunFolder();
    WriteFile(folder + "/test.loads", TEST_LOADS);
  }
  void TearDown() override { RemoveRunFolder(folder); }

  ProgramResult Run(const std::vector<std::string>& arguments) {
    return RunWithKeys(folder, arguments, "", 600);
  }

  Json ReadJson(const std::string& name) { return Json::parse(ReadFile(folder + "/" + name)); }

  std::vector<std::string> FilesNamed(const std::string& prefix, const std::string& where = "") const {
    std::vector<std::string> names;
    DIR* pDir = opendir((where.empty() ? folder : where).c_str());
    while (dirent* pEntry = readdir(pDir)) {
      if (std::string(pEntry->d_name).rfind(prefix, 0) == 0) {
        names.push_back(pEntry->d_name);
      }
    }
    closedir(pDir);
    return names;
  }

  std::string folder;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    count += 1;
  }
  return count;
}

double SecondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Only a hang waits this long.
bool WaitUntil(const std::function<bool()>& isSatisfied) {
  const double deadline = SecondsNow() + GENEROUS_TIMEOUT_SECONDS;
  while (!isSatisfied()) {
    if (SecondsNow() > deadline) {
      return false;
    }
    usleep(10000);
  }
  return true;
}

bool HaveStrace() {
  return system("command -v strace >/dev/null 2>&1") == 0;
}

// Every figure a load or a repeat states, and that they agree with the frame
// times listed: the count is the list's length, the seconds their sum, the
// mean frame rate frames / seconds.
void CheckStatistics(const Json& statistics, const std::vector<double>& frameMicrosecs, const std::string& where) {
  SCOPED_TRACE(where);
  for (const char* pName : {"frames", "seconds", "meanFps", "medianMicrosecs", "p1Microsecs", "p5Microsecs",
                            "p95Microsecs", "p99Microsecs", "onePercentLowFps", "minMicrosecs", "maxMicrosecs",
                            "stdDevMicrosecs"}) {
    ASSERT_TRUE(statistics.contains(pName) && statistics[pName].is_number()) << pName;
  }
  double sum = 0;
  for (double microsecs : frameMicrosecs) {
    sum += microsecs;
  }
  const double seconds = statistics["seconds"].get<double>();
  EXPECT_EQ(statistics["frames"].get<size_t>(), frameMicrosecs.size());
  EXPECT_NEAR(sum / 1e6, seconds, 0.01 * seconds);
  EXPECT_NEAR(statistics["meanFps"].get<double>(), frameMicrosecs.size() / seconds, 1e-9 * frameMicrosecs.size() / seconds);
  EXPECT_LE(statistics["minMicrosecs"].get<double>(), statistics["medianMicrosecs"].get<double>());
  EXPECT_LE(statistics["medianMicrosecs"].get<double>(), statistics["maxMicrosecs"].get<double>());
}

void CheckSystem(const Json& system) {
  EXPECT_EQ(system["backend"], "virtual");
  EXPECT_EQ(system["displayWidth"], 480);
  EXPECT_EQ(system["displayHeight"], 270);
  for (const char* pName : {"glVendor", "glRenderer", "glVersion", "glslVersion", "eglVendor", "eglVersion", "kernel",
                            "cpuModel"}) {
    EXPECT_TRUE(system[pName].is_string() && !system[pName].get<std::string>().empty()) << pName;
  }
  EXPECT_GE(system["cpuCount"].get<int>(), 1);
  EXPECT_TRUE(system["boardModel"].is_null() || system["boardModel"].is_string());
  EXPECT_TRUE(system["mesaVersion"].is_null() || system["mesaVersion"].is_string());
}

// Every measured frame has its CPU times, and its GPU time where the timer
// query told it in time: all but a few. A frame's GPU time ends before the
// next frame is presented (one frame in flight), so a repeat's GPU times add
// up to no more than its frame times and one frame more. Each frame's
// waiting lies within its frame, and the CPU time it was charged within the
// thread's; llvmpipe's fences sleep, so waiting costs next to no CPU.
void CheckSplit(const Json& load) {
  double frameMicrosecs = 0;
  double longestFrame = 0;
  double gpuMicrosecs = 0;
  size_t frames = 0;
  size_t gpuFrames = 0;
  for (const Json& repeat : load["repeats"]) {
    const Json& split = repeat["split"];
    const size_t count = repeat["frameMicrosecs"].size();
    ASSERT_EQ(split["threadCpuMicrosecs"].size(), count);
    ASSERT_EQ(split["processCpuMicrosecs"].size(), count);
    ASSERT_EQ(split["gpuMicrosecs"].size(), count);
    ASSERT_EQ(split["waitMicrosecs"].size(), count);
    ASSERT_EQ(split["waitCpuMicrosecs"].size(), count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_GT(split["threadCpuMicrosecs"][i].get<double>(), 0);
      EXPECT_GE(split["processCpuMicrosecs"][i].get<double>(), split["threadCpuMicrosecs"][i].get<double>());
      EXPECT_LE(split["waitMicrosecs"][i].get<double>(), repeat["frameMicrosecs"][i].get<double>() + 1000);
      EXPECT_LE(split["waitCpuMicrosecs"][i].get<double>(), split["threadCpuMicrosecs"][i].get<double>());
      frameMicrosecs += repeat["frameMicrosecs"][i].get<double>();
      longestFrame = std::max(longestFrame, repeat["frameMicrosecs"][i].get<double>());
      if (!split["gpuMicrosecs"][i].is_null()) {
        gpuMicrosecs += split["gpuMicrosecs"][i].get<double>();
        gpuFrames += 1;
      }
    }
    frames += count;
  }
  EXPECT_GE(gpuFrames, frames - load["repeats"].size());
  EXPECT_GT(gpuMicrosecs, 0);
  EXPECT_LT(gpuMicrosecs, frameMicrosecs + longestFrame * static_cast<double>(load["repeats"].size()));
  const Json& statistics = load["splitStatistics"];
  EXPECT_EQ(statistics["frames"].get<size_t>(), frames);
  EXPECT_EQ(statistics["gpuFrames"].get<size_t>(), gpuFrames);
  EXPECT_TRUE(statistics["gpuBusyPercent"].is_null());
  const double waitMicrosecs = statistics["waitMeanMicrosecs"].get<double>();
  EXPECT_GT(waitMicrosecs, 0);
  EXPECT_LT(statistics["waitCpuMeanMicrosecs"].get<double>(), std::max(0.25 * waitMicrosecs, 100.0));
}

// Checks one load of a run whose repeats all ran to their end.
void CheckLoad(const Json& load, uint32_t repeats, double minimumRepeatSeconds, uint32_t framesPerRepeat) {
  SCOPED_TRACE(load["name"].get<std::string>());
  ASSERT_EQ(load["repeats"].size(), repeats);
  std::vector<double> all;
  for (const Json& repeat : load["repeats"]) {
    EXPECT_TRUE(repeat["complete"].get<bool>());
    EXPECT_EQ(repeat["keysPressed"], "");
    const std::vector<double> times = repeat["frameMicrosecs"].get<std::vector<double>>();
    CheckStatistics(repeat["statistics"], times, "a repeat");
    EXPECT_GE(repeat["statistics"]["seconds"].get<double>(), minimumRepeatSeconds);
    if (framesPerRepeat != 0) {
      EXPECT_EQ(times.size(), framesPerRepeat);
    }
    all.insert(all.end(), times.begin(), times.end());
  }
  CheckStatistics(load["statistics"], all, "the load");
  CheckSplit(load);
  EXPECT_TRUE(load["spreadPercent"].is_number());
  EXPECT_GT(load["trianglesPerFrame"].get<double>(), 0);
  EXPECT_NEAR(load["trianglesPerSecond"].get<double>(),
              load["trianglesPerFrame"].get<double>() * load["statistics"]["meanFps"].get<double>(),
              1e-6 * load["trianglesPerSecond"].get<double>());
}

// A run of the two test loads in two rounds: each round measured every load
// once, in the list's order, so that a load's frame-time lists come from
// separate rounds; the rounds' scores and trends are there.
void CheckRounds(const Json& run, const std::string& err) {
  SCOPED_TRACE("rounds");
  const Json& few = run["loads"][0]["repeats"];
  const Json& lit = run["loads"][1]["repeats"];
  ASSERT_EQ(few.size(), 2u);
  ASSERT_EQ(lit.size(), 2u);
  auto start = [](const Json& repeat) { return repeat["startSeconds"].get<double>(); };
  auto end = [&](const Json& repeat) { return start(repeat) + repeat["statistics"]["seconds"].get<double>(); };
  EXPECT_GE(start(few[0]), 0);
  EXPECT_LE(end(few[0]), start(lit[0]));
  EXPECT_LE(end(lit[0]), start(few[1]));
  EXPECT_LE(end(few[1]), start(lit[1]));
  // The log says so in the same order.
  const size_t firstOfFew = err.find("load 1 of 2: few, repeat 1 of 2");
  const size_t firstOfLit = err.find("load 2 of 2: lit, repeat 1 of 2");
  const size_t secondOfFew = err.find("load 1 of 2: few, repeat 2 of 2");
  EXPECT_LT(firstOfFew, firstOfLit) << err;
  EXPECT_LT(firstOfLit, secondOfFew) << err;
  EXPECT_NE(secondOfFew, std::string::npos) << err;

  const Json& rounds = run["rounds"];
  ASSERT_EQ(rounds["scores"].size(), 2u);
  EXPECT_LT(rounds["scores"][0]["seconds"].get<double>(), rounds["scores"][1]["seconds"].get<double>());
  EXPECT_TRUE(rounds["trendPercentPerMinute"].is_number());
  EXPECT_GT(rounds["minutes"].get<double>(), 0);
  EXPECT_TRUE(rounds["changePercent"].is_number());
  EXPECT_TRUE(rounds["driftWarning"].is_boolean());
  for (const Json& load : run["loads"]) {
    EXPECT_TRUE(load["trendPercentPerMinute"].is_number()) << load["name"];
  }
}

TEST_F(Benchmark, ATimedRunPrintsItsTableAndWritesItsFiles) {
  const ProgramResult result = Run({SMALL_DISPLAY, "--benchmark=test.loads", "--duration=0.3", "--repeat=2",
                                    "--results=run.json"});
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;

  // The table: a header and a row per load, then the score and the files.
  const std::vector<std::string> lines = Lines(result.out);
  size_t header = 0;
  while (header < lines.size() && lines[header].rfind("load ", 0) != 0) {
    header += 1;
  }
  ASSERT_LT(header + 2, lines.size()) << result.out;
  EXPECT_TRUE(Contains(lines[header], "FPS") && Contains(lines[header], "p99 ms")) << lines[header];
  EXPECT_EQ(lines[header + 1].rfind("few ", 0), 0u) << result.out;
  EXPECT_EQ(lines[header + 2].rfind("lit ", 0), 0u) << result.out;
  EXPECT_EQ(lines[header + 1].size(), lines[header].size()) << "the columns line up";
  EXPECT_TRUE(Contains(result.out, "\nScore ")) << result.out;
  EXPECT_TRUE(Contains(result.out, "\nDrift: the score's trend ")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Results: run.json, run.csv; report: run.html")) << result.out;

  const Json run = ReadJson("run.json");
  EXPECT_EQ(run["format"], "gridmark-results");
  EXPECT_EQ(run["schemaVersion"], RESULTS_SCHEMA_VERSION);
  EXPECT_FALSE(run["gridmark"]["version"].get<std::string>().empty());
  EXPECT_FALSE(run["gridmark"]["revision"].get<std::string>().empty());
  EXPECT_TRUE(run["startedAt"].is_string());
  EXPECT_TRUE(run["complete"].get<bool>());
  EXPECT_FALSE(run["inProgress"].get<bool>());
  EXPECT_EQ(run["loadsNotAvailable"], Json::array());
  EXPECT_EQ(run["loadList"]["file"], "test.loads");
  EXPECT_FALSE(run["loadList"]["standard"].get<bool>());
  EXPECT_EQ(run["method"]["durationSeconds"], DURATION);
  EXPECT_EQ(run["method"]["repeats"], 2);
  EXPECT_EQ(run["method"]["warmUpFrames"], 30);
  CheckSystem(run["system"]);
  // llvmpipe's stamps are on its GL's clock, and none of its times can be
  // refused.
  const Json& timeSplit = run["timeSplit"];
  EXPECT_EQ(timeSplit["gpuTimeSource"], "timer query");
  EXPECT_GT(timeSplit["gpuFramesJudged"].get<uint64_t>(), 0u);
  EXPECT_EQ(timeSplit["gpuFramesRefused"], Json({{"endsBeforeStart", 0}, {"longerThanWallTime", 0}}));
  EXPECT_EQ(timeSplit["gpuTimeGaveWay"], false);
  EXPECT_TRUE(timeSplit["gpuTimeGaveWayDuring"].is_null());
  EXPECT_EQ(timeSplit["gpuStartStamps"], false);
  EXPECT_FALSE(Contains(result.out, "GPU times refused")) << result.out;
  EXPECT_GT(run["score"]["value"].get<double>(), 0);
  EXPECT_EQ(run["score"]["repeatsCounted"], 2);
  ASSERT_EQ(run["loads"].size(), 2u);
  for (const Json& load : run["loads"]) {
    CheckLoad(load, 2, DURATION, 0);
  }
  CheckRounds(run, result.err);
  const Json& few = run["loads"][0]["settings"];
  EXPECT_EQ(few["objects"], 4);
  EXPECT_EQ(few["framebufferWidth"], 480);
  EXPECT_EQ(few["framebufferHeight"], 270);
  EXPECT_EQ(run["loads"][1]["settings"]["shader"], "PER-VERTEX LIGHTING");

  const std::vector<std::string> csv = Lines(ReadFile(folder + "/run.csv"));
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[0].rfind("load,keys,objects,model,shader,framebuffer,", 0), 0u);
  EXPECT_EQ(csv[1].rfind("few,,4,cube,PER-PIXEL LIGHTING,480x270,off,2,", 0), 0u) << csv[1];
  EXPECT_EQ(csv[2].rfind("lit,h,2,cube,PER-VERTEX LIGHTING,480x270,off,2,", 0), 0u) << csv[2];

  // The report as a browser draws it: the charts are there in the run's colour.
  RgbImage screenshot;
  ASSERT_TRUE(ScreenshotInChromium(folder, "run.html", &screenshot));
  EXPECT_GT(CountPixels(screenshot, FIRST_RUN_COLOUR), 1000u);
}

// Loads that rebuild the display (F, P) build every shader program anew at
// each set-up; what a rebuild is doing is progress, not results. Standard
// output holds the start-up's lines once, the five models' programs and the
// text's, then the table.
TEST_F(Benchmark, StandardOutputHoldsTheStartUpOnceThenTheTable) {
  WriteFile(folder + "/rebuilding.loads", "shrunk objects=4 keys=f\nsampled objects=4 keys=p\n");
  const ProgramResult result =
      Run({SMALL_DISPLAY, "--benchmark=rebuilding.loads", "--frames=5", "--repeat=2", "--results=rebuilt.json"});
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  size_t startUp = 0;
  while (startUp < lines.size() && lines[startUp].rfind("Compiling ", 0) == 0) {
    startUp += 1;
  }
  EXPECT_EQ(startUp, 12u) << result.out;
  ASSERT_LT(startUp, lines.size()) << result.out;
  EXPECT_EQ(lines[startUp].rfind("load ", 0), 0u) << result.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Compiling text.fragmentShader"), 1) << result.out;
}

TEST_F(Benchmark, RunsCountedInFramesCompare) {
  for (const char* pResults : {"--results=a.json", "--results=b.json"}) {
    const ProgramResult result = Run({SMALL_DISPLAY, "--benchmark=test.loads", "--frames=12", "--repeat=2", pResults});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  }
  const Json a = ReadJson("a.json");
  EXPECT_EQ(a["method"]["framesPerRepeat"], 12);
  for (const Json& load : a["loads"]) {
    CheckLoad(load, 2, 0, 12);
  }

  // b without one load, so that the comparison lists it as missing.
  Json b = ReadJson("b.json");
  b["loads"].erase(1);
  WriteFile(folder + "/b.json", b.dump());
  const ProgramResult comparison = Run({"--compare", "a.json", "b.json"});
  ASSERT_TRUE(comparison.exited && comparison.exitStatus == 0) << comparison.err;
  EXPECT_TRUE(Contains(comparison.out, "1: a.json")) << comparison.out;
  EXPECT_TRUE(Contains(comparison.out, "2: b.json")) << comparison.out;
  EXPECT_TRUE(Contains(comparison.out, "\nfew ")) << comparison.out;
  EXPECT_TRUE(Contains(comparison.out, "Missing from 2 (b.json): lit")) << comparison.out;
  const std::vector<std::string> pages = FilesNamed("gridmark-compare-");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Contains(comparison.out, "Comparison page: " + pages[0])) << comparison.out;
  RgbImage screenshot;
  ASSERT_TRUE(ScreenshotInChromium(folder, pages[0], &screenshot));
  EXPECT_GT(CountPixels(screenshot, FIRST_RUN_COLOUR), 500u);
  EXPECT_GT(CountPixels(screenshot, SECOND_RUN_COLOUR), 500u);

  // Runs that measured no load have no score to set side by side: "-",
  // never nan.
  Json none = a;
  none["loads"] = Json::array();
  WriteFile(folder + "/none.json", none.dump());
  const ProgramResult nothing = Run({"--compare", "none.json", "none.json"});
  ASSERT_TRUE(nothing.exited && nothing.exitStatus == 0) << nothing.err;
  EXPECT_TRUE(Contains(nothing.out, "Score: 1 -, 2 - (-, 95% interval -")) << nothing.out;
  EXPECT_FALSE(Contains(nothing.out, "nan")) << nothing.out;
  for (const std::string& page : FilesNamed("gridmark-compare-")) {
    if (page != pages[0]) {
      unlink((folder + "/" + page).c_str());
    }
  }

  // A damaged file, and one of another schema version, stop it with a
  // message naming the file; no page is written.
  const std::string text = ReadFile(folder + "/a.json");
  WriteFile(folder + "/cut.json", text.substr(0, text.size() / 2));
  Json future = a;
  future["schemaVersion"] = RESULTS_SCHEMA_VERSION + 1;
  WriteFile(folder + "/future.json", future.dump());
  const struct {
    const char* pFile;
    std::string message;
  } refusals[] = {{"cut.json", "cut.json: it is damaged or cut short"},
                  {"future.json", "future.json: it has results schema version " +
                                      std::to_string(RESULTS_SCHEMA_VERSION + 1) + "; this gridmark reads versions 1 to " +
                                      std::to_string(RESULTS_SCHEMA_VERSION)},
                  {"missing.json", "missing.json: cannot open it: No such file or directory"}};
  for (const auto& refusal : refusals) {
    const ProgramResult refused = Run({"--compare", "a.json", refusal.pFile});
    EXPECT_TRUE(refused.exited && refused.exitStatus == 1) << refusal.pFile;
    EXPECT_TRUE(Contains(refused.err, refusal.message)) << refused.err;
  }
  EXPECT_EQ(FilesNamed("gridmark-compare-").size(), 1u);
}

// Whether every byte below 0x20 or DEL the terminal got is a line's end:
// the terminal turns each \n into \r\n.
bool OnlyLineEndsAmongControls(const std::string& output) {
  for (size_t i = 0; i < output.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(output[i]);
    const bool lineEnd = (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') ||
                         (c == '\n' && i > 0 && output[i - 1] == '\r');
    if ((c < 0x20 || c == 0x7f) && !lineEnd) {
      return false;
    }
  }
  return true;
}

// A results file is anyone's: names in it that would retitle the window,
// clear the screen and fake a line reach the terminal as text, escaped, in
// the comparison and in the regression gate's lines, and the file's names of
// other scripts as they are.
TEST_F(Benchmark, NamesFromAResultsFileReachTheTerminalAsText) {
  WriteFile(folder + "/one.loads", "cube\n");
  const ProgramResult run = Run({"--display=64x36", "--benchmark=one.loads", "--frames=3", "--repeat=1",
                                 "--no-conditions", "--results=run.json"});
  ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.err;
  // The last: U+009B, the C1 control that starts a sequence as ESC [ does.
  const std::string hostile = "\x1b]0;pwned\x07\x1b[2J\r\nFAKE LINE\xc2\x9b";
  const std::string shown = "\\x1b]0;pwned\\x07\\x1b[2J\\x0d\\x0aFAKE LINE\\xc2\\x9b";
  Json baseline = ReadJson("run.json");
  baseline["system"]["glRenderer"] = "llvmpipe" + hostile;
  baseline["loads"][0]["name"] = "cube" + hostile;
  // The new run at half the frame rate, so that the gate names the load.
  Json slower = baseline;
  slower["system"]["glRenderer"] = "Ä GPU \\ 1";
  for (Json& frame : slower["loads"][0]["repeats"][0]["frameMicrosecs"]) {
    frame = frame.get<double>() * 2;
  }
  // A file name is no UTF-8 either, necessarily.
  const std::string baselineName = "a\x1b[31m\xff.json";
  WriteFile(folder + "/" + baselineName, baseline.dump());
  WriteFile(folder + "/b.json", slower.dump());

  TerminalRun compare = StartOnTerminal(folder, {"--compare", baselineName, "b.json", "--fail-below=0.9"});
  EXPECT_EQ(WaitForEnd(&compare), 3) << compare.output;
  close(compare.master);
  const std::string& out = compare.output;
  EXPECT_TRUE(OnlyLineEndsAmongControls(out)) << out;
  EXPECT_TRUE(Contains(out, "1: a\\x1b[31m\\xff.json (")) << out;
  EXPECT_TRUE(Contains(out, "2: b.json (")) << out;
  EXPECT_TRUE(Contains(out, "llvmpipe" + shown)) << out;
  EXPECT_TRUE(Contains(out, "Ä GPU \\\\ 1")) << out;
  EXPECT_TRUE(Contains(out, "\r\ncube" + shown + "  ")) << out;
  EXPECT_TRUE(Contains(out, "\r\nFAIL cube" + shown + ": ")) << out;
  EXPECT_TRUE(Contains(out, "Regression gate (against a\\x1b[31m\\xff.json, ")) << out;
  EXPECT_FALSE(Contains(out, "\nFAKE LINE")) << out;
  EXPECT_FALSE(Contains(out, "\xc2\x9b")) << out;
}

TEST_F(Benchmark, EscStopsTheRunAndKeepsWhatWasMeasured) {
  RunningProgram program = StartWithOpenInput(
      folder, {SMALL_DISPLAY, "--benchmark=test.loads", "--duration=1", "--repeat=3", "--results=stopped.json"});
  ASSERT_TRUE(WaitForErrorOutput(program, "load 1 of 2: few, repeat 1 of 3: ", 300));
  ASSERT_EQ(write(program.keyPipe, "\x1b", 1), 1);
  const ProgramResult result = WaitForEnd(&program, 300);
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Incomplete: the run was stopped; ")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Cleaning up")) << result.out;

  const Json run = ReadJson("stopped.json");
  EXPECT_FALSE(run["complete"].get<bool>());
  ASSERT_GE(run["loads"].size(), 1u);
  const Json& first = run["loads"][0];
  EXPECT_EQ(first["name"], "few");
  EXPECT_TRUE(first["repeats"][0]["complete"].get<bool>());
  size_t repeats = 0;
  for (const Json& load : run["loads"]) {
    repeats += load["repeats"].size();
  }
  EXPECT_LT(repeats, 6u) << "stopped before the end";
  EXPECT_FALSE(ReadFile(folder + "/stopped.csv").empty());
  EXPECT_FALSE(ReadFile(folder + "/stopped.html").empty());
}

TEST_F(Benchmark, MistakesStopItBeforeAnythingOpens) {
  WriteFile(folder + "/bad.loads", "# fine so far\nfew objects=4\nmany objects=lots\n");
  WriteFile(folder + "/taken.csv", "someone else's");
  const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    const char* pMessage;
  } mistakes[] = {
      {{"--benchmark=bad.loads"}, 1, "bad.loads:3: objects=lots: give a whole number"},
      {{"--benchmark=none.loads"}, 1, "load list none.loads: cannot open it"},
      {{"--benchmark=test.loads", "--results=taken.json"}, 1, "taken.json, .csv or .html exists"},
      {{"--benchmark=test.loads", "--results=/nonexistent/run.json"}, 1, "cannot be written into /nonexistent"},
      {{"--benchmark=test.loads", "--results=run.txt"}, 2, "invalid option '--results=run.txt'"},
      {{"--benchmark", "--objects=5"}, 2, "--objects does not apply to --benchmark"},
      {{"--benchmark", "--print-overlay"}, 2, "--print-overlay does not apply to --benchmark"},
      {{"--benchmark", "--frames=10", "--duration=1"}, 2, "give --duration or --frames, not both"},
      {{"--benchmark", "--duration=0"}, 2, "invalid option '--duration=0'"},
      {{"--benchmark", "--repeat=0"}, 2, "invalid option '--repeat=0'"},
      {{"--duration=1"}, 2, "--duration, --repeat and --results belong to --benchmark, --analyse or --ab"},
      {{"--keys=x"}, 2, "--keys belongs to --analyse without --benchmark"},
      {{"--analyse", "--benchmark", "--keys=x"}, 2, "--keys belongs to --analyse without --benchmark"},
      {{"--analyse", "--keys=xr"}, 2, "--objects or --keys: R saves a screenshot; it has no place in a load's keys"},
      {{"--analyse", "--print-overlay"}, 2, "--print-overlay does not apply to --analyse"},
      {{"--compare", "a.json"}, 2, "--compare needs two results files or more"},
      {{"--stress"}, 2, "--stress and --stress-load belong to --benchmark"},
      {{"--benchmark", "--stress-load=few"}, 2, "--stress-load names the load of a stress run: give --stress too"},
      {{"--benchmark", "--stress=3", "--repeat=2"}, 2, "give --stress=LOOPS or --repeat, not both"},
      {{"--benchmark", "--stress=0"}, 2, "invalid option '--stress=0'"},
      {{"--benchmark", "--stress=1"}, 2, "--stress: a verdict compares loops"},
      {{"--objects=1000001", "--frames=1"}, 2, "invalid option '--objects=1000001'"},
      {{"--benchmark=test.loads", "--stress", "--stress-load=none"}, 1,
       "--stress-load=none: test.loads has no load of that name"},
      {{"--ab", "--a", "1X=2", "--b", ""}, 2, "--a: '1X=2' is no NAME=VALUE assignment"},
      {{"--ab", "--a", "", "--b", "X=1 Y=2 X=3"}, 2, "--b: X is given twice"},
      {{"--ab", "--a", "X=1"}, 2, "--ab needs --a 'NAME=VALUE ...' and --b"},
      {{"--ab", "--a"}, 2, "--a needs the environment"},
      {{"--a", "X=1", "--b", "X=2"}, 2, "--a and --b belong to --ab"},
      {{"--ab", "--a", "", "--b", "", "--benchmark=bad.loads"}, 1, "bad.loads:3: objects=lots: give a whole number"},
      {{"--benchmark", "--compare", "a.json", "b.json"}, 2, "does not run with --benchmark"},
  };
  for (const auto& mistake : mistakes) {
    SCOPED_TRACE(mistake.arguments.back());
    const ProgramResult result = Run(mistake.arguments);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, mistake.exitStatus);
    EXPECT_TRUE(Contains(result.err, mistake.pMessage)) << result.err;
    // Nothing was opened: no shader compiled, no display named.
    EXPECT_FALSE(Contains(result.out, "Compiling")) << result.out;
    EXPECT_FALSE(Contains(result.err, "gridmark: display:")) << result.err;
  }
  EXPECT_TRUE(FilesNamed("gridmark-results-").empty());
  EXPECT_TRUE(FilesNamed("gridmark-ab-").empty());
  EXPECT_EQ(ReadFile(folder + "/taken.csv"), "someone else's");
}

// The JSON as a run left it on disk; discarded while there is none.
Json JsonOnDisk(const std::string& path) {
  return Json::parse(ReadFile(path), nullptr, false);
}

// A crash, a power cut or a reset of a board leaves the results file as the
// run last wrote it: every load measured until then, readable, and said to
// be from a run that never ended.
TEST_F(Benchmark, AKilledRunLeavesEveryLoadItFinished) {
  WriteFile(folder + "/three.loads", "few objects=4\nlit objects=2 keys=h\nmore objects=6\n");
  RunningProgram program = StartWithOpenInput(
      folder, {SMALL_DISPLAY, "--benchmark=three.loads", "--duration=1", "--repeat=2", "--results=killed.json"});
  const std::string path = folder + "/killed.json";
  bool twoLoads = false;
  for (const time_t deadline = time(nullptr) + GENEROUS_TIMEOUT_SECONDS; !twoLoads && time(nullptr) < deadline;) {
    const Json onDisk = JsonOnDisk(path);
    twoLoads = !onDisk.is_discarded() && onDisk["loads"].size() >= 2;
    usleep(20000);
  }
  ASSERT_TRUE(twoLoads) << ReadFile(program.errPath);
  ASSERT_EQ(kill(program.pid, SIGKILL), 0);
  const ProgramResult result = WaitForEnd(&program, 300);
  ASSERT_FALSE(result.exited);
  EXPECT_EQ(result.terminatingSignal, SIGKILL);

  const Json run = ReadJson("killed.json");
  EXPECT_FALSE(run["complete"].get<bool>());
  EXPECT_TRUE(run["inProgress"].get<bool>());
  ASSERT_GE(run["loads"].size(), 2u);
  EXPECT_EQ(run["loads"][0]["name"], "few");
  EXPECT_EQ(run["loads"][1]["name"], "lit");
  for (const Json& load : run["loads"]) {
    SCOPED_TRACE(load["name"].get<std::string>());
    std::vector<double> all;
    for (const Json& repeat : load["repeats"]) {
      EXPECT_TRUE(repeat["complete"].get<bool>());
      const std::vector<double> times = repeat["frameMicrosecs"].get<std::vector<double>>();
      CheckStatistics(repeat["statistics"], times, "a repeat");
      all.insert(all.end(), times.begin(), times.end());
    }
    CheckStatistics(load["statistics"], all, "the load");
    CheckSplit(load);
  }
  EXPECT_GT(run["score"]["value"].get<double>(), 0);
  // The CSV and the page come at the end, which never came.
  EXPECT_TRUE(FilesNamed("killed.csv").empty());
  EXPECT_TRUE(FilesNamed("killed.html").empty());

  const ProgramResult compared = Run({"--compare", "killed.json", "killed.json"});
  ASSERT_TRUE(compared.exited && compared.exitStatus == 0) << compared.err;
  EXPECT_TRUE(Contains(compared.out, "incomplete: the run ended without finishing (a crash or a power cut); ")) << compared.out;
  EXPECT_TRUE(Contains(compared.out, "\nfew ") && Contains(compared.out, "\nlit ")) << compared.out;
}

// A byte typed during a run that is no UTF-8 (half of a character, say) is
// recorded as keys pressed; the files are written all the same, the byte as
// U+FFFD.
TEST_F(Benchmark, AKeyThatIsNoUtf8IsWrittenAsTheReplacementCharacter) {
  WriteFile(folder + "/one.loads", "one objects=4\n");
  RunningProgram program = StartWithOpenInput(
      folder, {SMALL_DISPLAY, "--benchmark=one.loads", "--duration=1", "--repeat=1", "--results=typed.json"});
  ASSERT_TRUE(WaitForErrorOutput(program, "gridmark: display: ", 300));
  ASSERT_TRUE(TypeAndWaitUntilTaken(program, "\xc3"));
  const ProgramResult result = WaitForEnd(&program, 300);
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Warning: keys were pressed while one ran")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Results: typed.json, typed.csv; report: typed.html")) << result.out;
  const Json run = ReadJson("typed.json");
  EXPECT_EQ(run["loads"][0]["repeats"][0]["keysPressed"], "\xef\xbf\xbd");
}

// Results onto a disk that fills up: a file written whole is kept when a
// later one cannot be written, and the message names what was kept and what
// was not. The limit stands for the space left: a write that would take a
// file past it fails.
TEST_F(Benchmark, AFileWrittenWholeIsKeptWhenALaterOneCannotBe) {
  WriteFile(folder + "/one.loads", "one objects=4\n");
  const std::vector<std::string> arguments = {SMALL_DISPLAY, "--benchmark=one.loads", "--frames=100", "--repeat=1"};
  std::vector<std::string> whole = arguments;
  whole.push_back("--results=whole.json");
  ASSERT_EQ(Run(whole).exitStatus, 0);
  const long json = static_cast<long>(ReadFile(folder + "/whole.json").size());
  const long csv = static_cast<long>(ReadFile(folder + "/whole.csv").size());
  const long html = static_cast<long>(ReadFile(folder + "/whole.html").size());
  ASSERT_LT(json, html);
  // The JSON the run starts with (the system and the method, no load) is
  // far larger than the CSV's row, and far smaller than a hundred frames'
  // times: half the whole JSON's room takes it, but no later one. The
  // figures' digits vary from run to run: each limit leaves room for them.
  const struct {
    const char* pStem;
    long limit;
    std::vector<std::string> kept;
    std::vector<std::string> notWritten;
    bool startLeft;  // the JSON written as the run started is left as it was
  } disks[] = {
      {"page", (json + html) / 2, {"json", "csv"}, {"html"}, false},
      {"started", json / 2, {"csv"}, {"json", "html"}, true},
      {"table", 2 * csv, {"csv"}, {"json", "html"}, false},
  };
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.pStem);
    const std::string stem = disk.pStem;
    std::vector<std::string> full = arguments;
    full.push_back("--results=" + stem + ".json");
    const ProgramResult result = RunWithKeysOnAFullDisk(folder, full, "", disk.limit);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(Contains(result.out, "Results: ")) << result.out;
    std::string kept;
    for (const std::string& extension : disk.kept) {
      kept += (kept.empty() ? "" : ", ") + stem + "." + extension;
      EXPECT_FALSE(ReadFile(folder + "/" + stem + "." + extension).empty()) << extension;
    }
    std::string notWritten;
    for (const std::string& extension : disk.notWritten) {
      notWritten += (notWritten.empty() ? "" : ", ") + stem + "." + extension;
      EXPECT_TRUE(Contains(result.err, "gridmark: cannot write " + stem + "." + extension + ": File too large\n"))
          << result.err;
    }
    const std::string left = disk.startLeft ? "; " + stem + ".json holds what the run wrote as it went, marked "
                                              "incomplete"
                                            : "";
    EXPECT_TRUE(Contains(result.err, "gridmark: kept " + kept + "; not written: " + notWritten + left + "\n"))
        << result.err;
    EXPECT_TRUE(FilesNamed(stem + ".html").empty());
    EXPECT_EQ(FilesNamed(stem + ".json").empty(), disk.kept[0] != "json" && !disk.startLeft);
    EXPECT_TRUE(FilesNamed("." + stem).empty()) << "a temporary file was left";
  }
  const Json page = ReadJson("page.json");
  EXPECT_TRUE(page["complete"].get<bool>());
  EXPECT_FALSE(page["inProgress"].get<bool>());
  const Json started = ReadJson("started.json");
  EXPECT_TRUE(started["inProgress"].get<bool>());
  EXPECT_EQ(started["loads"], Json::array());
}

// ---------------------------------------------------------------------------
// Conditions and stability runs

// The row of the table that begins with the name, and the position in it of
// the conditions column's mark: the header's "max temp" ends there.
size_t ConditionsMarkColumn(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.rfind("load ", 0) == 0 && Contains(line, "max temp")) {
      return line.find("max temp") + std::string("max temp").size() - 1;
    }
  }
  return std::string::npos;
}

std::string TableRow(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines) {
    if (line.rfind(name + " ", 0) == 0) {
      return line;
    }
  }
  return "";
}

// The mark in the conditions column of the load's row; none for no such row.
char ConditionsMark(const std::string& out, const std::string& load) {
  const std::vector<std::string> lines = Lines(out);
  const size_t mark = ConditionsMarkColumn(lines);
  const std::string row = TableRow(lines, load);
  return mark < row.size() ? row[mark] : '\0';
}

// Runs on a folder that stands for /sys.
class Conditions : public Benchmark {
 protected:
  // The test list on the Pi, changed as the test says once the first load's
  // first repeat is over.
  ProgramResult RunChangedMidway(const std::function<void()>& change) {
    MakePiTree(sysfs);
    RunningProgram program = StartWithOpenInput(
        folder, {SMALL_DISPLAY, "--benchmark=test.loads", "--duration=0.5", "--repeat=2", "--results=run.json"});
    if (!WaitForErrorOutput(program, "load 1 of 2: few, repeat 1 of 2: ", 300)) {
      ADD_FAILURE() << "the first repeat did not end";
    }
    change();
    return WaitForEnd(&program, 300);
  }
  void SetUp() override {
    Benchmark::SetUp();
    sysfs = MakeSysfsFolder();
    SetProgramEnvironment({"GRIDMARK_SYSFS_ROOT=" + sysfs});
  }
  void TearDown() override {
    SetProgramEnvironment({});
    RemoveSysfsTree(sysfs);
    Benchmark::TearDown();
  }
  std::string sysfs;
};

// Mid-run on a Raspberry Pi: the under-voltage alarm rises, the CPUs' clock
// falls by half and the temperature's sensor goes away. The load they fell
// in is marked, the warnings name them (the lost sensor too, as standard
// error did once), and the run ends as any other.
TEST_F(Conditions, AnAlarmAndAClockDropMarkTheirLoadAndAGoneSensorTurnsUnknown) {
  const ProgramResult result = RunChangedMidway([this] {
    SetSysfsValue(sysfs, PI_ALARM, "1\n");
    SetSysfsValue(sysfs, PI_CPU_CLOCK, "1200000\n");
    fs::remove(sysfs + "/" + PI_TEMPERATURE);
  });
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;

  EXPECT_TRUE(Contains(result.out, "ran (under-voltage); the board may have slowed itself down.")) << result.out;
  EXPECT_TRUE(Contains(result.out, "(cpu0-3 from 2400 MHz to 1200 MHz); the machine throttled, or its governor "
                                   "(ondemand) lowered the clock"))
      << result.out;
  EXPECT_EQ(CountOf(result.err, "gridmark: cpu-thermal can no longer be read, "), 1u) << result.err;
  EXPECT_TRUE(Contains(result.out, "Warning: cpu-thermal can no longer be read ")) << result.out;
  EXPECT_EQ(ConditionsMark(result.out, "lit"), '!') << result.out;

  const Json run = ReadJson("run.json");
  const Json& conditions = run["conditions"];
  ASSERT_EQ(conditions["sensors"].size(), 4u) << conditions.dump();
  const Json& temperature = conditions["sensors"][0];
  const Json& clock = conditions["sensors"][1];
  const Json& alarm = conditions["sensors"][3];
  EXPECT_EQ(temperature["name"], "cpu-thermal");
  EXPECT_EQ(clock["governor"], "ondemand");
  EXPECT_EQ(alarm["name"], "under-voltage");
  // The temperature is known at the start, and once unknown stays so.
  const Json& temperatures = temperature["values"];
  EXPECT_EQ(temperatures[0], 47.25);
  const auto firstUnknown =
      std::find_if(temperatures.begin(), temperatures.end(), [](const Json& value) { return value.is_null(); });
  ASSERT_NE(firstUnknown, temperatures.end());
  EXPECT_TRUE(std::all_of(firstUnknown, temperatures.end(), [](const Json& value) { return value.is_null(); }));
  ASSERT_EQ(temperature["losses"].size(), 1u) << temperature.dump();
  EXPECT_EQ(temperature["losses"][0]["reason"], "unreadable");
  // The load that ran when the alarm was first seen is marked for it and for
  // the clock, and so is the last load, which ran with both.
  const std::vector<double> seconds = conditions["seconds"].get<std::vector<double>>();
  size_t raised = 0;
  while (raised < seconds.size() && alarm["values"][raised] != 1) {
    raised += 1;
  }
  ASSERT_LT(raised, seconds.size());
  size_t marked = 0;
  for (const Json& load : run["loads"]) {
    const Json& loadConditions = load["conditions"];
    const bool during = loadConditions["startSeconds"].get<double>() <= seconds[raised] &&
                        seconds[raised] <= loadConditions["endSeconds"].get<double>();
    if (during || load["name"] == "lit") {
      SCOPED_TRACE(load["name"].get<std::string>());
      EXPECT_EQ(loadConditions["figures"]["alarmsRaised"], Json::array({"under-voltage"}));
      EXPECT_EQ(loadConditions["figures"]["clocksDropped"], Json::array({"cpu0-3"}));
      EXPECT_TRUE(loadConditions["figures"]["warned"].get<bool>());
      marked += 1;
    }
  }
  EXPECT_GE(marked, 1u);
}

// 64 thermal zones at 30 C, and an AMD GPU's hwmon device at 95 C.
void MakeManyZonesTree(const std::string& root) {
  for (int i = 0; i < 64; ++i) {
    const fs::path zone = fs::path(root) / "class/thermal" / ("thermal_zone" + std::to_string(i));
    fs::create_directories(zone);
    WriteFile(zone / "type", "zone\n");
    WriteFile(zone / "temp", "30000\n");
  }
  const fs::path gpu = fs::path(root) / "class/hwmon/hwmon0";
  fs::create_directories(gpu);
  WriteFile(gpu / "name", "amdgpu\n");
  WriteFile(gpu / "temp1_label", "edge\n");
  WriteFile(gpu / "temp1_input", "95000\n");
}

// An alarm that can no longer be read is a warning of its own: a later alarm
// would go unseen, so the loads that ran from then on are marked as though
// one had been raised.
TEST_F(Conditions, AnAlarmThatCanNoLongerBeReadMarksTheLoadsAfterIt) {
  const ProgramResult result = RunChangedMidway([this] { fs::remove(sysfs + "/" + PI_ALARM); });
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;

  EXPECT_EQ(CountOf(result.err, "gridmark: the under-voltage alarm can no longer be read, "), 1u) << result.err;
  EXPECT_TRUE(Contains(result.err, "an alarm raised from now on would go unseen\n")) << result.err;
  EXPECT_TRUE(Contains(result.out, "Warning: the under-voltage alarm can no longer be read ")) << result.out;
  EXPECT_EQ(ConditionsMark(result.out, "lit"), '!') << result.out;
  const Json run = ReadJson("run.json");
  EXPECT_EQ(run["loads"][1]["conditions"]["figures"]["alarmsLost"], Json::array({"under-voltage"}));
  EXPECT_EQ(run["conditions"]["sensors"][3]["losses"][0]["reason"], "unreadable");
}

// A --frames run says in a line what the machine offered, and its overlay
// shows the latest sample in a row of its own; --no-conditions reads nothing.
TEST_F(Conditions, FramesRunsSayWhatTheMachineOffers) {
  const struct {
    const char* pMachine;
    void (*pMake)(const std::string& root);
    bool sampled;
    const char* pRow;
    const char* pSummary;
  } machines[] = {
      {"Raspberry Pi 5", MakePiTree, true, "TEMP 47.2C CPU 2400MHZ V3D 960MHZ LOAD ",
       "Conditions: 47.2 C at the start, 47.2 C at the end; lowest clocks cpu0-3 2400 MHz, v3d 960 MHz\n"},
      {"desktop", MakeDesktopTree, true, "TEMP 55.0C CPU 800MHZ LOAD ",
       "Conditions: 55.0 C at the start, 55.0 C at the end; lowest clocks cpu1 800 MHz\n"},
      {"nothing to read", [](const std::string&) {}, true, "TEMP - CPU - LOAD ",
       "Conditions: temperature unknown; clocks unknown\n"},
      // Zones come first: a cap on the sensors found would leave out the GPU's.
      {"64 thermal zones and a hot GPU", MakeManyZonesTree, true, "TEMP 95.0C CPU - LOAD ",
       "Conditions: 95.0 C at the start, 95.0 C at the end; clocks unknown\n"},
      {"--no-conditions", MakePiTree, false, "", ""},
  };
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.pMachine);
    RemoveSysfsTree(sysfs);
    fs::create_directories(sysfs);
    machine.pMake(sysfs);
    std::vector<std::string> arguments = {"--display=320x180", "--frames=3", "--print-overlay"};
    if (!machine.sampled) {
      arguments.push_back("--no-conditions");
    }
    const ProgramResult result = RunWithKeys(folder, arguments, "", 300);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
    const std::vector<std::vector<std::string>> frames = OverlayFrames(result.out);
    ASSERT_EQ(frames.size(), 3u) << result.out;
    for (const std::vector<std::string>& rows : frames) {
      ASSERT_EQ(rows.size(), machine.sampled ? 19u : 18u);
      EXPECT_EQ(rows.back().rfind(machine.sampled ? machine.pRow : "TEMP ", 0),
                machine.sampled ? 0u : std::string::npos)
          << rows.back();
    }
    if (machine.sampled) {
      EXPECT_TRUE(Contains(result.out, machine.pSummary)) << result.out;
    }
    EXPECT_EQ(Contains(result.out, "Conditions: "), machine.sampled) << result.out;
  }
}

// A sensor that turns slow while the program runs, as a slow I2C sensor does:
// strace, which the program then runs under, delays every read of the
// sensor's file in a folder that is not there at first. The test moves the
// sensor's folder there once the sensors' thread samples; the program goes on
// reading the folder it holds open, and from then on every read of it waits.
class SlowSensor : public Conditions {
 protected:
  void SetUp() override {
    Conditions::SetUp();
    // The leak check of a sanitizer build cannot work under ptrace.
    SetProgramEnvironment({"GRIDMARK_SYSFS_ROOT=" + sysfs, "ASAN_OPTIONS=detect_leaks=0"});
    MakePiTree(sysfs);
    zone = (fs::path(sysfs) / PI_TEMPERATURE).parent_path();
    slowZone = zone.string() + "-slow";
    WriteFile(folder + "/one.loads", "cube\n");
  }
  void TearDown() override {
    SetProgramCommand({GRIDMARK_PROGRAM});
    Conditions::TearDown();
  }

  RunningProgram StartSlowed(const std::vector<std::string>& arguments, long delayMicrosecs) {
    // With a seccomp filter only the reads stop for strace: everything else
    // runs as fast as without it.
    SetProgramCommand({"strace", "-f", "-q", "--seccomp-bpf", "-o", "/dev/null", "-P", (slowZone / "temp").string(),
                       "-e", "trace=read", "-e", "inject=read:delay_enter=" + std::to_string(delayMicrosecs),
                       GRIDMARK_PROGRAM});
    return StartWithOpenInput(folder, arguments, true);
  }

  // Whether the process runs on: not ended, and not waiting to be reaped.
  static bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    return static_cast<bool>(stat >> number >> name >> state) && state != "Z";
  }

  // Waits until the condition holds, or the process has ended.
  static bool WaitWhileRunning(int pid, const std::function<bool()>& isSatisfied) {
    return WaitUntil([&] { return isSatisfied() || !Running(pid); }) && isSatisfied();
  }

  // The program strace started, once it runs (strace starts children of
  // its own too, to learn what the kernel offers); 0 when strace ended first.
  static int TracedProgram(const RunningProgram& tracer) {
    const std::string children = "/proc/" + std::to_string(tracer.pid) + "/task/" + std::to_string(tracer.pid) +
                                 "/children";
    int program = 0;
    WaitWhileRunning(tracer.pid, [&] {
      std::ifstream list(children);
      std::error_code error;
      for (int pid = 0; list >> pid;) {
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == fs::canonical(GRIDMARK_PROGRAM)) {
          program = pid;
        }
      }
      return program != 0;
    });
    return program;
  }

  static bool HasThreadNamed(int pid, const std::string& name) {
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
      std::string comm;
      if (std::getline(std::ifstream(task.path() / "comm"), comm) && comm == name) {
        return true;
      }
    }
    return false;
  }

  static bool HasOpen(int pid, const fs::path& file) {
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      if (fs::read_symlink(fd.path(), error) == file) {
        return true;
      }
    }
    return false;
  }

  void SlowDown() { fs::rename(zone, slowZone); }

  fs::path zone;
  fs::path slowZone;
};

// Reads of 1.5 s while a repeat is measured cost it no frame: it runs as
// fast as it does without the sensor, under the same strace; the sensor is
// dropped, named once, and unknown from then on.
TEST_F(SlowSensor, CostsTheLoadNoFrameAndIsDroppedAndNamed) {
  if (!HaveStrace()) {
    GTEST_SKIP() << "strace is not installed (scripts/install-deps test installs it)";
  }
  const auto arguments = [](const char* pResults) {
    return std::vector<std::string>{"--display=160x90", "--benchmark=one.loads", "--duration=6", "--repeat=2",
                                    std::string("--results=") + pResults};
  };
  // Slowed once the first repeat is over, so that the reads fall in the
  // second one's measured frames, not in the warm-up; that repeat lasts
  // well beyond the next sample's two reads, which drop the sensor.
  constexpr long DELAY_MICROSECS = 1500000;
  RunningProgram slowed = StartSlowed(arguments("slowed.json"), DELAY_MICROSECS);
  ASSERT_TRUE(WaitForErrorOutput(slowed, "repeat 1 of 2: ")) << ReadFile(slowed.errPath);
  const int pid = TracedProgram(slowed);
  ASSERT_NE(pid, 0) << ReadFile(slowed.errPath);
  EXPECT_TRUE(HasThreadNamed(pid, SAMPLING_THREAD_NAME));
  SlowDown();
  const ProgramResult slowedResult = WaitForEnd(&slowed);
  ASSERT_TRUE(slowedResult.exited && slowedResult.exitStatus == 0) << slowedResult.err;
  // The sensor's folder is gone from where the tree's links lead: this run
  // finds no thermal zone.
  RunningProgram without = StartSlowed(arguments("without.json"), DELAY_MICROSECS);
  const ProgramResult withoutResult = WaitForEnd(&without);
  ASSERT_TRUE(withoutResult.exited && withoutResult.exitStatus == 0) << withoutResult.err;

  const Json slowedRun = ReadJson("slowed.json");
  const Json withoutRun = ReadJson("without.json");
  ASSERT_EQ(withoutRun["conditions"]["sensors"].size(), 3u);
  // A read on the rendering thread would hold a frame for the whole read,
  // and the repeat's frame rate near one frame a second; on a shared machine
  // two runs of the same load differ by up to half, so the bar is far below
  // the one and far above the other.
  const Json& slowedStatistics = slowedRun["loads"][0]["repeats"][1]["statistics"];
  EXPECT_LT(slowedStatistics["maxMicrosecs"].get<double>(), DELAY_MICROSECS / 2) << slowedStatistics.dump();
  const double slowedFps = slowedStatistics["meanFps"].get<double>();
  const double withoutFps = withoutRun["loads"][0]["repeats"][1]["statistics"]["meanFps"].get<double>();
  EXPECT_GT(slowedFps, 0.2 * withoutFps) << slowedFps << " FPS against " << withoutFps;
  EXPECT_EQ(CountOf(slowedResult.err, "gridmark: cpu-thermal is no longer read, "), 1u) << slowedResult.err;
  const Json& temperatures = slowedRun["conditions"]["sensors"][0]["values"];
  EXPECT_EQ(temperatures.front(), 47.25) << temperatures.dump();
  EXPECT_TRUE(temperatures.back().is_null()) << temperatures.dump();
}

// A stop while the sensors' thread is inside a read of seconds is as quick
// as any: what was measured is written, and the stop is done within the
// second. (The process itself ends once the read returns: a thread cannot
// leave a read that strace, or a slow bus, holds.)
TEST_F(SlowSensor, AStopDoesNotWaitForARead) {
  if (!HaveStrace()) {
    GTEST_SKIP() << "strace is not installed (scripts/install-deps test installs it)";
  }
  RunningProgram program = StartSlowed(
      {"--display=160x90", "--benchmark=one.loads", "--duration=3", "--repeat=2", "--results=stopped.json"}, 3000000);
  ASSERT_TRUE(WaitForErrorOutput(program, "repeat 1 of 2: "));
  const int pid = TracedProgram(program);
  ASSERT_NE(pid, 0) << ReadFile(program.errPath);
  SlowDown();
  ASSERT_TRUE(WaitWhileRunning(pid, [&] { return HasOpen(pid, slowZone / "temp"); }));
  kill(pid, SIGINT);
  EXPECT_TRUE(WaitForOutput(program, "Cleaning up", 1)) << ReadFile(program.outPath);
  const ProgramResult result = WaitForEnd(&program);
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  const Json run = ReadJson("stopped.json");
  EXPECT_FALSE(run["complete"].get<bool>());
  EXPECT_GE(run["loads"][0]["repeats"].size(), 1u);
}

// On this machine's own /sys: three loops of one load, one after the other,
// a stability figure and the verdict it gives, whichever it is.
TEST_F(Benchmark, AStressRunLoopsOneLoadAndJudgesItsStability) {
  const ProgramResult result = Run({SMALL_DISPLAY, "--benchmark=test.loads", "--stress=3", "--stress-load=lit",
                                    "--duration=0.3", "--results=stress.json"});
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Stress: lit, 3 of 3 loops of 0.3 s complete, without a rebuild between them\n"))
      << result.out;
  const std::vector<std::string> lines = Lines(result.out);
  for (const char* pLoop : {"1", "2", "3"}) {
    EXPECT_NE(TableRow(lines, pLoop), "") << pLoop << result.out;
  }

  const Json run = ReadJson("stress.json");
  ASSERT_EQ(run["loads"].size(), 1u);
  const Json& load = run["loads"][0];
  EXPECT_EQ(load["name"], "lit");
  ASSERT_EQ(load["repeats"].size(), 3u);
  std::vector<double> rates;
  for (const Json& loop : load["repeats"]) {
    rates.push_back(loop["statistics"]["meanFps"].get<double>());
  }
  const double stability = 100 * *std::min_element(rates.begin(), rates.end()) /
                           *std::max_element(rates.begin(), rates.end());
  const Json& stress = run["stress"];
  EXPECT_EQ(stress["loops"], 3);
  EXPECT_EQ(stress["completeLoops"], 3);
  EXPECT_NEAR(stress["stabilityPercent"].get<double>(), stability, 1e-9);
  const std::string verdict = stability >= 97 ? "PASS" : "FAIL";
  EXPECT_EQ(stress["verdict"], verdict);
  EXPECT_TRUE(Contains(result.out, "(the slowest loop's frame rate over the fastest's): " + verdict)) << result.out;
  // Without a rebuild or a warm-up between them, each loop begins at the
  // present that ended the one before, or a frame later where the results
  // file was written between them.
  const Json& spans = load["conditions"]["repeatSpans"];
  ASSERT_EQ(spans.size(), 3u);
  for (size_t i = 1; i < spans.size(); ++i) {
    EXPECT_GE(spans[i][0], spans[i - 1][1]);
  }
  EXPECT_TRUE(Contains(ReadFile(folder + "/stress.html"), "<h2>Stability</h2>"));
}

// A stress run stopped part-way: the loop the stop cut short is listed and
// never counted, and a verdict compares two complete loops at least. The
// stop comes once the terminal's progress line says the loop is measured.
TEST_F(Benchmark, AStressVerdictCountsCompleteLoopsOnly) {
  const struct {
    const char* loops;
    const char* duration;
    const char* stopIn;  // the progress line of the loop stopped in
    uint32_t completeLoops;
  } cases[] = {
      {"--stress=2", "--duration=3", "repeat 1 of 2, measuring", 0},
      {"--stress=3", "--duration=1", "repeat 3 of 3, measuring", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loops);
    TerminalRun run = StartOnTerminal(folder, {SMALL_DISPLAY, "--benchmark=test.loads", c.loops, c.duration,
                                               "--no-conditions", "--results=stopped.json"});
    ASSERT_TRUE(WaitUntil(&run, [&run, &c] { return Contains(run.output, c.stopIn); })) << run.output;
    kill(run.pid, SIGINT);
    EXPECT_EQ(WaitForEnd(&run), 0) << run.output;
    close(run.master);
    const std::string cutShort = std::to_string(c.completeLoops + 1) + " (cut short, not counted)";
    EXPECT_TRUE(Contains(run.output, "\r\n" + cutShort + "  ")) << run.output;
    const Json stress = ReadJson("stopped.json")["stress"];
    EXPECT_EQ(stress["completeLoops"], c.completeLoops);
    ASSERT_EQ(stress["perLoop"].size(), c.completeLoops + 1);
    EXPECT_FALSE(stress["perLoop"][c.completeLoops]["complete"].get<bool>());
    if (c.completeLoops < 2) {
      EXPECT_TRUE(stress["verdict"].is_null());
      EXPECT_TRUE(Contains(run.output, "No verdict: 0 complete loops (a verdict compares two at least)"))
          << run.output;
      EXPECT_FALSE(Contains(run.output, "PASS") || Contains(run.output, "FAIL")) << run.output;
    } else {
      const double first = stress["perLoop"][0]["meanFps"].get<double>();
      const double second = stress["perLoop"][1]["meanFps"].get<double>();
      EXPECT_NEAR(stress["stabilityPercent"].get<double>(), 100 * std::min(first, second) / std::max(first, second),
                  1e-9);
      EXPECT_TRUE(stress["verdict"] == "PASS" || stress["verdict"] == "FAIL") << stress;
      EXPECT_TRUE(Contains(run.output, "2 of 3 loops of 1 s complete")) << run.output;
    }
    unlink((folder + "/stopped.json").c_str());
    unlink((folder + "/stopped.csv").c_str());
    unlink((folder + "/stopped.html").c_str());
  }
}

// Stopped mid-repeat (SIGSTOP, as Ctrl-Z would) and continued: the frame
// that spans the pause measured the pause, so it is left out, the repeat
// still measures its whole duration, and the table says so.
TEST_F(Benchmark, APauseIsLeftOutOfTheMeasurementAndSaid) {
  const double PAUSE_SECONDS = 2;
  const double DURATION_SECONDS = 3;
  WriteFile(folder + "/one.loads", "cube\n");
  TerminalRun run = StartOnTerminal(folder, {SMALL_DISPLAY, "--benchmark=one.loads", "--duration=3", "--repeat=1",
                                             "--no-conditions", "--results=paused.json"});
  ASSERT_TRUE(WaitUntil(&run, [&run] { return Contains(run.output, "repeat 1 of 1, measuring"); })) << run.output;
  kill(run.pid, SIGSTOP);
  ASSERT_TRUE(WaitUntil(&run, [&run] { return ProcessState(run.pid) == 'T'; }));
  // The pause itself is the one wait of a set length.
  const double stoppedAt = Now();
  while (Now() < stoppedAt + PAUSE_SECONDS) {
    Drain(&run, 0.05);
  }
  kill(run.pid, SIGCONT);
  EXPECT_EQ(WaitForEnd(&run), 0) << run.output;
  close(run.master);
  EXPECT_TRUE(Contains(run.output, "Paused by a stop signal (SIGSTOP, Ctrl-Z): cube's repeat 1 for ")) << run.output;

  const Json load = ReadJson("paused.json")["loads"][0];
  const Json& repeat = load["repeats"][0];
  const std::vector<double> frames = repeat["frameMicrosecs"].get<std::vector<double>>();
  CheckStatistics(repeat["statistics"], frames, "the paused repeat");
  EXPECT_GE(repeat["statistics"]["seconds"].get<double>(), DURATION_SECONDS);
  EXPECT_EQ(repeat["pauses"], 1);
  EXPECT_GE(repeat["pausedSeconds"].get<double>(), PAUSE_SECONDS);
  // Nothing per frame holds the pause any more, and every list still has a
  // value per frame, each the frame's own.
  const Json& split = repeat["split"];
  for (const char* pList : {"threadCpuMicrosecs", "processCpuMicrosecs", "gpuMicrosecs", "waitMicrosecs"}) {
    ASSERT_EQ(split[pList].size(), frames.size()) << pList;
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_LT(frames[i], PAUSE_SECONDS * 1e6 / 2) << i;
    EXPECT_LE(split["waitMicrosecs"][i].get<double>(), frames[i] + 1000) << i;
    EXPECT_TRUE(split["gpuMicrosecs"][i].is_null() || split["gpuMicrosecs"][i].get<double>() < PAUSE_SECONDS * 1e6 / 2)
        << i;
  }
}

// 4 robots on the smallest framebuffer: the vertex work of 222 000
// triangles a frame bounds it, or, when the machine is too busy for the
// figures to tell, the fit says it explains them poorly. The framebuffer is
// the smallest of F's steps, so the pixels vary by the objects' viewport.
TEST_F(Benchmark, AnalyseSaysWhatBoundsALoad) {
  const ProgramResult result = Run({"--display=568x320", "--analyse", "--objects=4", "--keys=xxxx",
                                    "--duration=0.2", "--results=analysis.json"});
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "4 robots 568x320: pixels varied by the objects' viewport (378x213, 252x142)"))
      << result.out;
  const Json run = ReadJson("analysis.json");
  ASSERT_GE(run["schemaVersion"], ANALYSIS_FRAGMENTS_SCHEMA_VERSION);
  ASSERT_EQ(run["analyses"].size(), 1u);
  const Json& analysis = run["analyses"][0];
  const std::string verdict = analysis["verdict"];
  EXPECT_TRUE(verdict == "triangles" || (verdict == "no single limit" && analysis["rSquared"].get<double>() < 0.9))
      << analysis.dump(1);
  EXPECT_TRUE(Contains(result.out, "\n4 robots 568x320  " + verdict + " ")) << result.out;
  // The load and its variations are loads of the results: two viewports,
  // two other models, three object counts, flat shading, multisampling.
  ASSERT_EQ(run["loads"].size(), 10u);
  ASSERT_EQ(analysis["points"].size(), 10u);
  EXPECT_EQ(run["loads"][0]["name"], "4 robots 568x320");
  EXPECT_EQ(run["loads"][3]["name"], "4 robots 568x320:model-trex");
  EXPECT_EQ(run["loads"][3]["settings"]["objects"], 4);
  EXPECT_GE(analysis["costs"]["microsecsPerPixel"].get<double>(), 0);
  // A fit that explains the figures poorly may put the triangles' cost at
  // nothing; one that names them the limit cannot.
  if (verdict == "triangles") {
    EXPECT_GT(analysis["costs"]["microsecsPerTriangle"].get<double>(), 0);
  } else {
    EXPECT_GE(analysis["costs"]["microsecsPerTriangle"].get<double>(), 0);
  }
  EXPECT_EQ(analysis["pixelsCharged"], "shaded");
  EXPECT_TRUE(analysis["fixedCostAnchored"].get<bool>());
  // The shares are of the fitted frame; the rest of the measured one is the
  // residual.
  double shares = 0;
  for (const auto& share : analysis["shares"].items()) {
    shares += share.value().get<double>();
  }
  EXPECT_NEAR(shares, 1, 1e-9) << analysis["shares"].dump();
  const Json& points = analysis["points"];
  EXPECT_NEAR(analysis["residualMicrosecs"].get<double>(),
              points[0]["measuredMicrosecs"].get<double>() - points[0]["fittedMicrosecs"].get<double>(), 1e-6);
  // The viewports' points have their pixels; the robots cover part of them,
  // shade at least what they cover, one robot less than four, none nothing.
  EXPECT_EQ(points[1]["sceneViewport"], "378x213");
  EXPECT_EQ(points[1]["pixels"], 378 * 213);
  EXPECT_TRUE(points[0]["sceneViewport"].is_null());
  ASSERT_EQ(points[6]["load"], "4 robots 568x320:objects-1");
  ASSERT_EQ(points[7]["load"], "4 robots 568x320:objects-0");
  for (const Json& point : points) {
    const double drawn = point["pixelsDrawn"].get<double>();
    const double shaded = point["fragmentsShaded"].get<double>();
    EXPECT_EQ(point["saturatedPixels"], 0) << point.dump();
    if (point["load"] == "4 robots 568x320:objects-0") {
      EXPECT_EQ(drawn, 0) << point.dump();
      EXPECT_EQ(shaded, 0) << point.dump();
    } else {
      EXPECT_GT(drawn, 0) << point.dump();
      EXPECT_LT(drawn, point["pixels"].get<double>()) << point.dump();
      EXPECT_GE(shaded, drawn) << point.dump();
    }
  }
  EXPECT_LT(points[6]["pixelsDrawn"].get<double>(), points[0]["pixelsDrawn"].get<double>() / 2) << points.dump(1);
  // At 0.2 s a measurement, --duration ended each before its 0.5 s.
  EXPECT_TRUE(Contains(result.out, "4 robots 568x320: the load: ")) << result.out;
  const std::string html = ReadFile(folder + "/analysis.html");
  EXPECT_TRUE(Contains(html, "What bounds each load")) << html.substr(0, 500);
  EXPECT_TRUE(Contains(html, "pixels varied by the objects&#39; viewport")) << html;
}

double MeasuredSeconds(const Json& load) {
  double microsecs = 0;
  for (const Json& repeat : load["repeats"]) {
    for (const Json& frame : repeat["frameMicrosecs"]) {
      microsecs += frame.get<double>();
    }
  }
  return microsecs / 1e6;
}

// No objects: draws and triangles cannot vary, so their terms are left out
// and said so. Its frames are fast: each measurement ends once it has 30
// frames and half a second, long before --duration.
TEST_F(Benchmark, AnalyseOfNoObjectsLeavesTheirTermsOutAndStopsAtItsMinimum) {
  const ProgramResult result =
      Run({"--display=640x360", "--analyse", "--objects=0", "--duration=20", "--results=empty.json"});
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "0 cubes 640x360: left out draws and triangles: no objects")) << result.out;
  const Json run = ReadJson("empty.json");
  ASSERT_EQ(run["analyses"].size(), 1u);
  EXPECT_TRUE(run["analyses"][0]["costs"]["microsecsPerDraw"].is_null()) << run["analyses"][0].dump(1);
  EXPECT_TRUE(run["analyses"][0]["costs"]["microsecsPerTriangle"].is_null());
  EXPECT_FALSE(run["analyses"][0]["fixedCostAnchored"].get<bool>());
  std::vector<std::string> names;
  for (const Json& load : run["loads"]) {
    names.push_back(load["name"]);
    EXPECT_GE(load["statistics"]["frames"], ANALYSIS_MIN_FRAMES) << load["name"];
    EXPECT_GE(MeasuredSeconds(load), ANALYSIS_MIN_SECONDS - 1e-3) << load["name"];
    EXPECT_LT(MeasuredSeconds(load), 20) << load["name"];
  }
  EXPECT_EQ(names, (std::vector<std::string>{"0 cubes 640x360", "0 cubes 640x360:fb-426x240",
                                             "0 cubes 640x360:flat", "0 cubes 640x360:multisampling"}));
  EXPECT_FALSE(Contains(result.out, "--duration ended it")) << result.out;
}

// ---------------------------------------------------------------------------
// A GL without multisampling: Mesa's softpipe offers no 4-sample buffer
// (GL_MAX_SAMPLES 1, no EGL config with samples), llvmpipe does.

class Multisampling : public Benchmark {
 protected:
  void TearDown() override {
    SetProgramEnvironment({});
    Benchmark::TearDown();
  }
  void UseDriver(const std::string& driver) { SetProgramEnvironment({"GALLIUM_DRIVER=" + driver}); }
};

const char NOT_OFFERED[] = "multisampling: not offered by this GL";

// P where the GL has no multisampling says so, on standard error and in its
// row, and leaves it off; where it has, P turns it on without a word.
TEST_F(Multisampling, PStaysOffWhereTheGlOffersNone) {
  const struct {
    const char* pDriver;
    const char* pRowAfterP;
    bool said;
  } drivers[] = {{"softpipe", "P: MULTISAMPLING [NOT OFFERED]", true}, {"llvmpipe", "P: MULTISAMPLING [ON]", false}};
  for (const auto& driver : drivers) {
    SCOPED_TRACE(driver.pDriver);
    UseDriver(driver.pDriver);
    const ProgramResult result = RunWithKeys(folder, {"--display=160x90", "--print-overlay", "--frames=4"}, "p", 300);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
    EXPECT_EQ(Contains(result.err, std::string("gridmark: ") + NOT_OFFERED + " (GL_MAX_SAMPLES "), driver.said)
        << result.err;
    const std::vector<std::vector<std::string>> frames = OverlayFrames(result.out);
    ASSERT_EQ(frames.size(), 4u) << result.out;
    // P is read in the first frame; the rows show the setting drawn with.
    const std::vector<std::string>& last = frames.back();
    EXPECT_NE(std::find(last.begin(), last.end(), driver.pRowAfterP), last.end()) << result.out;
  }
}

// A load whose keys turn multisampling on is not measured where the GL
// cannot multisample: the table, the JSON, the CSV and the page name it and
// why, with no figures, and the score is over the loads that ran. On
// llvmpipe the same list measures both.
TEST_F(Multisampling, ALoadThatAsksForItIsNotAvailableAndTheOthersAreMeasured) {
  WriteFile(folder + "/ms.loads", "fill-fff keys=fff\nms keys=fffp\n");
  const struct {
    const char* pDriver;
    std::vector<std::string> measured;
    bool msAvailable;
  } drivers[] = {{"softpipe", {"fill-fff"}, false}, {"llvmpipe", {"fill-fff", "ms"}, true}};
  for (const auto& driver : drivers) {
    SCOPED_TRACE(driver.pDriver);
    UseDriver(driver.pDriver);
    const std::string stem = std::string("ms-") + driver.pDriver;
    const ProgramResult result =
        Run({SMALL_DISPLAY, "--benchmark=ms.loads", "--frames=10", "--repeat=2", "--results=" + stem + ".json"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
    const Json run = ReadJson(stem + ".json");
    std::vector<std::string> measured;
    for (const Json& load : run["loads"]) {
      measured.push_back(load["name"]);
      EXPECT_EQ(load["repeats"].size(), 2u);
    }
    EXPECT_EQ(measured, driver.measured);
    if (driver.msAvailable) {
      EXPECT_EQ(run["loadsNotAvailable"], Json::array());
      EXPECT_TRUE(run["loads"][1]["settings"]["multisampling"].get<bool>());
      EXPECT_FALSE(Contains(result.out, "Not available")) << result.out;
      continue;
    }
    EXPECT_EQ(run["loadsNotAvailable"],
              Json::array({{{"name", "ms"}, {"keys", "fffp"}, {"reason", NOT_OFFERED}}}));
    EXPECT_TRUE(Contains(result.err, std::string("gridmark: load 2 of 2: ms: not available (") + NOT_OFFERED + ")\n"))
        << result.err;
    EXPECT_TRUE(Contains(result.out, "frame rates (ms not available here, left out), spread")) << result.out;
    EXPECT_TRUE(Contains(result.out, std::string("\nNot available here: ms (") + NOT_OFFERED + ")\n")) << result.out;
    const std::string row = TableRow(Lines(result.out), "ms");
    EXPECT_TRUE(Contains(row, " n/a ") && row.find_first_of("0123456789") == std::string::npos) << row;
    const std::vector<std::string> csv = Lines(ReadFile(folder + "/" + stem + ".csv"));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[2].rfind("ms,fffp,,", 0), 0u) << csv[2];
    EXPECT_EQ(csv[2].substr(csv[2].rfind(',') + 1), NOT_OFFERED);
    EXPECT_TRUE(Contains(ReadFile(folder + "/" + stem + ".html"), std::string("Not available here: ms (") + NOT_OFFERED));

    const ProgramResult compared = Run({"--compare", stem + ".json", stem + ".json"});
    ASSERT_TRUE(compared.exited && compared.exitStatus == 0) << compared.err;
    EXPECT_TRUE(Contains(compared.out, "Missing from 1 (" + stem + ".json): ms (not available: " + NOT_OFFERED + ")"))
        << compared.out;
    EXPECT_TRUE(Contains(compared.out, "\nScore: 1 ")) << compared.out;
  }
}

// --analyse leaves the multisampling variation out where the GL has none,
// saying why, rather than measure single-sampled frames as multisampled.
TEST_F(Multisampling, AnalyseLeavesItsVariationOutWhereTheGlOffersNone) {
  UseDriver("softpipe");
  const ProgramResult result = Run({"--display=160x90", "--analyse", "--objects=4", "--duration=0.1",
                                    "--results=analysis.json"});
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  EXPECT_TRUE(Contains(result.out, std::string(": left out ") + NOT_OFFERED + "\n")) << result.out;
  const Json run = ReadJson("analysis.json");
  ASSERT_EQ(run["analyses"].size(), 1u);
  EXPECT_TRUE(run["analyses"][0]["multisamplingRatio"].is_null());
  for (const Json& load : run["loads"]) {
    EXPECT_FALSE(Contains(load["name"], ":multisampling")) << load["name"];
  }
}

}  // namespace
