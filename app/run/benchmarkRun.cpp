#include "app/run/benchmarkRun.h"

#include "app/figures/loadAnalysis.h"
#include "app/figures/resultsTable.h"
#include "app/figures/runFigures.h"
#include "app/figures/stressFigures.h"
#include "app/loop/analysisVariations.h"
#include "app/loop/conditions.h"
#include "app/loop/drawnPixels.h"
#include "app/loop/loadList.h"
#include "app/loop/measuredPasses.h"
#include "app/loop/presentSpans.h"
#include "app/loop/renderState.h"
#include "app/records/run.h"
#include "app/run/resultsFiles.h"
#include "app/run/stressRun.h"
#include "app/run/systemDescription.h"
#include "app/run/toolFiles.h"
#include "app/run/validation.h"
#include "display/statusLine.h"
#include "formats/file.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/signals.h"
#include "sourceRevision.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct BenchmarkState {
  std::vector<Load> loads;
  std::string loadList;
  bool standardList;
  std::string resultsStem;
  double durationSeconds;    // 0 when framesPerRepeat counts instead
  uint32_t framesPerRepeat;  // 0 when durationSeconds counts instead
  uint32_t repeats;
  double warmUpSeconds;
  uint32_t warmUpFrames;
  bool analyse;  // each load's variations too, and what bounds it
  bool commandLineLoad;  // --analyse alone: the one load named from its settings
  bool progressOnTerminal;


  timespec runStart;  // repeats say when they started from here
  double checkSeconds;  // spent checking the loads' pictures
  // The load that ran when the timer query gave way; empty while it has not.
  std::string gaveWayDuring;

  // The results file kept current as the run goes (KeepResultsCurrent).
  bool resultsClaimed;   // its JSON is on disk, at resultsStem
  bool writeFailureSaid;
  uint32_t writes;
  double writeSeconds;      // all of them together
  double lastWriteSeconds;  // the last one's
  timespec lastWriteEnd;

  // Where the run is, for the progress line. In rounds, the round is also the
  // repeat of each load measured in it.
  const Load* pMeasured;  // the load, or one of its variations
  size_t loadIndex;
  uint32_t repeatIndex;
};

BenchmarkState bench;

// ---------------------------------------------------------------------------
// Progress: a line rewritten in place on a terminal, else a line per repeat.

// An analysed load is measured some ten times, back to back: itself and its
// variations.
constexpr double ANALYSED_MEASUREMENTS = 10.0;

// In rounds, counts a warm-up for each load's first round, where all of them
// warm up.
double SecondsLeft(double elapsedInRepeat) {
  const double loadsAfter = static_cast<double>(bench.loads.size() - bench.loadIndex - 1);
  const double roundsAfter = static_cast<double>(bench.repeats - bench.repeatIndex - 1);
  const double current = CurrentPassPhase() == MEASURING ? std::max(0.0, bench.durationSeconds - elapsedInRepeat)
                                                  : bench.durationSeconds;
  if (bench.analyse) {
    return current + roundsAfter * bench.durationSeconds +
           loadsAfter * ANALYSED_MEASUREMENTS * (bench.repeats * bench.durationSeconds + bench.warmUpSeconds);
  }
  const double warmUpsAfter = bench.repeatIndex == 0 ? loadsAfter : 0;
  return current + (loadsAfter + roundsAfter * static_cast<double>(bench.loads.size())) * bench.durationSeconds +
         warmUpsAfter * bench.warmUpSeconds;
}

void ShowProgress(float fps, size_t framesMeasured) {
  if (!bench.progressOnTerminal) {
    return;
  }
  char remaining[48];
  if (bench.framesPerRepeat != 0) {
    snprintf(remaining, sizeof(remaining), "frame %zu of %u", framesMeasured, bench.framesPerRepeat);
  } else {
    const int seconds = static_cast<int>(std::ceil(SecondsLeft(SecondsSince(PhaseStart()))));
    snprintf(remaining, sizeof(remaining), "about %d:%02d left", seconds / 60, seconds % 60);
  }
  char line[200];
  snprintf(line, sizeof(line), "load %zu of %zu: %s, repeat %u of %u, %s, %.1f FPS, %s", bench.loadIndex + 1,
           bench.loads.size(), bench.pMeasured->name.c_str(), bench.repeatIndex + 1, bench.repeats,
           CurrentPassPhase() == WARMING_UP ? "warming up" : "measuring", static_cast<double>(fps), remaining);
  StatusLineShow(line);
}

