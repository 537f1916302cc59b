/*
 * Turns the A and B slices of each trial into a log ratio per pair, and those into ratios with
 * intervals, by load and for a score over the loads. CompareSlices runs CompareLoad on the loads,
 * then CompareScore, which reads their results by index, then CompareDrift, which goes back to the
 * slices. Logs make a ratio a difference and its mean a geometric one; LogPercent turns log
 * figures back into percent. AbSidesAsRuns is a path of its own: it recasts each side as an
 * ordinary run, with trials as repeats.
 */
#include "app/figures/sliceComparison.h"

#include "app/figures/frameStatistics.h"
#include "app/figures/runFigures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <utility>

namespace {

using SlicePair = std::array<const SliceRecord*, NUM_AB_SIDES>;

// Each pair number's slices; a side's slot is null where it has none.
std::map<uint32_t, SlicePair> SlicesByPair(const AbLoadTrial& trial) {
  std::map<uint32_t, SlicePair> pairs;
  for (const SliceRecord& slice : trial.slices) {
    // try_emplace leaves an existing entry alone, so the second side joins the first. Should a
    // pair number and side occur twice, the later slice takes the slot. The pointers lead into
    // trial.slices and last no longer than the trial.
    SlicePair& pair = pairs.try_emplace(slice.pair, SlicePair{nullptr, nullptr}).first->second;
    pair[slice.side] = &slice;
  }
  return pairs;
}

bool Counts(const SliceRecord* pSlice) {
  // SliceRate gives not a number for a slice without frames or time, and the comparison with 0 is
  // then false, so a slice that counts has a rate whose log can be taken.
  return pSlice != nullptr && pSlice->complete && SliceRate(*pSlice) > 0;
}

bool PairCounts(const SlicePair& pair) {
  return Counts(pair[SIDE_A]) && Counts(pair[SIDE_B]);
}

// A complete pair: its number, log rate B - log rate A, and its middle in
// minutes from the run's start.
struct PairRatio {
  uint32_t pair;
  double logRatio;
  double minutes;
};

// The complete pairs of the trial, by pair number.
std::vector<PairRatio> PairRatios(const AbLoadTrial& trial) {
  std::vector<PairRatio> ratios;
  // The map runs in order of pair number, so the ratios come out as a series in that order
  // whatever the order of the slices.
  for (const auto& [number, pair] : SlicesByPair(trial)) {
    if (PairCounts(pair)) {
      // The pair spans from the earlier start to the later end, since either side may have run
      // first. Slices from 60 to 70 s and 70 to 80 s have their middle at 70 s, or 1.17 minutes.
      const double start = std::min(pair[SIDE_A]->startSeconds, pair[SIDE_B]->startSeconds);
      const double end = std::max(pair[SIDE_A]->endSeconds, pair[SIDE_B]->endSeconds);
      ratios.push_back({.pair = number,
                        .logRatio = std::log(SliceRate(*pair[SIDE_B])) - std::log(SliceRate(*pair[SIDE_A])),
                        .minutes = (start + end) / 2 / 60});
    }
  }
  return ratios;
}

// Needs at least one value: an empty list would divide 0 by 0. Callers check for that first.
double MeanOf(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The sample variance (n - 1); not a number for fewer than two values.
double SampleVariance(const std::vector<double>& values) {
  if (values.size() < 2) {
    return NAN;
  }
  const double mean = MeanOf(values);
  double squares = 0;
  for (double value : values) {
    squares += (value - mean) * (value - mean);
  }
  return squares / static_cast<double>(values.size() - 1);
}

double LogPercent(double logSpread) {
  // A log difference as percent: 0.0953 gives 10 %. expm1 keeps its precision for differences
  // close to 0, where exp(x) - 1 would lose digits.
  return 100.0 * std::expm1(logSpread);
}

RatioEstimate EstimateOf(const RatioInterval& interval) {
  // The bounds count as inside, so an interval that just touches 1 is not significant. For known
  // intervals only: a bound that is not a number would fail both tests and read as significant.
  const bool holdsOne = interval.low <= 1 && interval.high >= 1;
  return {.ratio = interval.ratio,
          .low = interval.low,
          .high = interval.high,
          .significance = holdsOne ? NOT_SIGNIFICANT : SIGNIFICANT};
}

constexpr RatioInterval UNKNOWN_INTERVAL = {.ratio = NAN,
                                            .low = NAN,
                                            .high = NAN,
                                            .degreesOfFreedom = NAN,
                                            .blockLength = 0,
                                            .blocks = 0,
                                            .lagOneCorrelation = NAN,
                                            .blocksCorrelated = false,
                                            .known = false};

// The verdict's interval: across trials when there are enough of them, else
// batch means of the joined pairs.
void ChooseInterval(const std::vector<std::vector<double>>& trialRatios, const std::vector<double>& joined,
                    uint32_t trials, RatioInterval* pInterval, SliceIntervalKind* pKind, RatioEstimate* pEstimate) {
  // Without a pair there is no mean to take, so the ratio too stays unknown. Further down, pairs
  // without a known interval still give a ratio, marked as having none.
  if (joined.empty()) {
    *pInterval = UNKNOWN_INTERVAL;
    *pKind = NO_INTERVAL;
    *pEstimate = UNCOMPARED;
    return;
  }
  *pInterval = trials >= MIN_TRIALS_FOR_INTERVAL ? TrialsRatioInterval(trialRatios, COMPARISON_CONFIDENCE)
                                                 : SeriesRatioInterval(joined, COMPARISON_CONFIDENCE);
  *pKind = !pInterval->known ? NO_INTERVAL : trials >= MIN_TRIALS_FOR_INTERVAL ? ACROSS_TRIALS : BATCH_MEANS;
  *pEstimate =
      pInterval->known
          ? EstimateOf(*pInterval)
          : RatioEstimate{.ratio = std::exp(MeanOf(joined)), .low = NAN, .high = NAN, .significance = INTERVAL_UNKNOWN};
}

// The pooled variance of the pairs' log ratios about their trial's mean;
// not a number without a trial of two pairs.
double WithinTrialVariance(const std::vector<std::vector<double>>& trialRatios) {
  double squares = 0;
  size_t degrees = 0;
  for (const std::vector<double>& ratios : trialRatios) {
    if (ratios.size() >= 2) {
      // A variance times its degrees of freedom gives back the sum of squares, so trials weigh by
      // their pairs. Variances of 0.0004 over 3 pairs and 0.0001 over 5 pool to (0.0008 + 0.0004)
      // / 6 = 0.0002.
      squares += SampleVariance(ratios) * static_cast<double>(ratios.size() - 1);
      degrees += ratios.size() - 1;
    }
  }
  return degrees > 0 ? squares / static_cast<double>(degrees) : NAN;
}

// The variance of a trial's mean log ratio: from its own batch means where
// it has two pairs, else from the pooled variance within trials.
double TrialMeanVariance(const std::vector<double>& ratios, double withinVariance) {
  const RatioInterval interval = SeriesRatioInterval(ratios, COMPARISON_CONFIDENCE);
  if (!interval.known) {
    // The variance of a mean is that of a single value over their number; the pooled variance
    // stands in for the one this trial cannot give. The trial must have a pair, which the caller
    // sees to.
    return withinVariance / static_cast<double>(ratios.size());
  }
  // Works back from the interval to its standard error: on the log scale, the distance from the
  // ratio to the upper bound is t standard errors. The quantile is two-sided, so a confidence of
  // 0.95 asks for the 0.975 one.
  const double t = StudentTQuantile(0.5 + COMPARISON_CONFIDENCE / 2, interval.degreesOfFreedom);
  const double standardError = (std::log(interval.high) - std::log(interval.ratio)) / t;
  return standardError * standardError;
}

// The trials' means' spread less what their own errors account for.
double BetweenProcessesPercent(const std::vector<std::vector<double>>& trialRatios, double withinVariance) {
  std::vector<double> means;
  double errorVariance = 0;
  for (const std::vector<double>& ratios : trialRatios) {
    if (!ratios.empty()) {
      means.push_back(MeanOf(ratios));
      errorVariance += TrialMeanVariance(ratios, withinVariance);
    }
  }
  // A spread between trials means little for a handful of them, so the same minimum applies as for
  // an interval across trials.
  if (means.size() < MIN_TRIALS_FOR_INTERVAL) {
    return NAN;
  }
  errorVariance /= static_cast<double>(means.size());
  // The means scatter by the processes' own offsets plus the error of each mean; taking the
  // average error variance off leaves the offsets. Chance can make the difference negative, hence
  // the 0 ahead of the square root.
  return LogPercent(std::sqrt(std::max(0.0, SampleVariance(means) - errorVariance)));
}

// Takes its list by value because it sorts it before asking for the percentile; the caller's order
// is left as it was.
double Median(std::vector<double> values) {
  if (values.empty()) {
    return NAN;
  }
  std::sort(values.begin(), values.end());
  return Percentile(values, 50);
}

// What the slices of the load's complete pairs come to per side, and the
// machine's swings, each process's own.
void SideFigures(const AbLoad& load, SliceLoadComparison* pCompared) {
  std::vector<double> swings;
  double medianFrame = NAN;
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    double frames = 0;
    double microsecs = 0;
    std::vector<double> allFrames;
    for (const AbLoadTrial& trial : load.trials) {
      std::vector<double> logRates;
      for (const auto& [number, pair] : SlicesByPair(trial)) {
        // Slices whose partner is missing are left out, so both sides are summed up over the same
        // pairs.
        if (PairCounts(pair)) {
          const SliceRecord& slice = *pair[side];
          frames += static_cast<double>(slice.frameMicrosecs.size());
          microsecs += std::accumulate(slice.frameMicrosecs.begin(), slice.frameMicrosecs.end(), 0.0);
          allFrames.insert(allFrames.end(), slice.frameMicrosecs.begin(), slice.frameMicrosecs.end());
          logRates.push_back(std::log(SliceRate(slice)));
        }
      }
      // The swing is the scatter of one side's rates within one trial, which takes two slices to
      // see. Trials are not pooled, so an offset between processes does not pass for a swing of
      // the machine.
      if (logRates.size() >= 2) {
        swings.push_back(LogPercent(std::sqrt(SampleVariance(logRates))));
      }
    }
    // All frames over all their time, so longer slices weigh more than in a mean of rates: 300
    // frames in 2,500,000 microseconds give 120 FPS.
    pCompared->meanFps[side] = frames > 0 ? frames / microsecs * 1e6 : NAN;
    const double median = Median(allFrames);
    // Keeps the slower side's median frame time; the first side's value replaces the initial not a
    // number.
    medianFrame = std::isnan(medianFrame) ? median : std::max(medianFrame, median);
  }
  pCompared->machineSwingPercent = Median(swings);
  pCompared->medianFrameMicrosecs = medianFrame;
}

SliceLoadComparison CompareLoad(const AbLoad& load) {
  SliceLoadComparison compared = {};
  compared.pLoad = &load;
  std::vector<std::vector<double>> trialRatios;
  std::vector<double> joined;
  for (const AbLoadTrial& trial : load.trials) {
    trialRatios.push_back(PairLogRatios(trial));
    joined.insert(joined.end(), trialRatios.back().begin(), trialRatios.back().end());
    // Counts trials that have a complete pair, not trials started, because ChooseInterval goes by
    // this number to decide whether an interval across trials is possible.
    compared.trials += trialRatios.back().empty() ? 0 : 1;
    // Holds on to the first failure among the load's trials; later ones do not overwrite it.
    if (compared.failed.empty()) {
      compared.failed = trial.failed;
    }
  }
  compared.pairs = static_cast<uint32_t>(joined.size());
  // Computed from the joined pairs even when the verdict's interval is taken across trials, so the
  // two can be set side by side.
  compared.withinProcesses = joined.size() >= 2 ? SeriesRatioInterval(joined, COMPARISON_CONFIDENCE) : UNKNOWN_INTERVAL;
  ChooseInterval(trialRatios, joined, compared.trials, &compared.interval, &compared.kind, &compared.estimate);
  const double withinVariance = WithinTrialVariance(trialRatios);
  // A log ratio is the difference of two slices, so its variance is about twice that of one slice;
  // halving gives the scatter of a single slice. A variance of 0.0008 becomes 0.0004, a spread of
  // 0.02 or about 2 %.
  compared.wanderPercent = LogPercent(std::sqrt(withinVariance / 2));
  compared.betweenProcessesPercent = BetweenProcessesPercent(trialRatios, withinVariance);
  // Needs the estimate, so it follows ChooseInterval. Without an interval the half width is not a
  // number, the comparison is false and the load is not marked.
  compared.wanders = compared.wanderPercent > HalfWidthPercent(compared.estimate);
  SideFigures(load, &compared);
  return compared;
}

// The trials (by number) in which every load of the score has a complete
// pair.
std::vector<uint32_t> ScoreTrials(const AbResults& results, const std::vector<size_t>& scored) {
  // A set, because the loads share trial numbers; it also hands them on in ascending order.
  std::set<uint32_t> numbers;
  for (const AbLoad& load : results.loads) {
    for (const AbLoadTrial& trial : load.trials) {
      numbers.insert(trial.trial);
    }
  }
  std::vector<uint32_t> counted;
  for (uint32_t number : numbers) {
    const bool every = std::all_of(scored.begin(), scored.end(), [&](size_t index) {
      const std::vector<AbLoadTrial>& trials = results.loads[index].trials;
      return std::any_of(trials.begin(), trials.end(), [&](const AbLoadTrial& trial) {
        return trial.trial == number && !PairLogRatios(trial).empty();
      });
    });
    if (every) {
      counted.push_back(number);
    }
  }
  return counted;
}

// Null when the load has no trial of that number. CompareScore and PairScores use the result
// without a check, which holds because ScoreTrials has found that trial in all the loads they ask
// about.
const AbLoadTrial* FindTrial(const AbLoad& load, uint32_t number) {
  for (const AbLoadTrial& trial : load.trials) {
    if (trial.trial == number) {
      return &trial;
    }
  }
  return nullptr;
}

// The per-slice-pair score: per trial and pair number that every load
// measured, the mean over loads of that pair's log ratio.
std::vector<double> PairScores(const AbResults& results, const std::vector<size_t>& scored,
                               const std::vector<uint32_t>& trials) {
  std::vector<double> scores;
  for (uint32_t number : trials) {
    std::map<uint32_t, std::vector<double>> byPair;
    for (size_t index : scored) {
      for (const PairRatio& ratio : PairRatios(*FindTrial(results.loads[index], number))) {
        byPair[ratio.pair].push_back(ratio.logRatio);
      }
    }
    for (const auto& [pair, ratios] : byPair) {
      // A load adds at most one ratio to a pair number, so a full count means that all scored
      // loads measured it. A mean over fewer would mix the loads' differences into the series.
      // Ratios of 0.02 and 0.04 from two loads score 0.03.
      if (ratios.size() == scored.size()) {
        scores.push_back(MeanOf(ratios));
      }
    }
  }
  return scores;
}

void CompareScore(const AbResults& results, SliceComparison* pComparison) {
  std::vector<size_t> scored;
  for (size_t index = 0; index < pComparison->loads.size(); ++index) {
    // The comparison's loads were added in the order of results.loads, so an index found here
    // serves for both lists. Loads without a complete pair stay out of the score.
    if (pComparison->loads[index].pairs > 0) {
      scored.push_back(index);
    }
  }
  // all_of over no loads is true, so without this guard ScoreTrials would count every trial when
  // there is nothing to score.
  const std::vector<uint32_t> trials = scored.empty() ? std::vector<uint32_t>{} : ScoreTrials(results, scored);
  pComparison->scoreTrials = static_cast<uint32_t>(trials.size());
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    double logSum = 0;
    for (size_t index : scored) {
      // The mean of logs makes the score a geometric mean: 100 and 400 FPS give 200. It covers all
      // complete pairs of the loads, while the score's ratio below keeps to trials that all of
      // them measured, so the two need not agree exactly.
      logSum += std::log(pComparison->loads[index].meanFps[side]);
    }
    pComparison->scoreFps[side] = scored.empty() ? NAN : std::exp(logSum / static_cast<double>(scored.size()));
  }
  std::vector<std::vector<double>> trialScores;
  for (uint32_t number : trials) {
    double sum = 0;
    for (size_t index : scored) {
      sum += MeanOf(PairLogRatios(*FindTrial(results.loads[index], number)));
    }
    // A list of one value per trial: the loads have been averaged already, and the trial counts as
    // a single observation.
    trialScores.push_back({sum / static_cast<double>(scored.size())});
  }
  std::vector<double> joined;
  for (const std::vector<double>& score : trialScores) {
    joined.push_back(score[0]);
  }
  // With enough trials their means are the series; with fewer, the pairs within them are. If no
  // pair number was measured by all the loads, the trials' means have to do.
  const std::vector<double> series =
      trials.size() >= MIN_TRIALS_FOR_INTERVAL ? joined : PairScores(results, scored, trials);
  ChooseInterval(trialScores, series.empty() ? joined : series, pComparison->scoreTrials, &pComparison->scoreInterval,
                 &pComparison->scoreKind, &pComparison->score);
}

