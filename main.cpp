// gridmark: draws a grid of spinning, lit, textured copies of one model, one
// draw call per copy, and shows what the GPU managed per second.

#include "app/benchmarkRun.h"
#include "app/commandLine.h"
#include "app/compare.h"
#include "app/dataFolder.h"
#include "app/frameLoop.h"
#include "app/renderState.h"
#include "display/host.h"
#include "display/surface.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "scene/font.h"
#include "scene/modelSet.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  CatchStopSignals();
  RunSummary summary = {MonotonicNow(), {0, 0}, {0, 0}, 0, 0, 0.0, {}, {}};
  Options options;
  const int optionsStatus = ParseCommandLine(argc, argv, &options);
  if (optionsStatus >= 0) {
    return optionsStatus;
  }
  const BenchmarkOptions& benchmark = options.benchmark;
  if (benchmark.ppCompareFiles != nullptr) {
    return CompareResultFiles(
        std::vector<std::string>(benchmark.ppCompareFiles, benchmark.ppCompareFiles + benchmark.compareFileCount));
  }
  if (!ChooseDataFolder(options.pDataFolder)) {
    return 1;
  }
  if (benchmark.run) {
    const int benchmarkStatus = PrepareBenchmark(benchmark, options.benchmarkFrames);
    if (benchmarkStatus >= 0) {
      return benchmarkStatus;
    }
  }
  if (options.displayWidth != 0) {
    HostSetDisplaySize(options.displayWidth, options.displayHeight);
  }
  if (!HostChooseBackend(options.host)) {
    return 1;
  }

  rs.fbWidth = 0;
  rs.fbHeight = 0;
  InitPlatform(&rs.fbWidth, &rs.fbHeight, false);
  SetStartValues();
  if (options.objectCountGiven) {
    rs.numObjects = options.objectCount;
  }
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);

  int status = 0;
  if (benchmark.run) {
    status = RunBenchmark();
  } else {
    RunFrameLoop(options, &summary);
  }

  EndStatusLine();
  if (!benchmark.run && options.benchmarkFrames != 0) {
    PrintRunSummary(summary);
  }
  puts("Cleaning up");
  FreeModel();
  DeInitFont();
  DeinitPlatform();
  return status;
}
