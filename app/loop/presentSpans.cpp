/*
 * Counts what became of the frames presented between a begin and an end call, and notes when the
 * shown ones appeared. Beginning points one file-wide recorder at the caller's span, collecting
 * drains the host's queue of fates into it, and ending drains once more and detaches it. The span
 * must therefore stay alive until the end call returns. The run's present mode and the refresh cap
 * are read from the host independently of any span.
 */
#include "app/loop/presentSpans.h"

#include "app/figures/presentFigures.h"
#include "display/host.h"

namespace {

// Long enough for a compositor's repaint or a flip at any refresh rate a
// display has, a few times over.
constexpr double FATE_WAIT_SECONDS = 0.25;
// Fates taken from the host at a time.
constexpr size_t FATE_BATCH = 64;

// The span being recorded.
struct SpanRecorder {
  // Null outside a span, which makes collecting and ending do nothing.
  PresentSpan* pSpan = nullptr;
  uint64_t firstFrame = 0;
  int64_t startNanosecs = 0;
};

SpanRecorder recorder;

int64_t Nanosecs(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Needs a span in progress; CollectPresentFates checks that before calling.
void Record(const HostFrameFate& fate) {
  PresentSpan& span = *recorder.pSpan;
  if (fate.frame < recorder.firstFrame) {
    return;
  }
  if (!fate.shown) {
    span.framesDiscarded += 1;
    return;
  }
  // Counted even when the list below is full, so framesShown can exceed the number of times kept.
  span.framesShown += 1;
  // Never beyond the storage made at the start.
  if (span.shownAtMicrosecs.size() < span.shownAtMicrosecs.capacity()) {
    // A start at 2000000 ns and a frame shown at 18700000 ns give 16700.0.
    span.shownAtMicrosecs.push_back(static_cast<double>(fate.shownNanosecs - recorder.startNanosecs) / 1000.0);
  }
}

}  // namespace

void BeginPresentSpan(PresentSpan* pSpan, size_t capacity, const timespec& start) {
  HostFrameFate fates[FATE_BATCH];
  // Empties the queue of fates left from before the span; any that arrive later are dropped by the
  // firstFrame test in Record.
  while (HostTakeFrameFates(fates, FATE_BATCH) > 0) {
  }
  *pSpan = {.reported = HostGetPresentMode().pFeedback != nullptr,
            .framesRendered = 0,
            .framesShown = 0,
            .framesDiscarded = 0,
            .shownAtMicrosecs = {}};
  pSpan->shownAtMicrosecs.reserve(capacity);
  recorder = {.pSpan = pSpan, .firstFrame = HostLastFramePresented() + 1, .startNanosecs = Nanosecs(start)};
}

void CollectPresentFates() {
  if (recorder.pSpan == nullptr) {
    return;
  }
  HostFrameFate fates[FATE_BATCH];
  size_t count = 0;
  while ((count = HostTakeFrameFates(fates, FATE_BATCH)) > 0) {
    for (size_t i = 0; i < count; ++i) {
      Record(fates[i]);
    }
  }
}

void EndPresentSpan() {
  if (recorder.pSpan == nullptr) {
    return;
  }
  const uint64_t lastFrame = HostLastFramePresented();
  // Both ends count: first 101 and last 160 give 60. With nothing presented, last is 100 and the
  // result is 0.
  recorder.pSpan->framesRendered = static_cast<uint32_t>(lastFrame + 1 - recorder.firstFrame);
  // The wait must precede the last collection, because detaching the recorder ends all counting.
  HostAwaitFrameFates(FATE_WAIT_SECONDS);
  CollectPresentFates();
  recorder = {};
}

RunPresent TakeRunPresent() {
  const HostPresentMode mode = HostGetPresentMode();
  RunPresent run = {.known = true,
                    .mode = mode.pWords,
                    .refreshHz = mode.refreshHz,
                    .refreshPaces = mode.refreshPaces,
                    .feedback = mode.pFeedback != nullptr ? mode.pFeedback : "",
                    .framesShown = 0,
                    .shownWithVsync = 0,
                    .shownWithHardwareClock = 0,
                    .shownZeroCopy = 0};
  HostPresentFigures figures;
  if (HostGetPresentFigures(&figures)) {
    run.framesShown = figures.framesShown;
    run.shownWithVsync = figures.shownWithVsync;
    run.shownWithHardwareClock = figures.shownWithHardwareClock;
    run.shownZeroCopy = figures.shownZeroCopy;
  }
  return run;
}

double CappedRefreshMicrosecs(const std::vector<double>& frameMicrosecs) {
  const HostPresentMode mode = HostGetPresentMode();
  return JudgeRefreshCap(frameMicrosecs, mode.refreshHz, mode.refreshPaces) == CAPPED_AT_REFRESH ? 1e6 / mode.refreshHz
                                                                                                : 0.0;
}
