// A/B runs from start to stop on the virtual display: two child gridmarks a
// trial, measured in slices that alternate; B slowed by a known share
// (libslow_swap.so) or unable to set a load up (libno_multisampling.so);
// children killed and runs stopped from outside. Runs are short: a small
// display, two small loads, slices of a fifth of a second.

#include "app/records/schema.h"
#include "tests/programRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;

const char SMALL_DISPLAY[] = "--display=320x180";
// The first load draws 4 cubes; the second changes the shader.
const char TEST_LOADS[] =
    "few  objects=4\n"
    "lit  objects=2 keys=h\n";
const std::vector<std::string> SHORT_SCHEDULE = {"--trials=3", "--duration=0.6", "--slice=0.2"};
constexpr double DEADLINE_SECONDS = GENEROUS_TIMEOUT_SECONDS;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The process ids of the process's children.
std::vector<int> ChildrenOf(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> children;
  for (int child; file >> child;) {
    children.push_back(child);
  }
  return children;
}

bool EnvironmentHolds(int pid, const std::string& assignment) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/environ");
  std::stringstream text;
  text << file.rdbuf();
  const std::string entries = text.str();
  for (size_t start = 0; start < entries.size();) {
    const size_t end = std::min(entries.find('\0', start), entries.size());
    if (entries.compare(start, end - start, assignment) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Waits for the condition; false at the deadline.
template <typename Condition>
bool Eventually(Condition holds, double seconds = DEADLINE_SECONDS) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool ProcessGone(int pid) {
  return kill(pid, 0) != 0 || ProcessState(pid) == 'Z';
}

// A slice's rate as the table gives a side's: its frames over their summed
// times.
double SliceRate(const Json& slice) {
  double microsecs = 0;
  for (const Json& frame : slice["frameMicrosecs"]) {
    microsecs += frame.get<double>();
  }
  return static_cast<double>(slice["frameMicrosecs"].size()) * 1e6 / microsecs;
}

class AbRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeRunFolder();
    WriteFile(folder + "/ab.loads", TEST_LOADS);
    temporary = folder + "/tmp";
    mkdir(temporary.c_str(), 0700);
    SetProgramEnvironment({"TMPDIR=" + temporary});
  }
  void TearDown() override {
    SetProgramEnvironment({});
    RemoveRunFolder(folder);
  }

  std::vector<std::string> AbArguments(const std::string& a, const std::string& b, const std::string& results,
                                       const std::vector<std::string>& schedule = SHORT_SCHEDULE,
                                       const std::string& list = "ab.loads") {
    std::vector<std::string> arguments = {SMALL_DISPLAY, "--ab", "--benchmark=" + list};
    arguments.insert(arguments.end(), schedule.begin(), schedule.end());
    arguments.insert(arguments.end(), {"--a", a, "--b", b, "--results=" + results});
    return arguments;
  }

  ProgramResult RunAb(const std::string& a, const std::string& b, const std::string& results,
                      const std::vector<std::string>& schedule = SHORT_SCHEDULE) {
    return RunWithKeys(folder, AbArguments(a, b, results, schedule), "", GENEROUS_TIMEOUT_SECONDS);
  }

  Json ReadJson(const std::string& name) { return Json::parse(ReadFile(folder + "/" + name)); }

  // What is left in the test's TMPDIR, the files in a folder there too.
  std::vector<std::string> LeftInTemporary() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary)) {
      left.push_back(entry.path().string());
    }
    return left;
  }

  // The children's private folder went, with every file they wrote.
  void ExpectNothingLeftInTemporary() {
    const std::vector<std::string> left = LeftInTemporary();
    EXPECT_TRUE(left.empty()) << left.front();
  }

  // The side's child of a running A/B parent: B's is the one whose
  // environment holds B's assignment.
  int SideChild(int parent, const std::string& assignment) {
    int found = -1;
    Eventually([&] {
      for (int child : ChildrenOf(parent)) {
        found = EnvironmentHolds(child, assignment) ? child : found;
      }
      return found > 0;
    });
    return found;
  }

  std::string folder;
  std::string temporary;
};

// B's environment preloading a library, which a sanitized gridmark takes
// only so.
std::string PreloadAssignments(const std::string& library, const std::string& more = "") {
  const char* pAsan = getenv("ASAN_OPTIONS");
  return "LD_PRELOAD=" + library + " ASAN_OPTIONS=" + (pAsan != nullptr ? std::string(pAsan) + ":" : "") +
         "verify_asan_link_order=0" + (more.empty() ? "" : " " + more);
}

