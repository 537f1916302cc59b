/*
 * Writes the report's section on rounds: a chart of scores over time, a paragraph on each run's
 * drift and, for a single run, a table of its loads' trends. RoundsSection first checks whether a
 * run has round times, because the chart's scale can't be formed without them. One scale is then
 * computed over the runs with times and passed to the axes, points and trend lines, so that the
 * runs can be compared by eye. The drift figures and the warning flag come ready in the results;
 * only the dashed trend line is fitted here.
 */
#include "app/report/roundsSection.h"

#include "app/figures/drift.h"
#include "app/figures/numberText.h"
#include "app/report/html.h"
#include "math/statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// The margins leave a plot of 900 - 70 - 20 = 810 by 240 - 12 - 34 = 194 pixels; the axis labels
// stand in the left and bottom margins.
constexpr double ROUNDS_WIDTH = 900;
constexpr double ROUNDS_HEIGHT = 240;
constexpr double ROUNDS_LEFT = 70;
constexpr double ROUNDS_RIGHT = 20;
constexpr double ROUNDS_TOP = 12;
constexpr double ROUNDS_BOTTOM = 34;
// Room above and below the scores, as a share of their range.
constexpr double ROUNDS_MARGIN = 0.15;

// The ends of both axes, with their margins already added; time starts at 0.
struct RoundsScale {
  double lastMinute;
  double lowScore;
  double highScore;
};

// The first round's time stands for the whole run: when it isn't finite, the run is left out of
// the chart and of its scale.
bool HasRoundTimes(const RunResults& run) {
  return !run.drift.rounds.empty() && std::isfinite(run.drift.rounds.front().seconds);
}

// At least one run must have round times, or lowScore stays infinite and no usable scale comes
// out.
RoundsScale RoundsChartScale(const std::vector<const RunResults*>& runs) {
  RoundsScale scale = {.lastMinute = 0, .lowScore = INFINITY, .highScore = 0};
  for (const RunResults* pRun : runs) {
    if (!HasRoundTimes(*pRun)) {
      continue;
    }
    for (const RoundFigures& round : pRun->drift.rounds) {
      scale.lastMinute = std::max(scale.lastMinute, round.seconds / 60.0);
      scale.lowScore = std::min(scale.lowScore, round.score);
      scale.highScore = std::max(scale.highScore, round.score);
    }
  }
  // With equal scores the range would be 0 and RoundY would divide by it, so 2 % of the score
  // stands in. Scores all at 100 give a range of 2 and an axis from 99.7 to 100.3; scores from 90
  // to 110 give a range of 20 and an axis from 87 to 113.
  const double range = scale.highScore > scale.lowScore ? scale.highScore - scale.lowScore : 0.02 * scale.highScore;
  // The margin must not push the axis below zero, as a frame rate can't be negative.
  scale.lowScore = std::max(0.0, scale.lowScore - ROUNDS_MARGIN * range);
  scale.highScore += ROUNDS_MARGIN * range;
  // The floor of 0.1 minutes keeps RoundX from dividing by zero when the only round is at time 0.
  // The extra 5 % keeps the last point off the right edge: 10 minutes give an axis of 10.5.
  scale.lastMinute = std::max(scale.lastMinute, 0.1) * 1.05;
  return scale;
}

// Minute 0 falls at x = 70 and lastMinute at x = 880.
double RoundX(const RoundsScale& scale, double minutes) {
  return ROUNDS_LEFT + minutes / scale.lastMinute * (ROUNDS_WIDTH - ROUNDS_LEFT - ROUNDS_RIGHT);
}

// SVG's y grows downwards, so the score is measured from the top: highScore falls at y = 12,
// lowScore at y = 206.
double RoundY(const RoundsScale& scale, double score) {
  const double height = ROUNDS_HEIGHT - ROUNDS_TOP - ROUNDS_BOTTOM;
  return ROUNDS_TOP + (scale.highScore - score) / (scale.highScore - scale.lowScore) * height;
}

std::string RoundsAxes(const RoundsScale& scale) {
  const double bottom = ROUNDS_HEIGHT - ROUNDS_BOTTOM;
  std::string svg = "<rect x=\"" + Px(ROUNDS_LEFT) + "\" y=\"" + Px(ROUNDS_TOP) + "\" width=\"" +
                    Px(ROUNDS_WIDTH - ROUNDS_LEFT - ROUNDS_RIGHT) + "\" height=\"" + Px(bottom - ROUNDS_TOP) +
                    "\" class=\"plot\"/>";
  // The same three shares place the score lines and the time labels, at the start, middle and end
  // of each axis.
  for (double share : {0.0, 0.5, 1.0}) {
    const double score = scale.lowScore + share * (scale.highScore - scale.lowScore);
    const double y = RoundY(scale, score);
    svg += SvgLine(ROUNDS_LEFT, y, ROUNDS_WIDTH - ROUNDS_RIGHT, y, "class=\"grid\"") +
           SvgText(ROUNDS_LEFT - 6, y + 4, "end", FormatFps(score), " class=\"axis\"");
    const double minutes = share * scale.lastMinute;
    svg += SvgText(RoundX(scale, minutes), bottom + 14, "middle", FormatNumber("%.1f", minutes) + " min",
                   " class=\"axis\"");
  }
  return svg;
}