// Where standard error is no terminal (a log), one line per repeat.
void ReportRepeat(const RepeatResult& repeat) {
  if (bench.progressOnTerminal || repeat.frameMicrosecs.empty()) {
    return;
  }
  fprintf(stderr, "gridmark: load %zu of %zu: %s, repeat %u of %u: %zu frames, %.2f FPS%s\n", bench.loadIndex + 1,
          bench.loads.size(), bench.pMeasured->name.c_str(), bench.repeatIndex + 1, bench.repeats,
          repeat.frameMicrosecs.size(), RepeatFps(repeat),
          repeat.pauses > 0 ? ("; " + PausedText(repeat)).c_str() : "");
}

// ---------------------------------------------------------------------------
// The results file, kept current as the run goes

// Where the GPU times came from, and how far the timer query's held. After
// it gave way, a load's GPU column holds the next source's figures alone:
// the timer's times of the frames before are dropped.
void KeepGpuJudgement(RunResults* pResults) {
  pResults->gpuTimeSource = GpuTimeSourceName(GpuTimeSourceInUse());
  pResults->gpuJudgement = {.known = true, .judged = GpuTimeJudgedSoFar(), .gaveWayDuring = bench.gaveWayDuring};
  if (!pResults->gpuJudgement.judged.gaveWay) {
    return;
  }
  for (LoadResult& load : pResults->loads) {
    for (RepeatResult& repeat : load.repeats) {
      std::fill(repeat.split.gpuMicrosecs.begin(), repeat.split.gpuMicrosecs.end(), NAN);
    }
  }
}

// Writing the file takes at most this share of the run: a run of very fast
// loads has long frame-time lists, and where writing them would take longer,
// the write waits for a later load.
constexpr double MAX_WRITE_SHARE = 0.02;

void SayWriteFailure(const std::string& problem) {
  if (!bench.writeFailureSaid) {
    StatusLineEnd();
    fprintf(stderr, "gridmark: cannot write %s as the run goes: %s; the run goes on, and writes its results at "
                    "its end\n",
            ResultsFilePaths(bench.resultsStem).front().c_str(), problem.c_str());
    bench.writeFailureSaid = true;
  }
}

// Replaces the results file with what was measured so far, marked as written
// while the run goes; between two loads only, never while frames are
// measured. The first write claims the results' name.
void KeepResultsCurrent(RunResults soFar) {
  if (bench.writes > 0 && bench.lastWriteSeconds > MAX_WRITE_SHARE * SecondsSince(bench.lastWriteEnd)) {
    return;
  }
  const timespec start = MonotonicNow();
  soFar.conditions = ConditionsSoFar();
  soFar.present = TakeRunPresent();
  soFar.complete = false;
  soFar.inProgress = true;
  KeepGpuJudgement(&soFar);
  std::string problem;
  const std::string chosen = bench.resultsStem;
  const bool written = bench.resultsClaimed ? ReplaceResultsJson(&soFar, bench.resultsStem, &problem)
                                            : ClaimResultsStem(&soFar, &bench.resultsStem, &problem);
  if (!written) {
    SayWriteFailure(problem);
  } else if (bench.resultsStem != chosen) {
    StatusLineEnd();
    fprintf(stderr, "gridmark: %s.* appeared before the run; its results go to %s.* instead\n", chosen.c_str(),
            bench.resultsStem.c_str());
  }
  bench.resultsClaimed = bench.resultsClaimed || written;
  bench.lastWriteEnd = MonotonicNow();
  bench.lastWriteSeconds = SecondsBetween(start, bench.lastWriteEnd);
  bench.writeSeconds += bench.lastWriteSeconds;
  bench.writes += 1;
  NoteWorkBetweenPasses();
}

// What writing the file as the run went took of it: a user can see that it
// is negligible rather than take it on trust.
void PrintWriteCost() {
  const double runSeconds = SecondsBetween(bench.runStart, MonotonicNow());
  if (bench.resultsClaimed && runSeconds > 0) {
    printf("Results kept on disk as the run went: %u writes, %.2f s in all (%.2f %% of the run), none while "
           "frames were measured\n",
           bench.writes, bench.writeSeconds, 100.0 * bench.writeSeconds / runSeconds);
  }
}