SideDrift DriftOfSide(const AbResults& results, AbSide side) {
  std::vector<double> minutes;
  std::vector<double> offsets;
  for (const DriftPoint& point : SideDriftPoints(results, side)) {
    minutes.push_back(point.minutes);
    offsets.push_back(point.logOffset);
  }
  const LineFit fit = FitLine(minutes, offsets);
  SideDrift drift = {
      .trendPercentPerMinute = NAN, .intercept = NAN, .trendStandardError = NAN, .changePercent = NAN, .minutes = NAN};
  // Two points fix a line exactly and leave nothing to estimate its error from, so a trend takes
  // at least three.
  if (!fit.known || minutes.size() < 3) {
    return drift;
  }
  // The points come load by load and not in order of time, so the ends of the span have to be
  // searched for.
  const auto [first, last] = std::minmax_element(minutes.begin(), minutes.end());
  drift.minutes = *last - *first;
  drift.trendPercentPerMinute = LogPercent(fit.slope);
  drift.intercept = fit.intercept;
  drift.trendStandardError = 100.0 * fit.slopeStandardError;
  // The change over the whole span compounds the slope: -0.01 a minute is about -1.0 %, and over
  // 10 minutes -9.5 %, not -10 %.
  drift.changePercent = LogPercent(fit.slope * drift.minutes);
  return drift;
}

