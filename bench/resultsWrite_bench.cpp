// What keeping a scripted run's results file current costs: one write of its
// JSON as a run makes it between two loads (the loads measured so far copied,
// their figures computed, the text made, written to a temporary file, synced
// and renamed over the last one), for a run of the standard list's size at
// its end (14 loads, 3 rounds of 5 s, each frame with its split times), at
// 60 and at 1000 frames a second. The next load's set-up and warm-up (2 s)
// follow each write: no measured frame waits for it. The writes grow with the
// run, so a run's writes add up to about half their number times the last.
// The folder written to is $TMPDIR's (else /tmp): put it on the disk that
// results go to, as a board's SD card, to measure that disk.

#include "app/run/resultsFiles.h"
#include "tests/roundsFixture.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int LOADS = 14;
constexpr double ROUND_SECONDS = 5;

// Frame times as the clock gives them, to the nanosecond, scattered a little
// as measured ones are.
std::vector<double> FrameTimes(double fps, size_t frames, double share) {
  std::vector<double> times(frames);
  for (size_t i = 0; i < frames; ++i) {
    times[i] = std::round(share * 1e9 / fps * (1 + 0.01 * static_cast<double>(i % 7))) / 1000;
  }
  return times;
}

RunResults StandardSizedRun(double fps) {
  const size_t frames = static_cast<size_t>(ROUND_SECONDS * fps);
  std::vector<LoadResult> loads;
  for (int i = 0; i < LOADS; ++i) {
    LoadResult load = LoadInRounds("load-" + std::to_string(i), {fps, fps, fps});
    for (RepeatResult& repeat : load.repeats) {
      repeat.frameMicrosecs = FrameTimes(fps, frames, 1.0);
      repeat.split.threadCpuMicrosecs = FrameTimes(fps, frames, 0.2);
      repeat.split.processCpuMicrosecs = FrameTimes(fps, frames, 0.3);
      repeat.split.gpuMicrosecs = FrameTimes(fps, frames, 0.9);
    }
    loads.push_back(load);
  }
  RunResults run = RunOf(loads);
  run.complete = false;
  run.inProgress = true;
  return run;
}

void BM_KeepResultsCurrent(benchmark::State& state) {
  const RunResults run = StandardSizedRun(static_cast<double>(state.range(0)));
  const char* pTemporary = getenv("TMPDIR");
  std::string folder = std::string(pTemporary != nullptr ? pTemporary : "/tmp") + "/gridmark-benchXXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("cannot make a folder to write into");
    return;
  }
  const std::string stem = folder + "/run";
  std::string problem;
  for (auto _ : state) {
    RunResults soFar = run;
    if (!ReplaceResultsJson(&soFar, stem, &problem)) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  struct stat status = {};
  stat((stem + ".json").c_str(), &status);
  state.counters["MB"] = static_cast<double>(status.st_size) / 1e6;
  unlink((stem + ".json").c_str());
  rmdir(folder.c_str());
}

BENCHMARK(BM_KeepResultsCurrent)->Arg(60)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
