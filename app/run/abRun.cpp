#include "app/run/abRun.h"

#include "app/figures/comparison.h"
#include "app/figures/comparisonTable.h"
#include "app/figures/numberText.h"
#include "app/figures/runFigures.h"
#include "app/files/resultsJsonRead.h"
#include "app/files/resultsJsonWrite.h"
#include "app/loop/loadList.h"
#include "app/records/abResults.h"
#include "app/report/comparisonPage.h"
#include "app/run/benchmarkRun.h"
#include "app/run/dataFolder.h"
#include "app/run/resultsFiles.h"
#include "app/run/toolFiles.h"
#include "formats/file.h"
#include "platform/childProcess.h"
#include "platform/clock.h"
#include "platform/signals.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const sideNames[NUM_AB_SIDES] = {"A", "B"};
// Of a failed child's output, this much of the end is shown.
constexpr long MAX_OUTPUT_SHOWN_BYTES = 64 * 1024;

struct AbRunState {
  std::vector<std::string> childArguments;  // every child's, but for its results file
  std::vector<std::string> environments[NUM_AB_SIDES];
  std::string folder;  // private and temporary: the children work and write in it
  std::string stem;    // of the results files
  uint32_t roundsPerSide;
  size_t loadCount;
  timespec start;  // the clock the sides' rounds are put on
  AbRoundsResults results;
  uint32_t roundsDone[NUM_AB_SIDES];
  const char* pPrometheus;  // --prometheus; null: not asked
};

AbRunState ab;

// "GALLIUM_DRIVER=softpipe", or "no change".
std::string EnvironmentText(int side) {
  std::string assignments;
  for (const std::string& assignment : ab.environments[side]) {
    assignments += (assignments.empty() ? "" : " ") + assignment;
  }
  return assignments.empty() ? "no change" : assignments;
}

// "A (GALLIUM_DRIVER=softpipe)".
std::string SideLabel(int side) {
  return std::string(sideNames[side]) + " (" + EnvironmentText(side) + ")";
}

// The side of the nth round: pairs A B, then B A, and so on, so that a steady
// drift falls on both sides alike.
int SideOfRound(uint32_t round) {
  const uint32_t pair = round / 2;
  const uint32_t place = round % 2;
  return static_cast<int>(pair % 2 == 0 ? place : 1 - place);
}

std::string AbsolutePath(const char* pPath) {
  char resolved[PATH_MAX];
  return realpath(pPath, resolved) != nullptr ? resolved : pPath;
}

// What every child is run with: the parent's list, measuring and display
// options, the data folder the parent found, one round.
std::vector<std::string> ChildArguments(const Options& options) {
  const BenchmarkOptions& benchmark = options.benchmark;
  std::vector<std::string> arguments = {"gridmark"};
  arguments.push_back(benchmark.pLoadList == nullptr ? "--benchmark"
                                                     : "--benchmark=" + AbsolutePath(benchmark.pLoadList));
  arguments.push_back("--repeat=1");
  if (options.benchmarkFrames != 0) {
    arguments.push_back("--frames=" + std::to_string(options.benchmarkFrames));
  } else if (benchmark.durationSeconds != 0) {
    arguments.push_back("--duration=" + FormatNumber("%.17g", benchmark.durationSeconds));
  }
  arguments.push_back(std::string("--data-dir=") + ChosenDataFolder());
  if (options.displayWidth != 0) {
    arguments.push_back("--display=" + std::to_string(options.displayWidth) + "x" +
                        std::to_string(options.displayHeight));
  }
  const HostSettings& host = options.host;
  arguments.push_back(std::string("--backend=") + host.pBackend);
  if (host.pDevice != nullptr) {
    arguments.push_back(std::string("--device=") + host.pDevice);
  }
  if (host.pConnector != nullptr) {
    arguments.push_back(std::string("--connector=") + host.pConnector);
  }
  if (host.modeWidth != 0) {
    arguments.push_back("--mode=" + std::to_string(host.modeWidth) + "x" + std::to_string(host.modeHeight) +
                        (host.modeRefresh != 0 ? "@" + std::to_string(host.modeRefresh) : ""));
  }
  if (host.windowWidth != 0) {
    arguments.push_back("--windowed=" + std::to_string(host.windowWidth) + "x" + std::to_string(host.windowHeight));
  }
  return arguments;
}