// Each complete pair's log ratio less its load's mean, at the pair's time;
// with enough trials one point a trial (its pairs' mean, at their mean
// time), since a trial's pairs share its processes' offset and only the
// trials are independent of each other.
void RatioDriftPoints(const AbResults& results, std::vector<double>* pMinutes, std::vector<double>* pOffsets) {
  std::map<uint32_t, std::vector<std::pair<double, double>>> byTrial;
  for (const AbLoad& load : results.loads) {
    std::vector<std::pair<uint32_t, PairRatio>> pairs;
    double sum = 0;
    for (const AbLoadTrial& trial : load.trials) {
      for (const PairRatio& ratio : PairRatios(trial)) {
        pairs.emplace_back(trial.trial, ratio);
        sum += ratio.logRatio;
      }
    }
    // A second pass, since the load's mean is known only when all its trials are in. Taking it off
    // lets loads with different ratios share one line. Points are filed by trial number, so the
    // loads of one trial end up together.
    for (const auto& [trial, ratio] : pairs) {
      byTrial[trial].emplace_back(ratio.minutes, ratio.logRatio - sum / static_cast<double>(pairs.size()));
    }
  }
  const bool perTrial = byTrial.size() >= MIN_TRIALS_FOR_INTERVAL;
  for (const auto& [trial, points] : byTrial) {
    double minutes = 0;
    double offset = 0;
    for (const auto& [pointMinutes, pointOffset] : points) {
      if (!perTrial) {
        pMinutes->push_back(pointMinutes);
        pOffsets->push_back(pointOffset);
      }
      // Dividing each term by the number of points adds up to the mean; the sums go unused when
      // points are passed on singly.
      minutes += pointMinutes / static_cast<double>(points.size());
      offset += pointOffset / static_cast<double>(points.size());
    }
    if (perTrial) {
      pMinutes->push_back(minutes);
      pOffsets->push_back(offset);
    }
  }
}