// ---------------------------------------------------------------------------
// Loads

// Why a load is not measured here, said where the run's log shows it.
void ReportNotAvailable(const Load& load, const std::string& why) {
  StatusLineEnd();
  fprintf(stderr, "gridmark: load %zu of %zu: %s: not available (%s)\n", bench.loadIndex + 1, bench.loads.size(),
          load.name.c_str(), why.c_str());
}

// The load's repeat: set up, warmed up where needed, measured. Its first
// repeat warms it up in any case; later ones where its set-up asks for it,
// else its frame-time buffer is sized by its own last repeat, not by the load
// before it. A stress run's loops follow one another as they are, but for a
// pass after a write of the results file, so that no measured frame holds
// it. False, with nothing measured, when its first set-up found the load not
// available here (*pWhyNot says why).
bool MeasureRepeat(const Load& load, LoadResult* pResult, FrameTotals* pTotals, std::string* pWhyNot) {
  bench.pMeasured = &load;
  const bool firstRepeat = bench.repeatIndex == 0;
  const bool setUp = firstRepeat || StressLoops() == 0;
  const bool warmUpNeeded = setUp && SetUpLoad(load);
  if (firstRepeat) {
    *pWhyNot = WhyLoadNotAvailable(load);
    if (!pWhyNot->empty()) {
      ReportNotAvailable(load, *pWhyNot);
      return false;
    }
  }
  const timespec warmUpStart = MonotonicNow();
  uint32_t framesBeforeWarmUp = 0;
  if (firstRepeat) {
    pResult->settings = TakeLoadSettings(rs);
    // --analyse measures variations that no reference has: it leaves them
    // unchecked. The check draws the load with its shader, model and
    // objects, so its frame is the warm-up's first: the check costs the run
    // next to nothing.
    if (!bench.analyse) {
      pResult->validation = ValidateLoad(load, 1);
      bench.checkSeconds += SecondsSince(warmUpStart);
      framesBeforeWarmUp = 1;
    }
  }
  RepeatResult repeat = {};
  if (setUp || WorkSinceLastPresent()) {
    WarmUp(firstRepeat || warmUpNeeded, warmUpStart, framesBeforeWarmUp, &repeat);
  }
  if (!firstRepeat && !warmUpNeeded && !pResult->repeats.empty()) {
    SetRecentFps(RepeatFps(pResult->repeats.back()));
  }
  if (!PassesStopped()) {
    Measure(load.name, &repeat, pTotals);
    repeat.startSeconds = SecondsBetween(bench.runStart, PhaseStart());
  }
  ReportRepeat(repeat);
  if (bench.gaveWayDuring.empty() && GpuTimeJudgedSoFar().gaveWay) {
    bench.gaveWayDuring = load.name;
  }
  if (!repeat.frameMicrosecs.empty()) {
    AddRepeatSpan(&pResult->conditions, PhaseStart(), LastPresent());
    pResult->repeats.push_back(std::move(repeat));
  }
  return true;
}

void AverageFrameFigures(const FrameTotals& totals, LoadResult* pResult) {
  if (totals.frames > 0) {
    pResult->trianglesPerFrame = totals.triangles / static_cast<double>(totals.frames);
    pResult->verticesPerFrame = totals.vertices / static_cast<double>(totals.frames);
  }
}

// A load's repeats back to back, as --analyse measures a load and its
// variations; none when it is not available here (*pWhyNot says why).
LoadResult MeasureLoad(const Load& load, std::string* pWhyNot) {
  LoadResult result = {};
  result.name = load.name;
  result.keys = load.keys;
  FrameTotals totals;
  BeginLoadConditions(&result.conditions);
  for (bench.repeatIndex = 0; bench.repeatIndex < bench.repeats && !PassesStopped(); ++bench.repeatIndex) {
    if (!MeasureRepeat(load, &result, &totals, pWhyNot)) {
      break;
    }
  }
  EndLoadConditions(&result.conditions);
  AverageFrameFigures(totals, &result);
  return result;
}