// The end of a file, at most maxBytes of it.
std::string EndOfFile(const std::string& path, long maxBytes) {
  FILE* pFile = fopen(path.c_str(), "rb");
  if (pFile == nullptr) {
    return "";
  }
  std::string text;
  if (fseek(pFile, 0, SEEK_END) == 0) {
    const long size = ftell(pFile);
    fseek(pFile, size > maxBytes ? size - maxBytes : 0, SEEK_SET);
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof(buffer), pFile)) > 0;) {
      text.append(buffer, count);
    }
  }
  fclose(pFile);
  return text;
}

void ReportFailedChild(int side, uint32_t round, const std::string& failure, const std::string& outputPath) {
  std::string output = EndOfFile(outputPath, MAX_OUTPUT_SHOWN_BYTES);
  if (!output.empty() && output.back() != '\n') {
    output += '\n';
  }
  fprintf(stderr, "gridmark: %s, round %u of %u: the child gridmark %s; its output:\n%s(end of its output)\n",
          SideLabel(side).c_str(), round, ab.roundsPerSide, failure.c_str(), output.c_str());
}

bool SameSensors(const ConditionsSeries& a, const ConditionsSeries& b) {
  if (a.sensors.size() != b.sensors.size()) {
    return false;
  }
  for (size_t i = 0; i < a.sensors.size(); ++i) {
    if (a.sensors[i].name != b.sensors[i].name || a.sensors[i].kind != b.sensors[i].kind) {
      return false;
    }
  }
  return true;
}

// A later child's samples after the side's earlier ones. Children on one
// machine find the same sensors; where one did not, the side's conditions
// cannot be told as one series and are left unsampled.
void AddConditions(const ConditionsSeries& child, ConditionsSeries* pSide) {
  if (!pSide->sampled || !child.sampled || !SameSensors(*pSide, child)) {
    *pSide = {};
    return;
  }
  const auto append = [](const std::vector<double>& from, std::vector<double>* pTo) {
    pTo->insert(pTo->end(), from.begin(), from.end());
  };
  append(child.seconds, &pSide->seconds);
  append(child.framesPerSecond, &pSide->framesPerSecond);
  append(child.loadAverage, &pSide->loadAverage);
  for (size_t i = 0; i < child.sensors.size(); ++i) {
    append(child.sensors[i].values, &pSide->sensors[i].values);
    std::vector<SensorLossRecord>& losses = pSide->sensors[i].losses;
    losses.insert(losses.end(), child.sensors[i].losses.begin(), child.sensors[i].losses.end());
  }
}

// Moves a child's times onto the A/B run's clock by when the child was
// started: early by the child's start-up, a second or so in every round
// alike, which no trend sees.
void ShiftTimes(double childStartSeconds, RunResults* pChild) {
  for (LoadResult& load : pChild->loads) {
    for (RepeatResult& repeat : load.repeats) {
      repeat.startSeconds += childStartSeconds;
    }
    for (TimeSpan& span : load.conditions.repeatSpans) {
      span.startSeconds += childStartSeconds;
      span.endSeconds += childStartSeconds;
    }
    load.conditions.span.startSeconds += childStartSeconds;
    load.conditions.span.endSeconds += childStartSeconds;
  }
  for (double& seconds : pChild->conditions.seconds) {
    seconds += childStartSeconds;
  }
  for (SensorSeries& sensor : pChild->conditions.sensors) {
    for (SensorLossRecord& loss : sensor.losses) {
      loss.seconds += childStartSeconds;
    }
  }
}