SliceDrift CompareDrift(const AbResults& results) {
  SliceDrift drift = {};
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    drift.sides[side] = DriftOfSide(results, static_cast<AbSide>(side));
  }
  std::vector<double> minutes;
  std::vector<double> offsets;
  RatioDriftPoints(results, &minutes, &offsets);
  const LineFit fit = FitLine(minutes, offsets);
  // The struct starts out zeroed, and a trend of 0 would read as measured. Not a number marks it
  // unknown, while apart stays false.
  drift.ratioTrendPercentPerMinute = NAN;
  if (fit.known && minutes.size() >= 3) {
    drift.ratioTrendPercentPerMinute = LogPercent(fit.slope);
    // The line uses up two degrees of freedom, its slope and its intercept, so 10 points leave 8.
    // The trend counts when the slope is more than t standard errors from 0 in either direction.
    const double t = StudentTQuantile(0.5 + COMPARISON_CONFIDENCE / 2, static_cast<double>(minutes.size()) - 2.0);
    drift.apart = std::fabs(fit.slope) > t * fit.slopeStandardError;
  }
  return drift;
}

// Each list of times per frame joined where every slice has it, else
// none: the split must hold a time per frame or nothing.
FrameSplit JoinedSplit(const std::vector<const SliceRecord*>& slices) {
  FrameSplit joined = {.threadCpuMicrosecs = {},
                       .processCpuMicrosecs = {},
                       .gpuMicrosecs = {},
                       .gpuBusyPercent = NAN,
                       .waitMicrosecs = {},
                       .waitCpuMicrosecs = {}};
  // The same rule is applied to the five lists in turn through pointers to members, so one list
  // can be dropped while the others are kept.
  for (std::vector<double> FrameSplit::*pTimes :
       {&FrameSplit::threadCpuMicrosecs, &FrameSplit::processCpuMicrosecs, &FrameSplit::gpuMicrosecs,
        &FrameSplit::waitMicrosecs, &FrameSplit::waitCpuMicrosecs}) {
    // A list shorter than the frames would shift later slices' times onto the wrong frames once
    // joined, so a single mismatch leaves the joined list empty.
    const bool everySlice = std::all_of(slices.begin(), slices.end(), [&](const SliceRecord* pSlice) {
      return (pSlice->split.*pTimes).size() == pSlice->frameMicrosecs.size();
    });
    for (const SliceRecord* pSlice : everySlice ? slices : std::vector<const SliceRecord*>{}) {
      (joined.*pTimes).insert((joined.*pTimes).end(), (pSlice->split.*pTimes).begin(), (pSlice->split.*pTimes).end());
    }
  }
  return joined;
}

