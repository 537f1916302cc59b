// Scripted benchmark runs from start to stop on the virtual display: the
// table, the results files, the report as a browser draws it, an ESC during a
// run, comparisons, and mistakes caught before anything runs. Runs are short:
// a small display, small loads, fractions of a second per repeat.

#include "formats/png.h"
#include "tests/programRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// The first load draws 4 cubes; the second changes the shader, which a
// repeat's warm-up must wait out.
const char TEST_LOADS[] =
    "# loads for the tests\n"
    "few  objects=4\n"
    "lit  objects=2 keys=h\n";
const char SMALL_DISPLAY[] = "--display=480x270";
const double DURATION = 0.3;

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// The chart colours of the first and second run (app/report.cpp).
const Rgb FIRST_RUN_COLOUR = {0x1f, 0x77, 0xb4};
const Rgb SECOND_RUN_COLOUR = {0xd6, 0x27, 0x28};

size_t CountPixels(const RgbImage& image, Rgb colour) {
  size_t count = 0;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    const uint8_t* pPixel = &image.pixels[i];
    count += pPixel[0] == colour.red && pPixel[1] == colour.green && pPixel[2] == colour.blue ? 1 : 0;
  }
  return count;
}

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

  std::vector<std::string> FilesNamed(const std::string& prefix) const {
    std::vector<std::string> names;
    DIR* pDir = opendir(folder.c_str());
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
  EXPECT_TRUE(load["spreadPercent"].is_number());
  EXPECT_GT(load["trianglesPerFrame"].get<double>(), 0);
  EXPECT_NEAR(load["trianglesPerSecond"].get<double>(),
              load["trianglesPerFrame"].get<double>() * load["statistics"]["meanFps"].get<double>(),
              1e-6 * load["trianglesPerSecond"].get<double>());
}

// Runs headless Chromium on the page, the way the report is meant to be
// seen, and reads its screenshot.
bool ScreenshotInChromium(const std::string& folder, const std::string& page, RgbImage* pImage) {
  char profileTemplate[] = "/tmp/gridmark-chromiumXXXXXX";
  const std::string profile = mkdtemp(profileTemplate);
  const std::string screenshot = folder + "/screenshot.png";
  const std::vector<std::string> arguments = {"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                              "--disable-quic", "--no-first-run", "--disable-background-networking",
                                              "--disable-component-update", "--disable-sync",
                                              "--user-data-dir=" + profile, "--screenshot=" + screenshot,
                                              "--window-size=1000,1500", "file://" + folder + "/" + page};
  const pid_t pid = fork();
  if (pid == 0) {
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp("chromium", argv.data());
    _exit(127);
  }
  int status = 0;
  // Generous: a busy machine slows a browser's start a great deal.
  for (int tenth = 0; tenth < GENEROUS_TIMEOUT_SECONDS * 10 && waitpid(pid, &status, WNOHANG) == 0; ++tenth) {
    usleep(100000);
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  RemoveRunFolder(profile);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "chromium (Debian package chromium) did not run";
  const std::string png = ReadFile(screenshot);
  std::string problem;
  return DecodePng(png.data(), png.size(), pImage, &problem);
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
  EXPECT_TRUE(Contains(result.out, "Results: run.json, run.csv; report: run.html")) << result.out;

  const Json run = ReadJson("run.json");
  EXPECT_EQ(run["format"], "gridmark-results");
  EXPECT_EQ(run["schemaVersion"], 2);
  EXPECT_FALSE(run["gridmark"]["version"].get<std::string>().empty());
  EXPECT_FALSE(run["gridmark"]["revision"].get<std::string>().empty());
  EXPECT_TRUE(run["startedAt"].is_string());
  EXPECT_TRUE(run["complete"].get<bool>());
  EXPECT_EQ(run["loadList"]["file"], "test.loads");
  EXPECT_FALSE(run["loadList"]["standard"].get<bool>());
  EXPECT_EQ(run["method"]["durationSeconds"], DURATION);
  EXPECT_EQ(run["method"]["repeats"], 2);
  EXPECT_EQ(run["method"]["warmUpFrames"], 30);
  CheckSystem(run["system"]);
  EXPECT_GT(run["score"]["value"].get<double>(), 0);
  EXPECT_EQ(run["score"]["repeatsCounted"], 2);
  ASSERT_EQ(run["loads"].size(), 2u);
  for (const Json& load : run["loads"]) {
    CheckLoad(load, 2, DURATION, 0);
  }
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

  // A damaged file, and one of another schema version, stop it with a
  // message naming the file; no page is written.
  const std::string text = ReadFile(folder + "/a.json");
  WriteFile(folder + "/cut.json", text.substr(0, text.size() / 2));
  Json future = a;
  future["schemaVersion"] = 3;
  WriteFile(folder + "/future.json", future.dump());
  const struct {
    const char* pFile;
    const char* pMessage;
  } refusals[] = {{"cut.json", "cut.json: it is damaged or cut short"},
                  {"future.json", "future.json: it has results schema version 3; this gridmark reads versions 1 to 2"},
                  {"missing.json", "missing.json: cannot open it: No such file or directory"}};
  for (const auto& refusal : refusals) {
    const ProgramResult refused = Run({"--compare", "a.json", refusal.pFile});
    EXPECT_TRUE(refused.exited && refused.exitStatus == 1) << refusal.pFile;
    EXPECT_TRUE(Contains(refused.err, refusal.pMessage)) << refused.err;
  }
  EXPECT_EQ(FilesNamed("gridmark-compare-").size(), 1u);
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
      {{"--duration=1"}, 2, "--duration, --repeat and --results belong to --benchmark"},
      {{"--compare", "a.json"}, 2, "--compare needs two results files or more"},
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
  EXPECT_EQ(ReadFile(folder + "/taken.csv"), "someone else's");
}

}  // namespace
