#include "app/frameLoop.h"

#include "app/conditions.h"
#include "app/displayActions.h"
#include "app/keys.h"
#include "app/overlayRows.h"
#include "app/renderState.h"
#include "display/host.h"
#include "display/input.h"
#include "display/surface.h"
#include "platform/clock.h"
#include "scene/font.h"
#include "scene/renderer.h"

#include <cmath>
#include <cstdio>

namespace {

struct FrameLoop {
  float yaw;  // the spin angle, degrees: 0.1 a millisecond, never wrapped
};

FrameLoop loop;

// F and P rebuild the display inside their pass, so a benchmark run reports
// the time keys took apart from the frames'.
bool ApplyTimedKey(int32_t key, RunSummary* pSummary) {
  const timespec before = MonotonicNow();
  const bool keepRunning = ApplyKey(key);
  pSummary->keysApplied += 1;
  pSummary->keySeconds += SecondsSince(before);
  return keepRunning;
}

// The CPU and GPU time per frame, over the frames drawn.
void PrintTimeSplit() {
  CollectGpuTimes();
  const TimeSplitTotals totals = TimeSplitTotalsSoFar();
  const double frames = static_cast<double>(totals.frames);
  printf("Per frame: CPU %.2f ms the rendering thread, %.2f ms the whole process; GPU ",
         totals.threadCpuSeconds * 1000.0 / frames, totals.processCpuSeconds * 1000.0 / frames);
  const GpuTimeSource source = GpuTimeSourceInUse();
  if (source == GPU_TIMER_QUERY && totals.gpuFrames > 0) {
    printf("%.2f ms per frame (timer query, %llu frames)\n", totals.gpuSeconds * 1000.0 / totals.gpuFrames,
           static_cast<unsigned long long>(totals.gpuFrames));
  } else if (source == GPU_DRM_BUSY && std::isfinite(totals.gpuBusyPercent)) {
    printf("%.0f %% busy (DRM busy time)\n", totals.gpuBusyPercent);
  } else {
    printf("unknown\n");
  }
}

// What a frame in progress stops for; keys other than ESC and Ctrl-D wait
// for the passes after it, one a pass.
bool FrameMustStop() {
  return StopRequested(EndsTheFrameLoop);
}

// Every few draws: a long frame is paced, and a stop cuts it short. A stop
// already asked for does not first wait for the pace, and one asked for
// during its wait is seen at once.
bool BetweenDraws() {
  if (FrameMustStop()) {
    return true;
  }
  PaceWithinFrame();
  return FrameMustStop();
}

}  // namespace

bool DrawPass(uint32_t frameTimeMicrosecs, const PassOutput& output, PassResult* pPass) {
  loop.yaw += static_cast<float>(frameTimeMicrosecs) * 0.0001f;
  if (!Render(rs, loop.yaw, BetweenDraws) || FrameMustStop()) {
    return false;
  }
  pPass->figures = TakeFrameFigures(frameTimeMicrosecs);
  QueueOverlay(rs, pPass->figures, output.printOverlay, output.mirrorStatus);
  RenderText();
  SwapBuffers();
  pPass->times = EndFrameTimes();
  return true;
}

void RestartSpin() {
  loop.yaw = 0;
}

void RunFrameLoop(const Options& options, RunSummary* pSummary) {
  const uint32_t benchmarkFrames = options.benchmarkFrames;
  StartConditions(false);
  pSummary->loopStart = MonotonicNow();
  StartFrameTimes();
  timespec then = pSummary->loopStart;
  while (!ShouldTerminate() && (benchmarkFrames == 0 || pSummary->framesDrawn < benchmarkFrames)) {
    const timespec now = MonotonicNow();
    const uint32_t frameTimeMicrosecs = MicrosecsBetween(then, now);
    then = now;
    // Interactive runs sample while their overlay shows the conditions.
    if (benchmarkFrames != 0 || rs.showStats) {
      TickConditions(now);
    }
    const int32_t key = GetKey();
    if (DisplaySizeChanged()) {
      RestartFramebufferCycle();
    }
    // Only a benchmark run reads the clock around its keys.
    const bool keepRunning = key == -1 || (benchmarkFrames != 0 ? ApplyTimedKey(key, pSummary) : ApplyKey(key));
    if (!keepRunning) {
      break;
    }
    PassResult pass = {};
    if (!DrawPass(frameTimeMicrosecs, {options.printOverlay, true}, &pass)) {
      break;
    }
    pSummary->framesDrawn += 1;
  }
  pSummary->loopEnd = MonotonicNow();
  EndConditions();
}

void PrintRunSummary(const RunSummary& summary) {
  const double seconds = SecondsBetween(summary.loopStart, summary.loopEnd);
  printf("%u frames in %.3f s: %.2f FPS\n", summary.framesDrawn, seconds, summary.framesDrawn / seconds);
  printf("Started in %.3f s; %u keys took %.3f s\n", SecondsBetween(summary.processStart, summary.loopStart),
         summary.keysApplied, summary.keySeconds);
  PrintTimeSplit();
  HostPresentFigures present;
  if (HostGetPresentFigures(&present)) {
    printf("%u frames rendered, %u shown; the layer is stretched by %s\n", present.framesRendered,
           present.framesShown, present.pStretch);
  }
  PrintConditionsSummary(stdout);
}