// The side's complete slices of the trial as one repeat; no frames when it
// has none.
RepeatResult TrialRepeat(const AbLoadTrial& trial, AbSide side) {
  RepeatResult repeat = {};
  repeat.complete = true;
  std::vector<const SliceRecord*> slices;
  for (const SliceRecord& slice : trial.slices) {
    // A slice counts here by itself, without its partner, so a side's run can hold frames that the
    // comparison by pairs leaves out.
    if (slice.side == side && Counts(&slice)) {
      slices.push_back(&slice);
      repeat.frameMicrosecs.insert(repeat.frameMicrosecs.end(), slice.frameMicrosecs.begin(),
                                   slice.frameMicrosecs.end());
    }
  }
  repeat.startSeconds = slices.empty() ? NAN : slices[0]->startSeconds;
  repeat.split = JoinedSplit(slices);
  repeat.present.framesRendered = static_cast<uint32_t>(repeat.frameMicrosecs.size());
  return repeat;
}

LoadResult SideLoad(const AbLoad& load, AbSide side) {
  LoadResult result = {};
  result.name = load.name;
  result.keys = load.keys;
  result.settings = load.settings;
  result.trianglesPerFrame = NAN;
  result.verticesPerFrame = NAN;
  for (const AbLoadTrial& trial : load.trials) {
    RepeatResult repeat = TrialRepeat(trial, side);
    // A trial that gave this side no frames is no repeat, so the load may have fewer repeats than
    // the protocol's trials.
    if (repeat.frameMicrosecs.empty()) {
      continue;
    }
    const AbSetUp& setUp = trial.setUp[side];
    // The picture's validation is that of the first trial with frames, whatever later trials
    // found.
    if (result.repeats.empty()) {
      result.validation = setUp.validation;
    }
    // Tested apart from the validation: the first trial's set-up may lack the count, and a later
    // one can still supply it.
    if (std::isnan(result.trianglesPerFrame)) {
      result.trianglesPerFrame = setUp.trianglesPerFrame;
      result.verticesPerFrame = setUp.verticesPerFrame;
    }
    result.repeats.push_back(std::move(repeat));
  }
  return result;
}