// The same gridmark on both sides: the interval of B over A holds 1 (at
// 95 % it misses in one run of twenty, so a second run may follow). The
// file keeps every slice, and its figures follow from them; the schedule
// is the seed's. B's environment is what a shell would run: gridmark hands
// it over as a value and nothing runs.
TEST_F(AbRun, IdenticalSidesHoldOneAndKeepEverySlice) {
  const std::string trap = folder + "/ran";
  const std::string shellBait = "$(touch${IFS}" + trap + ");touch${IFS}" + trap + "2;`touch${IFS}" + trap + "3`";
  std::vector<std::string> schedule = SHORT_SCHEDULE;
  schedule.push_back("--seed=7");
  bool heldOne = false;
  std::vector<std::string> orders;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const std::string file = "same-" + std::to_string(attempt) + ".json";
    const ProgramResult result = RunAb("", "GRIDMARK_AB_TEST=" + shellBait, file, schedule);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
    EXPECT_TRUE(Contains(result.err, "3 trials of fresh sides, 3 pairs of 0.2 s slices a load a trial in random "
                                     "order (seed 7)"))
        << result.err;
    EXPECT_TRUE(Contains(result.out, "Results: " + file + "; comparison page: same-" + std::to_string(attempt) +
                                         ".html"))
        << result.out;
    const Json ab = ReadJson(file);
    EXPECT_EQ(ab["format"], "gridmark-ab-results");
    EXPECT_EQ(ab["schemaVersion"], SLICES_SCHEMA_VERSION);
    EXPECT_TRUE(ab["complete"].get<bool>());
    EXPECT_EQ(ab["protocol"]["seed"], 7);
    // The parent samples the machine, once a second, and draws no frames.
    ASSERT_FALSE(ab["conditions"]["seconds"].empty());
    EXPECT_TRUE(ab["conditions"]["framesPerSecond"][0].is_null());
    EXPECT_EQ(ab["sides"][1]["environment"]["GRIDMARK_AB_TEST"], shellBait);
    for (const Json& side : ab["sides"]) {
      ASSERT_EQ(side["children"].size(), 3u) << "a child a trial";
      for (const Json& child : side["children"]) {
        EXPECT_EQ(child["end"], "quit") << side["name"];
      }
    }
    ASSERT_EQ(ab["loads"].size(), 2u);
    std::string order;
    for (const Json& load : ab["loads"]) {
      ASSERT_EQ(load["trials"].size(), 3u) << load["name"];
      std::vector<double> trialMeans;
      for (const Json& trial : load["trials"]) {
        const Json& slices = trial["slices"];
        ASSERT_EQ(slices.size(), 6u) << "3 pairs of 2 slices";
        double sum = 0;
        for (size_t i = 0; i < slices.size(); i += 2) {
          const Json& first = slices[i];
          const Json& second = slices[i + 1];
          EXPECT_EQ(first["pair"], second["pair"]);
          EXPECT_NE(first["side"], second["side"]) << "a pair is one slice of each side";
          EXPECT_LT(first["endSeconds"].get<double>(), second["startSeconds"].get<double>()) << "one after the other";
          EXPECT_TRUE(first["complete"].get<bool>() && second["complete"].get<bool>());
          EXPECT_FALSE(first["frameMicrosecs"].empty());
          const bool aFirst = first["side"] == "A";
          sum += std::log(SliceRate(aFirst ? second : first)) - std::log(SliceRate(aFirst ? first : second));
          order += first["side"].get<std::string>();
        }
        trialMeans.push_back(sum / 3);
      }
      // B/A from the slices: the mean over trials of each trial's mean log ratio.
      const double ratio = std::exp((trialMeans[0] + trialMeans[1] + trialMeans[2]) / 3);
      const Json* pCompared = nullptr;
      for (const Json& compared : ab["comparison"]["loads"]) {
        pCompared = compared["name"] == load["name"] ? &compared : pCompared;
      }
      ASSERT_NE(pCompared, nullptr) << load["name"];
      EXPECT_NEAR((*pCompared)["ratio"].get<double>(), ratio, 1e-9 * ratio) << load["name"];
      if (load["name"] == "few") {
        heldOne = heldOne || ((*pCompared)["low"].get<double>() <= 1 && (*pCompared)["high"].get<double>() >= 1);
      }
    }
    orders.push_back(order);
  }
  EXPECT_TRUE(heldOne) << "identical sides differed significantly twice in a row";
  // The A/B file compares again later, each side a run of its own.
  const ProgramResult again = RunWithKeys(folder, {"--compare", "same-1.json", "same-1.json"}, "", 300);
  ASSERT_TRUE(again.exited && again.exitStatus == 0) << again.err;
  EXPECT_TRUE(Contains(again.out, "same-1.json B (")) << again.out;
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0], orders[1]) << "the same seed gives the same schedule";
  for (const char* pEnding : {"", "2", "3"}) {
    EXPECT_NE(access((trap + pEnding).c_str(), F_OK), 0) << "a shell ran the environment's words";
  }
  ExpectNothingLeftInTemporary();
}

