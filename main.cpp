// gridmark: draws a grid of spinning, lit, textured copies of one model, one
// draw call per copy, and shows what the GPU managed per second.

#include "app/loop/conditions.h"
#include "app/loop/frameLoop.h"
#include "app/loop/renderState.h"
#include "app/run/abRun.h"
#include "app/run/benchmarkRun.h"
#include "app/run/commandLine.h"
#include "app/run/compareCommand.h"
#include "app/run/dataFolder.h"
#include "app/run/validationRun.h"
#include "display/eglDevices.h"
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
  // A log or a pipe follows the run line by line, as a terminal does.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  RunSummary summary = {.processStart = MonotonicNow()};
  Options options;
  const int optionsStatus = ParseCommandLine(argc, argv, &options);
  if (optionsStatus >= 0) {
    return optionsStatus;
  }
  ChooseConditionsSampling(!options.noConditions);
  if (options.listDevices) {
    return PrintEglDevices(stdout) ? 0 : 1;
  }
  const BenchmarkOptions& benchmark = options.benchmark;
  if (benchmark.ppCompareFiles != nullptr) {
    return CompareResultFiles(
        std::vector<std::string>(benchmark.ppCompareFiles, benchmark.ppCompareFiles + benchmark.compareFileCount),
        benchmark);
  }
  if (!ChooseDataFolder(options.pDataFolder)) {
    return 1;
  }
  if (benchmark.ab) {
    return RunAbComparison(options);
  }
  const bool scripted = benchmark.run || benchmark.analyse;
  if (scripted || benchmark.validate) {
    const int prepareStatus = scripted ? PrepareBenchmark(options) : PrepareValidationRun(benchmark);
    if (prepareStatus >= 0) {
      return prepareStatus;
    }
  }
  if (options.displayWidth != 0) {
    HostSetDisplaySize(options.displayWidth, options.displayHeight);
  }
  if (!HostChooseBackend(options.host)) {
    return 1;
  }

  HostTimeGpu();
  const FramebufferSize framebuffer = InitPlatform();
  rs.fbWidth = framebuffer.width;
  rs.fbHeight = framebuffer.height;
  SetStartValues();
  if (options.objectCountGiven) {
    rs.numObjects = options.objectCount;
  }
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);

  int status = 0;
  if (scripted) {
    status = RunBenchmark();
  } else if (benchmark.validate) {
    status = RunValidation();
  } else {
    RunFrameLoop({.frames = options.benchmarkFrames, .printOverlay = options.printOverlay}, &summary);
  }

  StopUnderWay();
  EndStatusLine();
  if (!scripted && options.benchmarkFrames != 0) {
    PrintRunSummary(summary);
  }
  SayCleaningUp();
  FreeModel();
  DeInitFont();
  DeinitPlatform();
  return status;
}
