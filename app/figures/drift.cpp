#include "app/figures/drift.h"

#include "app/figures/frameStatistics.h"
#include "app/figures/numberText.h"
#include "math/statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// How sure the loads' trends must be of their direction before they are
// said to agree.
constexpr double AGREEMENT_CONFIDENCE = 0.95;

// The middle of a repeat's measured frames, in minutes from the run's start.
double MiddleMinutes(const RepeatResult& repeat, const FrameStatistics& statistics) {
  return (repeat.startSeconds + statistics.seconds / 2.0) / 60.0;
}

// A trend of the logarithm of a frame rate, per minute, in per cent a minute.
double PercentPerMinute(double logSlope) {
  return 100.0 * std::expm1(logSlope);
}

// The logarithm of the load's frame rate per repeat against time. Not known
// without times (files from before rounds) or with fewer than two repeats.
LineFit LoadTrend(const LoadResult& load) {
  std::vector<double> minutes;
  std::vector<double> logRates;
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    minutes.push_back(MiddleMinutes(load.repeats[i], load.repeatStatistics[i]));
    logRates.push_back(std::log(load.repeatStatistics[i].meanFps));
  }
  return FitLine(minutes, logRates);
}

// Whether the slope is surely off zero: several loads by the interval of
// their slopes' mean, a single load by its own slope's interval.
bool TrendsAgree(const std::vector<LineFit>& fits, size_t repeatsOfASingleLoad) {
  std::vector<double> slopes;
  for (const LineFit& fit : fits) {
    if (fit.known) {
      slopes.push_back(fit.slope);
    }
  }
  if (slopes.size() >= 2) {
    const Interval mean = MeanInterval(slopes, AGREEMENT_CONFIDENCE);
    return mean.known && (mean.low > 0 || mean.high < 0);
  }
  if (fits.size() != 1 || !std::isfinite(fits[0].slopeStandardError)) {
    return false;
  }
  const double degreesOfFreedom = static_cast<double>(repeatsOfASingleLoad) - 2.0;
  const double reach =
      StudentTQuantile(0.5 + AGREEMENT_CONFIDENCE / 2.0, degreesOfFreedom) * fits[0].slopeStandardError;
  return std::fabs(fits[0].slope) > reach;
}

}  // namespace

void ComputeDrift(RunResults* pResults) {
  Drift drift = {.rounds = {},
                 .trendPercentPerMinute = NAN,
                 .minutes = NAN,
                 .changePercent = NAN,
                 .loadsAgree = false,
                 .warning = false};
  std::vector<LineFit> loadTrends;
  size_t rounds = pResults->loads.empty() ? 0 : SIZE_MAX;
  for (LoadResult& load : pResults->loads) {
    loadTrends.push_back(LoadTrend(load));
    load.trendPercentPerMinute = loadTrends.back().known ? PercentPerMinute(loadTrends.back().slope) : NAN;
    rounds = std::min(rounds, load.repeats.size());
  }
  std::vector<double> roundMinutes;
  std::vector<double> logScores;
  for (size_t round = 0; round < rounds; ++round) {
    double minutes = 0;
    std::vector<double> rates;
    for (const LoadResult& load : pResults->loads) {
      minutes += MiddleMinutes(load.repeats[round], load.repeatStatistics[round]);
      rates.push_back(load.repeatStatistics[round].meanFps);
    }
    minutes /= static_cast<double>(pResults->loads.size());
    drift.rounds.push_back({.seconds = minutes * 60.0, .score = GeometricMean(rates)});
    roundMinutes.push_back(minutes);
    logScores.push_back(std::log(drift.rounds.back().score));
  }
  const LineFit scoreTrend = FitLine(roundMinutes, logScores);
  if (scoreTrend.known) {
    drift.trendPercentPerMinute = PercentPerMinute(scoreTrend.slope);
    drift.minutes = roundMinutes.back() - roundMinutes.front();
    drift.changePercent = 100.0 * std::expm1(scoreTrend.slope * drift.minutes);
    drift.loadsAgree = TrendsAgree(loadTrends, rounds);
    drift.warning = drift.loadsAgree && std::fabs(drift.changePercent) > pResults->score.spreadPercent;
  }
  pResults->drift = std::move(drift);
}

std::string FormatTrend(double percentPerMinute) {
  return std::isfinite(percentPerMinute) ? FormatNumber("%+.1f%%", percentPerMinute) : "-";
}

void PrintDrift(FILE* pStream, const RunResults& results) {
  const Drift& drift = results.drift;
  if (!std::isfinite(drift.trendPercentPerMinute)) {
    return;
  }
  fprintf(pStream,
          "Drift: the score's trend %s a minute, %s over the %.1f minutes from the first round to the last "
          "(spread over the rounds %s)\n",
          FormatTrend(drift.trendPercentPerMinute).c_str(), FormatTrend(drift.changePercent).c_str(), drift.minutes,
          FormatPercent(results.score.spreadPercent).c_str());
  const std::string warning = DriftWarning(results);
  if (!warning.empty()) {
    fprintf(pStream, "Warning: %s\n", warning.c_str());
  }
}

std::string DriftWarning(const RunResults& results) {
  const Drift& drift = results.drift;
  if (!std::isfinite(drift.trendPercentPerMinute) || !drift.warning) {
    return "";
  }
  return "the score drifted by " + FormatTrend(drift.changePercent) +
         " over the run, more than its spread across the rounds, and the loads agree: the machine's speed changed "
         "while it ran; to compare with another set-up, interleave them (gridmark --ab).";
}
