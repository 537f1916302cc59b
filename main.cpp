// gridmark: draws a grid of spinning, lit, textured copies of one model, one
// draw call per copy, and shows what the GPU managed per second.

#include "app/loop/conditions.h"
#include "app/loop/frameLoop.h"
#include "app/loop/renderState.h"
#include "app/run/abRun.h"
#include "app/run/abSide.h"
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
#include "platform/standardOutput.h"
#include "scene/font.h"
#include "scene/modelSet.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The command the arguments ask for, from start to stop; its exit status.
int RunCommand(int argc, char** argv) {
  RunSummary summary = {.processStart = MonotonicNow()};
  Options options;
  const int optionsStatus = ParseCommandLine(argc, argv, &options);
  if (optionsStatus >= 0) {
    return optionsStatus;
  }
  if (options.abSide) {
    StopsNeverHurry();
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
  if (options.abSide) {
    status = RunAbSide();
  } else if (scripted) {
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

// What a run prints is its figures: output that could not take them is a
// failure, said as coreutils' programs say it. A reader that went away
// (| head) and a terminal that hung up stopped the run instead, and the
// results files hold what it measured.
int FinishStandardOutput(int status) {
  const int error = StandardOutputError();
  if (error == 0 || error == EPIPE || (error == EIO && StopSignalNumber() == SIGHUP)) {
    return status;
  }
  fprintf(stderr, "gridmark: cannot write standard output: %s\n", strerror(error));
  return status != 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CatchStopSignals();
  TakeOverStandardOutput();
  return FinishStandardOutput(RunCommand(argc, argv));
}