// The run's rounds joined in order, and its trend dashed across them.
std::string RoundsOfRun(const RunResults& run, const RoundsScale& scale, const std::string& colour) {
  // Filled in step, one entry of each per round, because the fit pairs them by index.
  std::vector<double> minutes;
  std::vector<double> logScores;
  std::string points;
  std::string dots;
  for (const RoundFigures& round : run.drift.rounds) {
    minutes.push_back(round.seconds / 60.0);
    // The line is fitted to the logarithm of the score, so its slope is a relative change per
    // minute, the same at 50 FPS as at 500. The logarithm needs scores above zero.
    logScores.push_back(std::log(round.score));
    const std::string x = Px(RoundX(scale, minutes.back()));
    const std::string y = Px(RoundY(scale, round.score));
    points += x + "," + y + " ";
    dots += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"4\" fill=\"" + colour + "\"/>";
  }
  std::string svg = "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" + points +
                    "\"/>" + dots;
  // Without a known fit the points are drawn alone.
  const LineFit trend = FitLine(minutes, logScores);
  if (trend.known) {
    const double first = minutes.front();
    const double last = minutes.back();
    // The exponential takes the fitted values back to scores. Just the two ends are computed and
    // joined by a straight line, which stands in for the slight curve between them.
    svg += SvgLine(RoundX(scale, first), RoundY(scale, std::exp(trend.intercept + trend.slope * first)),
                   RoundX(scale, last), RoundY(scale, std::exp(trend.intercept + trend.slope * last)),
                   "stroke=\"" + colour + "\" stroke-width=\"2\" stroke-dasharray=\"6,4\"");
  }
  return svg;
}

// The index counts the skipped runs too, so a run keeps the colour the legend gives it even when
// an earlier run has no times.
std::string RoundsChart(const std::vector<const RunResults*>& runs) {
  const RoundsScale scale = RoundsChartScale(runs);
  std::string svg = SvgOpen(ROUNDS_WIDTH, ROUNDS_HEIGHT, "score per round over time") + RoundsAxes(scale);
  for (size_t run = 0; run < runs.size(); ++run) {
    if (HasRoundTimes(*runs[run])) {
      svg += RoundsOfRun(*runs[run], scale, RunColour(run));
    }
  }
  return svg + "</svg>";
}

// What a run's rounds say of its drift, and the warning when it drifted.
std::string DriftText(const RunResults& run, const std::string& label) {
  const Drift& drift = run.drift;
  // The order of the checks matters: a run whose repeats weren't in rounds gets its own
  // explanation before its trend is looked at, and the trend must be finite before it is
  // formatted.
  if (!run.repeatsInRounds) {
    return "<p>" + Escape(label) +
           ": each load's repeats ran back to back (a results file from before rounds); its drift is unknown, and "
           "its spread leaves out what the machine did over the run's minutes.</p>\n";
  }
  if (!std::isfinite(drift.trendPercentPerMinute)) {
    return "<p>" + Escape(label) + ": one round, no trend.</p>\n";
  }
  std::string html = "<p>" + Escape(label) + ": the score's trend " + FormatTrend(drift.trendPercentPerMinute) +
                     " a minute, " + FormatTrend(drift.changePercent) + " over the " +
                     FormatNumber("%.1f", drift.minutes) + " minutes from the first round to the last; the rounds' " +
                     "scores spread " + FormatPercent(run.score.spreadPercent) + ".</p>\n";
  // The flag is decided where the drift is computed; this just puts it into words, so a change to
  // that test must be matched in this text.
  if (drift.warning) {
    html += "<p class=\"warning\">" + Escape(label) + " drifted: its score moved by " +
            FormatTrend(drift.changePercent) +
            " over the run, more than its spread across the rounds, and the loads agree. The machine's speed "
            "changed while it ran; to compare set-ups, interleave them (gridmark --ab).</p>\n";
  }
  return html;
}

// A load's frame rate round by round, and its trend.
std::string LoadTrendsTable(const RunResults& run) {
  std::string html = "<table class=\"figures\">" + TableRow({"load", "FPS per round", "trend/min"}, "th");
  for (const LoadResult& load : run.loads) {
    std::string rates;
    for (const FrameStatistics& repeat : load.repeatStatistics) {
      // The separator goes before each rate but the first, giving text such as "60, 61, 59" in the
      // order of the repeats.
      rates += (rates.empty() ? "" : ", ") + FormatFps(repeat.meanFps);
    }
    html += TableRow({load.name, rates, FormatTrend(load.trendPercentPerMinute)});
  }
  return html + "</table>\n";
}

}  // namespace

// The chart where the rounds have times, the runs' drift, and for a single
// run its loads' trends.
std::string RoundsSection(const std::vector<const RunResults*>& runs, const std::vector<std::string>& labels) {
  // One run with times is enough for the chart; runs without them still get their paragraph below.
  bool anyTimes = false;
  for (const RunResults* pRun : runs) {
    anyTimes = anyTimes || HasRoundTimes(*pRun);
  }
  std::string html = "<h2>Rounds</h2>\n";
  if (anyTimes) {
    html += Legend(labels) +
            "<p>Each round's score (the geometric mean of its loads' frame rates) at the time it ran, from the "
            "start of the run; dashed, the least-squares trend.</p>\n<div class=\"scroll\">" +
            RoundsChart(runs) + "</div>\n";
  }
  bool anyDrifted = false;
  // Labels are matched to runs by index, so there must be a label for each run.
  for (size_t run = 0; run < runs.size(); ++run) {
    html += DriftText(*runs[run], labels[run]);
    anyDrifted = anyDrifted || runs[run]->drift.warning;
  }
  // Drift in one run is enough to put a comparison in doubt, so this warning follows the runs'
  // own, and a single run never gets it.
  if (runs.size() > 1 && anyDrifted) {
    html += "<p class=\"warning\">The runs drifted; interleave them: what moved between the runs is beyond any "
            "interval. gridmark --ab measures two set-ups in interleaved slices of time, so that drift falls on both "
            "alike.</p>\n";
  }
  if (runs.size() == 1) {
    html += "<div class=\"scroll\">" + LoadTrendsTable(*runs[0]) + "</div>\n";
  }
  return html;
}
