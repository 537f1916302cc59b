#include "app/loop/frameLoop.h"

#include "app/figures/frameStatistics.h"
#include "app/figures/numberText.h"
#include "app/figures/presentFigures.h"
#include "app/figures/splitStatistics.h"
#include "app/loop/conditions.h"
#include "app/loop/displayActions.h"
#include "app/loop/frameTimes.h"
#include "app/loop/keys.h"
#include "app/loop/overlayRows.h"
#include "app/loop/presentSpans.h"
#include "app/loop/renderState.h"
#include "display/host.h"
#include "display/input.h"
#include "display/surface.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "scene/font.h"
#include "scene/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A --frames run keeps at most this many frame times for its summary.
constexpr uint32_t MAX_FRAMES_KEPT = 1u << 20;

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

// A pass whose frame spanned a pause measured the pause: noted for the
// summary, which counts it. A pause before the first frame is start-up's.
void NotePause(RunSummary* pSummary, uint32_t frameTimeMicrosecs) {
  if (TakeContinuedCount() > 0 && pSummary->framesDrawn > 0) {
    pSummary->pauses += 1;
    pSummary->pausedSeconds += frameTimeMicrosecs / 1e6;
  }
}

// A --frames run notes each pass's time and the display's word on its frames
// into storage made before the first.
void KeepFrameTime(RunSummary* pSummary, uint32_t frameTimeMicrosecs) {
  if (pSummary->frameMicrosecs.size() < pSummary->frameMicrosecs.capacity()) {
    pSummary->frameMicrosecs.push_back(frameTimeMicrosecs);
  }
  CollectPresentFates();
}

// How the display presented, what it did with the run's frames, and whether
// it, not the GPU, set the pace.
void PrintPresentSummary(const RunSummary& summary) {
  const RunPresent run = TakeRunPresent();
  printf("Presenting: %s; %s\n", run.mode.c_str(), RefreshText(run.refreshHz).c_str());
  const LoadPresent present = ComputeLoadPresent({&summary.present}, summary.frameMicrosecs, run);
  HostPresentFigures figures;
  if (present.reported && HostGetPresentFigures(&figures)) {
    printf("%u frames rendered, %u shown, %u discarded; the layer is stretched by %s\n", present.framesRendered,
           present.framesShown, present.framesDiscarded, figures.pStretch);
    if (present.medianDisplayIntervalMicrosecs > 0) {
      printf("Frames shown: %.1f a second, %.2f ms apart (median)\n", present.shownPerSecond,
             present.medianDisplayIntervalMicrosecs / 1000.0);
    }
  }
  if (present.cap == CAPPED_AT_REFRESH) {
    const FrameStatistics frames = ComputeFrameStatistics(summary.frameMicrosecs);
    printf("Capped by the display: the frame times (median %.2f ms, mean %.2f ms) lie within %.0f%% of its "
           "refresh interval (%.2f ms); the frame rate is the display's, not the GPU's\n",
           frames.medianMicrosecs / 1000, frames.seconds * 1000 / frames.frames, CAP_TOLERANCE * 100,
           1000.0 / run.refreshHz);
  }
}

// How far the timer query's times held: the frames refused, a start stamp
// of each frame's own, giving way.
void PrintGpuJudgement(const TimeSplitTotals& totals) {
  const GpuTimeJudged judged = GpuTimeJudgedSoFar();
  if (judged.startStamps) {
    printf("GPU times from a start stamp of each frame's own: the GL's clock is not its stamps'\n");
  }
  const std::string refused = RefusedGpuTimesText(judged);
  if (!refused.empty()) {
    printf("GPU times refused: %s\n", refused.c_str());
  }
  if (judged.gaveWay) {
    printf("The timer query gave way after %llu frames, most of its times refused: %s\n",
           static_cast<unsigned long long>(totals.framesBeforeGivingWay),
           AfterGivingWayText(GpuTimeSourceName(GpuTimeSourceInUse())).c_str());
  }
}

// A time over the frames it was measured in; "-" when none was.
std::string PerFrameText(double seconds, uint64_t frames) {
  return frames > 0 ? FormatNumber("%.2f ms", seconds * 1000.0 / static_cast<double>(frames)) : "-";
}