// Adds a child's round to its side.
void AddRound(int side, RunResults child, double childStartSeconds) {
  ShiftTimes(childStartSeconds, &child);
  RunResults& run = ab.results.sides[side];
  if (ab.roundsDone[side] == 0) {
    run = std::move(child);
    run.repeats = ab.roundsPerSide;
  } else {
    for (LoadResult& load : child.loads) {
      LoadResult* pLoad = nullptr;
      for (LoadResult& known : run.loads) {
        pLoad = known.name == load.name ? &known : pLoad;
      }
      if (pLoad == nullptr) {
        run.loads.push_back(std::move(load));
      } else {
        pLoad->repeats.insert(pLoad->repeats.end(), load.repeats.begin(), load.repeats.end());
        std::vector<TimeSpan>& spans = pLoad->conditions.repeatSpans;
        spans.insert(spans.end(), load.conditions.repeatSpans.begin(), load.conditions.repeatSpans.end());
        pLoad->conditions.span.endSeconds = load.conditions.span.endSeconds;
      }
    }
    for (const UnavailableLoad& load : child.unavailableLoads) {
      bool known = false;
      for (const UnavailableLoad& listed : run.unavailableLoads) {
        known = known || listed.name == load.name;
      }
      if (!known) {
        run.unavailableLoads.push_back(load);
      }
    }
    AddConditions(child.conditions, &run.conditions);
    run.complete = run.complete && child.complete;
  }
  ab.roundsDone[side] += 1;
}

// Runs the side's next round in a child; false when the A/B run is to end:
// the child failed (said here) or a stop signal came.
bool RunRound(int side, uint32_t roundOfRun) {
  const uint32_t round = ab.roundsDone[side] + 1;
  const std::string base = ab.folder + "/" + static_cast<char>(tolower(sideNames[side][0])) + "-" +
                           std::to_string(round);
  std::vector<std::string> arguments = ab.childArguments;
  arguments.push_back("--results=" + base + ".json");
  const double childStartSeconds = SecondsSince(ab.start);
  std::string problem;
  const pid_t pid =
      StartOwnProgram(arguments, EnvironmentWith(ab.environments[side]), ab.folder, base + ".log", {}, &problem);
  if (pid < 0) {
    fprintf(stderr, "gridmark: %s, round %u: cannot start a child gridmark: %s\n", SideLabel(side).c_str(), round,
            problem.c_str());
    return false;
  }
  const ChildEnd end = WaitForChild(pid);
  const bool stopped = StopSignalCaught();
  RunResults child;
  const bool read = ReadResultsFile(base + ".json", &child, &problem);
  if (!end.exited || end.exitStatus != 0) {
    ReportFailedChild(side, round, DescribeChildEnd(end), base + ".log");
    return false;
  }
  if (!read) {
    if (!stopped) {
      ReportFailedChild(side, round, "wrote no results we could read (" + problem + ")", base + ".log");
    }
    return false;
  }
  fprintf(stderr, "gridmark: round %u of %u: %s, score %s FPS\n", roundOfRun + 1, 2 * ab.roundsPerSide,
          SideLabel(side).c_str(), FormatFps(child.score.value).c_str());
  ab.results.order += sideNames[side];
  AddRound(side, std::move(child), childStartSeconds);
  return !stopped;
}

// Reads the list as a child will, so that a mistake in it costs no child.
bool CheckLoadList(const BenchmarkOptions& benchmark) {
  std::vector<Load> loads;
  const bool standard = benchmark.pLoadList == nullptr;
  if (!ReadLoadList(standard ? DATA_FOLDER : WORKING_FOLDER, standard ? STANDARD_LOAD_LIST : benchmark.pLoadList,
                    &loads)) {
    fprintf(stderr, "gridmark: nothing was run\n");
    return false;
  }
  ab.loadCount = loads.size();
  return true;
}