RunResults SideAsRun(const AbResults& results, AbSide side) {
  RunResults run = {};
  run.gridmarkVersion = results.gridmarkVersion;
  run.sourceRevision = results.sourceRevision;
  run.startedAt = results.startedAt;
  run.loadList = results.loadList;
  run.standardList = results.standardList;
  run.loadsInList = static_cast<uint32_t>(results.loads.size());
  run.complete = results.complete;
  run.durationSeconds = results.protocol.durationSeconds;
  run.repeats = results.protocol.trials;
  run.warmUpSeconds = results.protocol.warmUpSeconds;
  run.warmUpFrames = results.protocol.warmUpFrames;
  run.system = results.sides[side].system;
  run.repeatsInRounds = true;
  for (const AbLoad& load : results.loads) {
    LoadResult result = SideLoad(load, side);
    if (!result.repeats.empty()) {
      run.loads.push_back(std::move(result));
      continue;
    }
    // A load without frames on this side is listed as unavailable, with the first failure its
    // trials recorded, or this general reason when there is none.
    std::string reason = "not measured";
    for (const AbLoadTrial& trial : load.trials) {
      if (!trial.failed.empty()) {
        reason = trial.failed;
        break;
      }
    }
    run.unavailableLoads.push_back({.name = load.name, .keys = load.keys, .reason = reason});
  }
  // Comes last, as it derives the statistics and the score from the repeats gathered above.
  ComputeResultStatistics(&run);
  return run;
}

}  // namespace