// Of the rounds' loads, those with a repeat measured, with their figures per
// frame and their conditions' span.
std::vector<LoadResult> MeasuredLoads(std::vector<LoadResult> loads, const std::vector<FrameTotals>& totals) {
  std::vector<LoadResult> measured;
  for (size_t i = 0; i < loads.size(); ++i) {
    AverageFrameFigures(totals[i], &loads[i]);
    if (!loads[i].repeats.empty()) {
      const std::vector<TimeSpan>& spans = loads[i].conditions.repeatSpans;
      loads[i].conditions.span = {.startSeconds = spans.front().startSeconds, .endSeconds = spans.back().endSeconds};
      measured.push_back(std::move(loads[i]));
    }
  }
  return measured;
}

// Each round measures every load once, in the list's order, so that a
// load's repeats spread over the whole run and their spread holds whatever
// the machine did meanwhile. A load's conditions are those of its repeats. A
// load not available here is found so in the first round, and left out of
// the others. After each load the results file is brought up to date.
void MeasureRounds(RunResults* pResults) {
  std::vector<LoadResult> loads(bench.loads.size());
  std::vector<FrameTotals> totals(bench.loads.size());
  std::vector<std::string> whyNot(bench.loads.size());
  for (size_t i = 0; i < loads.size(); ++i) {
    loads[i].name = bench.loads[i].name;
    loads[i].keys = bench.loads[i].keys;
  }
  for (bench.repeatIndex = 0; bench.repeatIndex < bench.repeats && !PassesStopped(); ++bench.repeatIndex) {
    for (bench.loadIndex = 0; bench.loadIndex < bench.loads.size() && !PassesStopped(); ++bench.loadIndex) {
      const Load& load = bench.loads[bench.loadIndex];
      if (!whyNot[bench.loadIndex].empty()) {
        continue;
      }
      if (!MeasureRepeat(load, &loads[bench.loadIndex], &totals[bench.loadIndex], &whyNot[bench.loadIndex])) {
        pResults->unavailableLoads.push_back({.name = load.name, .keys = load.keys, .reason = whyNot[bench.loadIndex]});
      }
      RunResults soFar = *pResults;
      soFar.loads = MeasuredLoads(loads, totals);
      KeepResultsCurrent(std::move(soFar));
    }
  }
  pResults->loads = MeasuredLoads(std::move(loads), totals);
}

// The point of a measured load, with what its settings shade and cover,
// counted while the render state is still its own; a stop that cuts a
// counted frame short stops the run.
AnalysisPoint CountedPointOf(const LoadResult& result, AnalysisAxis axis) {
  const ScenePixels pixels = CountScenePixels(rs);
  if (std::isnan(pixels.fragmentsShaded)) {
    StopPasses();
  }
  return PointOf(result, axis, pixels.fragmentsShaded, pixels.saturatedPixels, pixels.pixelsCovered);
}

// --analyse: the load's variations, measured after it as loads of their own,
// and what bounds it. A load whose frames the display paced at its refresh
// is display-bound.
void AnalyseMeasuredLoad(const Load& load, LoadResult measured, RunResults* pResults) {
  std::vector<std::string> leftOut;
  std::vector<AnalysisPoint> points = {CountedPointOf(measured, THE_LOAD)};
  std::vector<double> frameMicrosecs;
  for (const RepeatResult& repeat : measured.repeats) {
    frameMicrosecs.insert(frameMicrosecs.end(), repeat.frameMicrosecs.begin(), repeat.frameMicrosecs.end());
  }
  const double refreshMicrosecs = CappedRefreshMicrosecs(frameMicrosecs);
  const std::vector<AnalysisVariation> variations =
      AnalysisVariations(load, measured.settings, points.front().measuredMicrosecs, &leftOut);
  pResults->loads.push_back(std::move(measured));
  for (const AnalysisVariation& variation : variations) {
    std::string whyNot;
    LoadResult result = MeasureLoad(variation.load, &whyNot);
    if (!whyNot.empty()) {
      leftOut.push_back(whyNot);
      continue;
    }
    if (PassesStopped() || result.repeats.empty()) {
      return;
    }
    points.push_back(CountedPointOf(result, variation.axis));
    pResults->loads.push_back(std::move(result));
  }
  if (!PassesStopped()) {
    pResults->analyses.push_back(AnalyseLoad(load.name, points, leftOut, refreshMicrosecs));
  }
}