bool Prepare(const Options& options) {
  const BenchmarkOptions& benchmark = options.benchmark;
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    std::string problem;
    ParseAssignments(benchmark.pAbEnvironments[side], &ab.environments[side], &problem);
    ab.results.names.push_back(sideNames[side]);
    ab.results.environments.push_back(ab.environments[side]);
    ab.results.sides.push_back(RunResults{});
    ab.roundsDone[side] = 0;
  }
  ab.roundsPerSide = benchmark.repeats != 0 ? benchmark.repeats : DEFAULT_REPEATS;
  if (!CheckLoadList(benchmark) || !ChooseResultsStem(benchmark.pResults, "ab", &ab.stem)) {
    return false;
  }
  ab.pPrometheus = benchmark.pPrometheus;
  ab.childArguments = ChildArguments(options);
  std::string problem;
  ab.folder = MakePrivateFolder("gridmark-ab", &problem);
  if (ab.folder.empty()) {
    fprintf(stderr, "gridmark: cannot make a temporary folder for the A/B run's children: %s\n", problem.c_str());
    return false;
  }
  return true;
}

// The table, the files; the exit status.
int Finish(bool failed) {
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    if (ab.roundsDone[side] == 0) {
      printf("No round of %s was measured: no results written.\n", SideLabel(side).c_str());
      return failed ? 1 : 0;
    }
  }
  // A's first round began the run.
  ab.results.startedAt = ab.results.sides[SIDE_A].startedAt;
  std::vector<std::string> labels;
  std::vector<std::string> environments;
  bool sidesComplete = true;
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    RunResults& run = ab.results.sides[side];
    ComputeResultStatistics(&run);
    sidesComplete = sidesComplete && run.complete && ab.roundsDone[side] == ab.roundsPerSide;
    labels.push_back(SideLabel(side));
    environments.push_back(EnvironmentText(side));
    printf("%s: %u rounds, %s\n", labels.back().c_str(), ab.roundsDone[side], run.system.glRenderer.c_str());
  }
  ab.results.complete = !failed && sidesComplete;
  printf("Order: %s\n\n", ab.results.order.c_str());
  Comparison comparison = CompareRuns(ab.results.sides);
  comparison.interleaved = true;
  PrintComparisonTable(stdout, ab.results.sides, {sideNames[SIDE_A], sideNames[SIDE_B]}, environments, comparison);
  if (!ab.results.complete) {
    printf("Incomplete: the A/B run ended before its last round; the figures are those of the rounds that ran.\n");
  }
  const StemWrite written = WriteStemFiles(
      {{".json", AbResultsJson(ab.results)}, {".html", AbReportHtml(ab.results, labels, comparison)}}, ab.stem, false);
  if (!written.complete) {
    return 1;
  }
  printf("Results: %s.json; comparison page: %s.html\n", written.stem.c_str(), written.stem.c_str());
  const bool toolFileWritten = ab.pPrometheus == nullptr || WriteAbPrometheus(ab.pPrometheus, ab.results);
  return failed || !toolFileWritten ? 1 : 0;
}

}  // namespace

int RunAbComparison(const Options& options) {
  if (!Prepare(options)) {
    return 1;
  }
  fprintf(stderr, "gridmark: A/B run of %zu loads, %u rounds a side, alternating A B B A: %s, %s\n", ab.loadCount,
          ab.roundsPerSide, SideLabel(SIDE_A).c_str(), SideLabel(SIDE_B).c_str());
  ab.start = MonotonicNow();
  bool failed = false;
  for (uint32_t round = 0; round < 2 * ab.roundsPerSide && !StopSignalCaught(); ++round) {
    const int side = SideOfRound(round);
    if (!RunRound(side, round)) {
      failed = !StopSignalCaught();
      break;
    }
  }
  RemoveFolderWithFiles(ab.folder);
  return Finish(failed);
}
