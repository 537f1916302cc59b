/*
 * Combines the present spans and frame times of a load into frame counts, a rate of frames shown,
 * a median interval between them and a verdict on whether the refresh set the pace. The verdict
 * needs only the frame times and the run's refresh settings, while the rate and the interval stay
 * NaN unless every span was reported.
 */
#include "app/figures/presentFigures.h"

#include "app/figures/frameStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The intervals between consecutive frames shown in each span.
std::vector<double> DisplayIntervals(const std::vector<const PresentSpan*>& spans) {
  std::vector<double> intervals;
  for (const PresentSpan* pSpan : spans) {
    std::vector<double> times = pSpan->shownAtMicrosecs;
    // A flip's event may come before an older frame's word: order by time.
    std::sort(times.begin(), times.end());
    // Intervals are taken within one span, so the gap between two spans never counts, and a span
    // with fewer than two times adds none.
    for (size_t i = 1; i < times.size(); ++i) {
      intervals.push_back(times[i] - times[i - 1]);
    }
  }
  std::sort(intervals.begin(), intervals.end());
  return intervals;
}

}  // namespace

CapVerdict JudgeRefreshCap(const std::vector<double>& frameMicrosecs, double refreshHz, bool refreshPaces) {
  // The negated comparison also catches a NaN rate, which a test for zero or less would let
  // through.
  if (!(refreshHz > 0) || frameMicrosecs.empty()) {
    return CAP_UNKNOWN;
  }
  if (!refreshPaces) {
    return NOT_CAPPED;
  }
  const double interval = 1e6 / refreshHz;
  const FrameStatistics statistics = ComputeFrameStatistics(frameMicrosecs);
  const double meanMicrosecs = statistics.seconds * 1e6 / statistics.frames;
  // At 60 Hz the interval is 16667 microseconds, so median and mean must both lie between about
  // 15000 and 18333.
  const bool atRefresh = std::fabs(statistics.medianMicrosecs - interval) <= CAP_TOLERANCE * interval &&
                         std::fabs(meanMicrosecs - interval) <= CAP_TOLERANCE * interval;
  return atRefresh ? CAPPED_AT_REFRESH : NOT_CAPPED;
}

LoadPresent ComputeLoadPresent(const std::vector<const PresentSpan*>& spans, const std::vector<double>& frameMicrosecs,
                               const RunPresent& run) {
  LoadPresent load = {.reported = !spans.empty(),
                      .framesRendered = 0,
                      .framesShown = 0,
                      .framesDiscarded = 0,
                      .shownPerSecond = NAN,
                      .medianDisplayIntervalMicrosecs = NAN,
                      .cap = JudgeRefreshCap(frameMicrosecs, run.refreshHz, run.refreshPaces)};
  for (const PresentSpan* pSpan : spans) {
    // One unreported span makes the whole load unreported, though its counts are still added.
    load.reported = load.reported && pSpan->reported;
    load.framesRendered += pSpan->framesRendered;
    load.framesShown += pSpan->framesShown;
    load.framesDiscarded += pSpan->framesDiscarded;
  }
  double microsecs = 0;
  for (double frame : frameMicrosecs) {
    microsecs += frame;
  }
  if (load.reported && microsecs > 0) {
    // 300 frames shown over 5000000 microseconds of frame time give 60 a second.
    load.shownPerSecond = load.framesShown * 1e6 / microsecs;
  }
  const std::vector<double> intervals = DisplayIntervals(spans);
  if (load.reported && !intervals.empty()) {
    load.medianDisplayIntervalMicrosecs = Percentile(intervals, 50);
  }
  return load;
}

std::string RefreshText(double refreshHz) {
  if (!(refreshHz > 0)) {
    return "refresh unknown";
  }
  char text[64];
  snprintf(text, sizeof(text), "refresh %.2f Hz (%.2f ms)", refreshHz, 1000.0 / refreshHz);
  return text;
}