// B's every frame made longer by a known share: B/A = 1 / (1 + share). At
// 3 % the interval holds the truth (at 95 % it misses one run in twenty, so
// a second run follows a miss) however noisy the machine; a quarter longer
// comes out slower. On a machine busy enough the library gives less than its
// share (its waits overlap other work), so the quarter's interval is not held
// to 0.8. Whether 3 % is found significant is a matter of the machine's
// quiet and the run's length, which bench/drift's planted run measures.
TEST_F(AbRun, APlantedDifferenceIsInTheInterval) {
  WriteFile(folder + "/steady.loads", "cubes objects=80\n");
  const struct {
    const char* pShare;
    bool truthHeld;   // the interval holds 1 / (1 + share)
    bool slowerSeen;  // the ratio itself below 1
  } shares[] = {{"0.03", true, false}, {"0.25", false, true}};
  for (const auto& share : shares) {
    SCOPED_TRACE(share.pShare);
    const double truth = 1 / (1 + std::stod(share.pShare));
    bool held = false;
    for (int attempt = 1; attempt <= 2 && !held; ++attempt) {
      const std::string file = std::string("planted-") + share.pShare + "-" + std::to_string(attempt) + ".json";
      const ProgramResult result = RunWithKeys(
          folder,
          AbArguments("", PreloadAssignments(GRIDMARK_SLOW_SWAP, std::string("SLOW_SWAP_SHARE=") + share.pShare), file,
                      {"--trials=3", "--duration=1", "--slice=0.25"}, "steady.loads"),
          "", GENEROUS_TIMEOUT_SECONDS);
      ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
      const Json ab = ReadJson(file);
      const Json& cubes = ab["comparison"]["loads"][0];
      held = (!share.truthHeld || (cubes["low"].get<double>() <= truth && cubes["high"].get<double>() >= truth)) &&
             (!share.slowerSeen || cubes["ratio"].get<double>() < 1);
      if (!held) {
        std::cerr << result.out;
      }
    }
    EXPECT_TRUE(held) << "the planted difference missed twice in a row";
  }
}

// Another driver on B: found slower, and each side's renderer named. Three
// trials give the interval two degrees of freedom, so on a busy machine one
// trial's outlier can widen it past 1 however far apart the drivers are: a
// miss is run once more, as the planted difference is.
TEST_F(AbRun, SoftpipeIsSlowerThanLlvmpipeAndSaysSo) {
  bool found = false;
  for (int attempt = 1; attempt <= 2 && !found; ++attempt) {
    const std::string file = "drivers-" + std::to_string(attempt) + ".json";
    const ProgramResult result = RunAb("GALLIUM_DRIVER=llvmpipe", "GALLIUM_DRIVER=softpipe", file);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "A (GALLIUM_DRIVER=llvmpipe): llvmpipe")) << result.out;
    EXPECT_TRUE(Contains(result.out, "B (GALLIUM_DRIVER=softpipe): softpipe")) << result.out;
    EXPECT_FALSE(Contains(result.out, "Both sides report the same renderer")) << result.out;
    const Json ab = ReadJson(file);
    EXPECT_EQ(ab["sides"][1]["system"]["glRenderer"].get<std::string>().substr(0, 8), "softpipe");
    found = Contains(result.out, "B against A: faster in 0 loads, slower in 2");
    if (!found) {
      std::cerr << result.out;
    }
  }
  EXPECT_TRUE(found) << "softpipe was not found slower in both loads twice in a row";
  ExpectNothingLeftInTemporary();
}