double SliceRate(const SliceRecord& slice) {
  const double microsecs = std::accumulate(slice.frameMicrosecs.begin(), slice.frameMicrosecs.end(), 0.0);
  return slice.frameMicrosecs.empty() || !(microsecs > 0)
             ? NAN
             : static_cast<double>(slice.frameMicrosecs.size()) / microsecs * 1e6;
}

std::vector<double> PairLogRatios(const AbLoadTrial& trial) {
  std::vector<double> ratios;
  for (const PairRatio& ratio : PairRatios(trial)) {
    ratios.push_back(ratio.logRatio);
  }
  return ratios;
}

double HalfWidthPercent(const RatioEstimate& estimate) {
  // Half the interval's width relative to the ratio: 0.98 to 1.04 about 1.01 gives 2.97 %. Not a
  // number without an interval.
  return std::isfinite(estimate.low) ? 100.0 * (estimate.high - estimate.low) / (2.0 * estimate.ratio) : NAN;
}

std::string BlocksText(SliceIntervalKind kind, const RatioInterval& interval) {
  switch (kind) {
    case ACROSS_TRIALS:
      return "trials";
    case BATCH_MEANS:
      // Block length first, then the number of blocks: "4x12" is 12 blocks of 4.
      return std::to_string(interval.blockLength) + "x" + std::to_string(interval.blocks);
    default:
      return "-";
  }
}

SliceComparison CompareSlices(const AbResults& results) {
  SliceComparison comparison = {};
  for (const AbLoad& load : results.loads) {
    comparison.loads.push_back(CompareLoad(load));
  }
  // Reads the pairs and mean rates that CompareLoad stored, so the loop above has to be complete.
  CompareScore(results, &comparison);
  comparison.drift = CompareDrift(results);
  return comparison;
}

std::vector<RunResults> AbSidesAsRuns(const AbResults& results) {
  return {SideAsRun(results, SIDE_A), SideAsRun(results, SIDE_B)};
}

std::vector<DriftPoint> SideDriftPoints(const AbResults& results, AbSide side) {
  std::vector<DriftPoint> points;
  for (const AbLoad& load : results.loads) {
    std::vector<DriftPoint> loadPoints;
    double logSum = 0;
    for (const AbLoadTrial& trial : load.trials) {
      for (const SliceRecord& slice : trial.slices) {
        if (slice.side == side && Counts(&slice)) {
          loadPoints.push_back(
              {.minutes = (slice.startSeconds + slice.endSeconds) / 2 / 60, .logOffset = std::log(SliceRate(slice))});
          logSum += loadPoints.back().logOffset;
        }
      }
    }
    for (DriftPoint& point : loadPoints) {
      // Offsets from the load's own mean log rate put fast and slow loads on one scale: rates of
      // 100 and 121 become -0.0953 and +0.0953. A load without points skips the loop, so the
      // division never meets a 0.
      point.logOffset -= logSum / static_cast<double>(loadPoints.size());
      points.push_back(point);
    }
  }
  return points;
}