RunResults RunHeader() {
  RunResults results = {};
  results.gridmarkVersion = GRIDMARK_VERSION;
  results.sourceRevision = GRIDMARK_SOURCE_REVISION;
  results.startedAt = IsoTimeUtc(time(nullptr));
  // An analysed list is measured with its variations: no list to score
  // against the standard one.
  results.loadList = bench.loadList + (bench.analyse ? " (analysed)" : "");
  results.standardList = bench.standardList && !bench.analyse;
  results.loadsInList = static_cast<uint32_t>(bench.loads.size());
  results.durationSeconds = bench.durationSeconds;
  results.framesPerRepeat = bench.framesPerRepeat;
  results.repeats = bench.repeats;
  results.warmUpSeconds = bench.warmUpSeconds;
  results.warmUpFrames = bench.warmUpFrames;
  results.repeatsInRounds = !bench.analyse;
  results.system = DescribeSystem();
  results.stress.loops = StressLoops();
  return results;
}

// The load of --analyse alone: the start settings, --objects=N, then
// --keys=K, checked as a load list's line would be. Its settings name it
// once the display is up (NameCommandLineLoad); until then it goes by this.
constexpr const char* UNNAMED_LOAD = "command-line";

bool CommandLineLoad(const Options& options, std::vector<Load>* pLoads) {
  std::string line = UNNAMED_LOAD;
  if (options.objectCountGiven) {
    line += " objects=" + std::to_string(options.objectCount);
  }
  if (options.pKeys != nullptr) {
    line += std::string(" keys=") + options.pKeys;
  }
  std::vector<LoadListProblem> problems;
  if (!ParseLoadList(line, pLoads, &problems)) {
    for (const LoadListProblem& problem : problems) {
      fprintf(stderr, "gridmark: --objects or --keys: %s\n", problem.message.c_str());
    }
    return false;
  }
  return true;
}

// "81 cubes 1920x1080": what its keys made of the start settings on this
// display. A user's list names its loads itself.
void NameCommandLineLoad() {
  Load& load = bench.loads.front();
  SetUpLoadSettings(load);
  load.name = LoadNameOf(TakeLoadSettings(rs));
}

// The frames drawn wrong go beside the results, with their own page.
void WriteFailedFramesBeside(const std::string& stem) {
  const std::string page = stem + "-validation.html";
  if (AnyFrameFailed() && WriteFailedFrames(stem, page)) {
    printf("Frames drawn wrong, their references and where they differ: %s\n", page.c_str());
  }
}

// What checking the pictures took of the run: a user can see that it is
// negligible rather than take it on trust.
void PrintCheckCost() {
  const double runSeconds = SecondsBetween(bench.runStart, MonotonicNow());
  if (!bench.analyse && runSeconds > 0) {
    printf("Pictures checked in %.2f s (%.2f %% of the run's %.0f s), each the first frame of its load's "
           "warm-up\n",
           bench.checkSeconds, 100.0 * bench.checkSeconds / runSeconds, runSeconds);
  }
}

// The table and the files; the exit status.
int ReportResults(RunResults* pResults) {
  if (pResults->loads.empty()) {
    // The file claimed at the start holds nothing measured.
    if (bench.resultsClaimed) {
      unlink(ResultsFilePaths(bench.resultsStem).front().c_str());
    }
    PrintUnavailableLoads(stdout, *pResults);
    printf(pResults->unavailableLoads.empty() || PassesStopped()
               ? "Stopped before a frame was measured: no results written.\n"
               : "No load of the list could be measured here: no results written.\n");
    return 0;
  }
  ComputeResultStatistics(pResults);
  PrintResultsTable(stdout, *pResults);
  PrintStressSummary(stdout, *pResults);
  if (!pResults->analyses.empty()) {
    printf("\n");
    PrintAnalysisTable(stdout, *pResults);
  }
  const StemWrite written = WriteResultsFiles(*pResults, bench.resultsStem, bench.resultsClaimed);
  if (!written.complete) {
    return 1;
  }
  printf("Results: %s\n", ResultsFilesText(written.stem).c_str());
  PrintCheckCost();
  PrintWriteCost();
  WriteFailedFramesBeside(written.stem);
  return 0;
}

}  // namespace