// The CPU and GPU time per frame, over the frames drawn, and the rendering
// thread's waiting apart from its work.
void PrintTimeSplit() {
  CollectGpuTimes();
  const TimeSplitTotals totals = TimeSplitTotalsSoFar();
  printf("Per frame: CPU %s the rendering thread, %s the whole process; GPU ",
         PerFrameText(totals.threadCpuSeconds, totals.frames).c_str(),
         PerFrameText(totals.processCpuSeconds, totals.frames).c_str());
  const GpuTimeSource source = GpuTimeSourceInUse();
  if (source == GPU_TIMER_QUERY && totals.gpuFrames > 0) {
    printf("%.2f ms per frame (timer query, %llu frames)\n", totals.gpuSeconds * 1000.0 / totals.gpuFrames,
           static_cast<unsigned long long>(totals.gpuFrames));
  } else if (source == GPU_DRM_BUSY && std::isfinite(totals.gpuBusyPercent)) {
    printf("%.0f %% busy (DRM busy time)\n", totals.gpuBusyPercent);
  } else {
    printf("unknown\n");
  }
  printf("Waiting in the present and for the GPU: %s a frame, %s of it the rendering thread's CPU time; the "
         "thread's work: %s a frame\n",
         PerFrameText(totals.waitSeconds, totals.frames).c_str(), PerFrameText(totals.waitCpuSeconds, totals.frames).c_str(),
         PerFrameText(totals.threadCpuSeconds - totals.waitCpuSeconds, totals.frames).c_str());
  PrintGpuJudgement(totals);
}

// What a frame in progress stops for; keys other than ESC and Ctrl-D wait
// for the passes after it, one a pass.
bool FrameMustStop() {
  return StopRequested(EndsTheFrameLoop);
}

// Every few draws: a long frame is paced, and a stop cuts it short. A stop
// already asked for does not first wait for the pace, and one asked for
// while a part was handed over (perhaps waiting for the GL) is seen at once.
bool BetweenDraws() {
  return FrameMustStop() || (PaceWithinFrame() && FrameMustStop());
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

void RunFrameLoop(const FrameLoopSettings& settings, RunSummary* pSummary) {
  const uint32_t benchmarkFrames = settings.frames;
  StartConditions(false);
  pSummary->loopStart = MonotonicNow();
  if (benchmarkFrames != 0) {
    pSummary->frameMicrosecs.reserve(std::min(benchmarkFrames, MAX_FRAMES_KEPT));
    BeginPresentSpan(&pSummary->present, std::min(benchmarkFrames, MAX_FRAMES_KEPT), pSummary->loopStart);
  }
  StartFrameTimes();
  timespec then = pSummary->loopStart;
  // The last pass presented its frame: the loop ended on its count or a
  // termination seen before the next pass, not during a pass.
  bool lastPassPresented = false;
  while (!ShouldTerminate() && (benchmarkFrames == 0 || pSummary->framesDrawn < benchmarkFrames)) {
    const timespec now = MonotonicNow();
    const uint32_t frameTimeMicrosecs = MicrosecsBetween(then, now);
    then = now;
    NotePause(pSummary, frameTimeMicrosecs);
    if (benchmarkFrames != 0 && pSummary->framesDrawn > 0) {
      KeepFrameTime(pSummary, frameTimeMicrosecs);
    }
    // Interactive runs sample while their overlay shows the conditions.
    if (benchmarkFrames != 0 || rs.showStats) {
      TickConditions();
    }
    const int32_t key = GetKey();
    if (DisplaySizeChanged()) {
      RestartFramebufferCycle();
    }
    // Only a benchmark run reads the clock around its keys.
    const bool keepRunning = key == -1 || (benchmarkFrames != 0 ? ApplyTimedKey(key, pSummary) : ApplyKey(key));
    lastPassPresented = false;
    if (!keepRunning) {
      break;
    }
    PassResult pass = {};
    if (!DrawPass(frameTimeMicrosecs, {.printOverlay = settings.printOverlay, .mirrorStatus = true}, &pass)) {
      break;
    }
    pSummary->framesDrawn += 1;
    lastPassPresented = true;
  }
  pSummary->loopEnd = MonotonicNow();
  if (lastPassPresented) {
    NotePause(pSummary, MicrosecsBetween(then, pSummary->loopEnd));
  }
  if (benchmarkFrames != 0) {
    if (lastPassPresented) {
      KeepFrameTime(pSummary, MicrosecsBetween(then, pSummary->loopEnd));
    }
    EndPresentSpan();
  }
  EndConditions();
}

void PrintRunSummary(const RunSummary& summary) {
  const double seconds = SecondsBetween(summary.loopStart, summary.loopEnd);
  printf("%u frames in %.3f s: %s FPS\n", summary.framesDrawn, seconds,
         summary.framesDrawn > 0 ? FormatNumber("%.2f", summary.framesDrawn / seconds).c_str() : "-");
  if (summary.pauses > 0) {
    printf("Warning: paused by a stop signal (SIGSTOP, Ctrl-Z) for %.1f s: the figures of this run count the "
           "pause\n",
           summary.pausedSeconds);
  }
  printf("Started in %.3f s; %u keys took %.3f s\n", SecondsBetween(summary.processStart, summary.loopStart),
         summary.keysApplied, summary.keySeconds);
  PrintTimeSplit();
  PrintPresentSummary(summary);
  PrintConditionsSummary(stdout);
}