// B killed while it measures: the run ends with status 1 and says how B
// ended and where; what was measured is written, marked incomplete, the cut
// slice kept as incomplete; no child and no file is left behind.
TEST_F(AbRun, AChildKilledMidSliceEndsTheRunWithWhatWasMeasured) {
  RunningProgram program = StartWithOpenInput(
      folder, AbArguments("", "GRIDMARK_SIDE=B", "killed.json", {"--trials=2", "--duration=6", "--slice=3"}), true);
  ASSERT_TRUE(WaitForErrorOutput(program, " measuring, about")) << ReadFile(program.errPath);
  const int b = SideChild(program.pid, "GRIDMARK_SIDE=B");
  ASSERT_GT(b, 0);
  const std::vector<int> children = ChildrenOf(program.pid);
  kill(b, SIGKILL);
  const ProgramResult result = WaitForEnd(&program);
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_TRUE(Contains(result.err, "gridmark: B (GRIDMARK_SIDE=B) was killed by signal 9 (Killed) during a slice of "))
      << result.err;
  EXPECT_TRUE(Contains(result.err, ", trial 1 of 2; the end of its output:\n")) << result.err;
  EXPECT_TRUE(Contains(result.err, "(end of its output)")) << result.err;
  const Json ab = ReadJson("killed.json");
  EXPECT_FALSE(ab["complete"].get<bool>());
  size_t cut = 0;
  for (const Json& load : ab["loads"]) {
    for (const Json& trial : load["trials"]) {
      for (const Json& slice : trial["slices"]) {
        cut += slice["complete"].get<bool>() ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(cut, 1u) << "the slice B was killed in";
  for (int child : children) {
    EXPECT_TRUE(Eventually([&] { return ProcessGone(child); })) << child;
  }
  ExpectNothingLeftInTemporary();
}

// A driver that does not exist: Mesa's EGL cannot make B's screen, and the
// child ends at its first fatal check before it says hello. The run shows
// what the child said and ends with status 1, writing nothing, for nothing
// was measured.
TEST_F(AbRun, ASideThatCannotStartEndsTheRunWithItsOutput) {
  const ProgramResult result = RunAb("", "GALLIUM_DRIVER=nonexistent", "failed.json");
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(Contains(result.err, "gridmark: B (GALLIUM_DRIVER=nonexistent), trial 1: the child gridmark was killed by "
                                   "signal 6 (Aborted); the end of its output:\ngridmark: display: virtual"))
      << result.err;
  EXPECT_TRUE(Contains(result.err, "failed to create dri2 screen")) << result.err;
  EXPECT_TRUE(Contains(result.err, "(end of its output)")) << result.err;
  EXPECT_TRUE(Contains(result.out, "No slice was measured: no results written.")) << result.out;
  EXPECT_NE(access((folder + "/failed.json").c_str(), F_OK), 0);
  ExpectNothingLeftInTemporary();
}

// B cannot set up the multisampled load (its preload gives multisampled
// renderbuffers no storage: gridmark's fatal check aborts it). That load is
// not compared; the other is; B runs on in a fresh child; status 1.
TEST_F(AbRun, ASideThatCannotSetUpALoadLeavesItOut) {
  WriteFile(folder + "/sampled.loads", "few objects=4\nsampled objects=4 keys=p\n");
  const ProgramResult result = RunWithKeys(
      folder,
      AbArguments("", PreloadAssignments(GRIDMARK_NO_MULTISAMPLING), "sampled.json",
                  {"--trials=1", "--duration=0.4", "--slice=0.2", "--seed=3"}, "sampled.loads"),
      "", GENEROUS_TIMEOUT_SECONDS);
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_TRUE(Contains(result.err, "could not set up sampled, trial 1 of 1: the child was killed by signal 6 (Aborted)"))
      << result.err;
  EXPECT_TRUE(Contains(result.out, "sampled not compared: B could not set it up")) << result.out;
  const Json ab = ReadJson("sampled.json");
  bool fewCompared = false;
  for (const Json& load : ab["loads"]) {
    if (load["name"] == "few") {
      ASSERT_EQ(load["trials"].size(), 1u);
      fewCompared = load["trials"][0]["slices"].size() == 4;
    } else {
      EXPECT_TRUE(load["trials"][0]["failed"].is_string()) << load.dump(1);
    }
  }
  EXPECT_TRUE(fewCompared) << ab["loads"].dump(1);
  // Whichever load came first, B had a child before and one after.
  EXPECT_EQ(ab["sides"][1]["children"].size(), 2u) << ab["sides"][1].dump(1);
  ExpectNothingLeftInTemporary();
}

// A stop while a side measures: the slice is cut short and kept, both sides
// end, what was measured is written marked incomplete, status 0. A second
// stop at once hurries it, with the same end.
TEST_F(AbRun, AStopDuringASliceWritesWhatWasMeasured) {
  for (const bool hurried : {false, true}) {
    SCOPED_TRACE(hurried ? "hurried" : "one stop");
    const std::string file = hurried ? "hurried.json" : "stopped.json";
    RunningProgram program = StartWithOpenInput(
        folder, AbArguments("", "GRIDMARK_SIDE=B", file, {"--trials=2", "--duration=6", "--slice=3"}), true);
    ASSERT_TRUE(WaitForErrorOutput(program, " measuring, about")) << ReadFile(program.errPath);
    const std::vector<int> children = ChildrenOf(program.pid);
    kill(program.pid, SIGINT);
    if (hurried) {
      kill(program.pid, SIGINT);
    }
    const ProgramResult result = WaitForEnd(&program);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "Incomplete")) << result.out;
    EXPECT_FALSE(ReadJson(file)["complete"].get<bool>());
    for (int child : children) {
      EXPECT_TRUE(Eventually([&] { return ProcessGone(child); })) << child;
    }
    ExpectNothingLeftInTemporary();
  }
}

// The parent killed outright: its sides end with it and leave nothing in
// the temporary folder.
TEST_F(AbRun, SidesDieWithTheirParent) {
  RunningProgram program = StartWithOpenInput(
      folder, AbArguments("", "GRIDMARK_SIDE=B", "orphans.json", {"--trials=2", "--duration=6", "--slice=3"}), true);
  ASSERT_TRUE(WaitForErrorOutput(program, " measuring, about")) << ReadFile(program.errPath);
  const std::vector<int> children = ChildrenOf(program.pid);
  ASSERT_EQ(children.size(), 2u);
  kill(program.pid, SIGKILL);
  WaitForEnd(&program);
  for (int child : children) {
    EXPECT_TRUE(Eventually([&] { return ProcessGone(child); }, 30)) << child;
  }
  EXPECT_TRUE(Eventually([&] { return LeftInTemporary().empty(); }, 30))
      << testing::PrintToString(LeftInTemporary()) << " is left: the sides remove their logs and the private folder";
}

// What a side says on standard error that is not gridmark's own (here the
// dynamic loader's refusal of a preload) is shown under the side's label,
// printable, and kept in the results: a set-up that did not take effect is
// seen.
TEST_F(AbRun, ASidesOwnMessagesAreShownPrintableAndKept) {
  const std::string missing = folder + "/nonexistent/libnope\x1b[2J.so";
  const ProgramResult result = RunAb("", "LD_PRELOAD=" + missing, "said.json", {"--trials=1", "--duration=0.2",
                                                                                "--slice=0.2"});
  ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.err;
  EXPECT_TRUE(Contains(result.err, "B says: ERROR: ld.so: object '" + folder + "/nonexistent/libnope\\x1b[2J.so'"))
      << result.err;
  EXPECT_FALSE(Contains(result.err, "\x1b[2J")) << "no control code reaches the terminal";
  EXPECT_FALSE(Contains(result.out, "\x1b[2J"));
  EXPECT_TRUE(Contains(result.out, "Both sides report the same renderer")) << result.out;
  const Json ab = ReadJson("said.json");
  ASSERT_FALSE(ab["sides"][1]["messages"].empty());
  EXPECT_TRUE(Contains(ab["sides"][1]["messages"][0].get<std::string>(), missing));
  EXPECT_TRUE(ab["sides"][0]["messages"].empty());
}

// Mistakes caught before any side starts.
TEST_F(AbRun, RefusesWhatAnAbRunCannotDo) {
  const struct {
    std::vector<std::string> arguments;
    const char* pSaid;
  } cases[] = {
      {{"--ab", "--a", "", "--b", "", "--repeat=3"}, "--ab measures in trials, not rounds: --trials=N"},
      {{"--ab", "--a", "", "--b", "", "--frames=5"}, "--ab measures slices of time, not frames: --slice=S"},
      {{"--ab", "--a", "", "--b", "", "--trials=0"}, "unknown or invalid option '--trials=0'"},
      {{"--ab", "--a", "", "--b", "", "--slice=0"}, "unknown or invalid option '--slice=0'"},
      {{"--ab", "--a", "", "--b", "", "--slice=0.01"}, "--slice: a slice of less than 0.05 s"},
      {{"--benchmark", "--trials=3"}, "--trials, --slice and --seed belong to --ab"},
      {{"--ab-side"}, "--ab-side is the mode gridmark --ab starts its sides in; it is not run by hand"},
      {{"--ab-side", "--benchmark"}, "--ab-side is the mode gridmark --ab starts its sides in"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = RunWithKeys(folder, c.arguments, "", GENEROUS_TIMEOUT_SECONDS);
    ASSERT_TRUE(result.exited) << c.pSaid;
    EXPECT_EQ(result.exitStatus, 2) << c.pSaid;
    EXPECT_TRUE(Contains(result.err, c.pSaid)) << result.err;
  }
  ExpectNothingLeftInTemporary();
}

}  // namespace