int PrepareBenchmark(const Options& options) {
  const BenchmarkOptions& benchmark = options.benchmark;
  const uint32_t framesPerRepeat = options.benchmarkFrames;
  bench.analyse = benchmark.analyse;
  bench.commandLineLoad = false;
  bench.standardList = benchmark.pLoadList == nullptr;
  bench.loadList = bench.standardList ? STANDARD_LOAD_LIST : benchmark.pLoadList;
  bench.framesPerRepeat = framesPerRepeat;
  const double defaultSeconds = bench.analyse ? ANALYSIS_DURATION_SECONDS : DEFAULT_DURATION_SECONDS;
  bench.durationSeconds =
      framesPerRepeat != 0 ? 0 : benchmark.durationSeconds != 0 ? benchmark.durationSeconds : defaultSeconds;
  bench.repeats = benchmark.repeats != 0 ? benchmark.repeats : bench.analyse ? ANALYSIS_REPEATS : DEFAULT_REPEATS;
  bench.warmUpSeconds = bench.analyse ? ANALYSIS_WARM_UP_SECONDS : WARM_UP_SECONDS;
  bench.warmUpFrames = bench.analyse ? ANALYSIS_WARM_UP_FRAMES : WARM_UP_FRAMES;
  if (!benchmark.run) {
    // --analyse alone: the one load the command line sets up.
    if (!CommandLineLoad(options, &bench.loads)) {
      return 2;
    }
    bench.loadList = "";
    bench.standardList = false;
    bench.commandLineLoad = true;
  } else if (!ReadRunLoads(benchmark.pLoadList, &bench.loads) ||
             !PrepareStressRun(benchmark, bench.loadList, &bench.loads, &bench.repeats)) {
    fprintf(stderr, "gridmark: nothing was run\n");
    return 1;
  }
  if (!PrepareRunToolFiles(benchmark, bench.loads)) {
    return 1;
  }
  return ChooseResultsStem(benchmark.pResults, bench.analyse ? "analysis" : "results", &bench.resultsStem) ? -1 : 1;
}

// What the loads' set-ups rebuild is progress, not results: standard output
// keeps the start-up's lines and the table. What was measured is written,
// even when a second signal hurries the stop.
int RunBenchmark() {
  HoldHurriedStop();
  bench.progressOnTerminal = isatty(STDERR_FILENO) == 1;
  PrepareValidation();
  SendProgressTo(StatusLineShow);
  StartConditions(true);
  RunResults results = RunHeader();
  StartPasses({.durationSeconds = bench.durationSeconds,
               .framesPerRepeat = bench.framesPerRepeat,
               .analyse = bench.analyse,
               .warmUpSeconds = bench.warmUpSeconds,
               .warmUpFrames = bench.warmUpFrames},
              ShowProgress);
  bench.runStart = LastPresent();
  bench.checkSeconds = 0;
  bench.gaveWayDuring.clear();
  if (bench.commandLineLoad) {
    NameCommandLineLoad();
  }
  KeepResultsCurrent(results);
  if (bench.analyse) {
    for (bench.loadIndex = 0; bench.loadIndex < bench.loads.size() && !PassesStopped(); ++bench.loadIndex) {
      const Load& listLoad = bench.loads[bench.loadIndex];
      std::string whyNot;
      LoadResult load = MeasureLoad(listLoad, &whyNot);
      if (!whyNot.empty()) {
        results.unavailableLoads.push_back({.name = listLoad.name, .keys = listLoad.keys, .reason = whyNot});
      } else if (load.repeats.empty()) {
        continue;
      } else if (PassesStopped()) {
        results.loads.push_back(std::move(load));
      } else {
        AnalyseMeasuredLoad(listLoad, std::move(load), &results);
      }
      KeepResultsCurrent(results);
    }
  } else {
    MeasureRounds(&results);
  }
  StatusLineEnd();
  SendProgressTo(nullptr);
  results.conditions = EndConditions();
  results.complete = !PassesStopped();
  results.present = TakeRunPresent();
  KeepGpuJudgement(&results);
  // The files for other tools follow the results, which nothing may cost.
  const int resultsStatus = ReportResults(&results);
  const int status = resultsStatus != 0 ? resultsStatus : ReportRunToTools(results);
  ReleaseHurriedStop();
  return status;
}

bool ReadRunLoads(const char* pLoadList, std::vector<Load>* pLoads) {
  // The standard list is one of gridmark's data files; a user's list is
  // named from the working directory.
  return ReadLoadList(pLoadList == nullptr ? DATA_FOLDER : WORKING_FOLDER,
                      pLoadList == nullptr ? STANDARD_LOAD_LIST : pLoadList, pLoads);
}
