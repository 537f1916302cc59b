#pragma once

// What a handful of repeated measurements can say: whether two sets of them
// differ (Welch's t interval), whether their mean differs from zero (Student's
// t interval), and how they trend over time (a least-squares line); and what
// a long series of paired ratios says when neighbouring pairs are alike, as
// slices of a frame rate that wanders for seconds at a time are. The
// Student t distribution is computed here from the regularised incomplete
// beta function, so that intervals hold for any degrees of freedom, fractions
// included, as Welch's test gives them.

#include <cstdint>
#include <vector>

// The probability that a Student t variable with the given degrees of freedom
// (more than 0) lies below t.
double StudentTDistribution(double t, double degreesOfFreedom);

// The t below which that probability (0 < probability < 1) lies: the
// quantile, accurate to about 1e-10.
double StudentTQuantile(double probability, double degreesOfFreedom);

// An interval around an estimate. Not known (all not a number) when the
// values cannot tell: too few of them.
struct Interval {
  double estimate;
  double low;
  double high;
  double degreesOfFreedom;
  bool known;
};

// The mean of the values and its two-sided confidence interval (0.95 for
// 95 %), from Student's t with n - 1 degrees of freedom. Needs two values.
Interval MeanInterval(const std::vector<double>& values, double confidence);

// The difference of the means, second minus first, with Welch's confidence
// interval: each set keeps its own variance, and the degrees of freedom are
// Welch and Satterthwaite's. Needs two values in each set. When neither set
// varies at all the interval is the difference itself.
Interval WelchInterval(const std::vector<double>& first, const std::vector<double>& second, double confidence);

// The least-squares line y = intercept + slope x. The slope's standard error
// needs three points (n - 2 degrees of freedom); the line needs two distinct x.
struct LineFit {
  double slope;
  double intercept;
  double slopeStandardError;  // not a number with fewer than three points
  bool known;
};

LineFit FitLine(const std::vector<double>& x, const std::vector<double>& y);

// B over A from the logarithms of paired ratios (log B - log A of each pair),
// with its interval; all not a number when not known.
struct RatioInterval {
  double ratio;  // the geometric mean of the pairs' ratios
  double low;
  double high;
  double degreesOfFreedom;
  // Batch means: the values in a block (the shortest, as the blocks share the
  // series out as evenly as they can) and the blocks. Across trials: 0, and
  // the trials, each a block of its own.
  uint32_t blockLength;
  uint32_t blocks;
  double lagOneCorrelation;  // of the series as it came; not a number across trials
  // The series was too short for blocks as long as its correlation asks: the
  // interval makes up for what neighbouring blocks still share, from that
  // correlation, and is less sure than its level says.
  bool blocksCorrelated;
  bool known;
};

// Batch means' blocks hold this many values at least, and a series makes
// this many blocks at least; neighbouring blocks' means may correlate this
// much.
constexpr uint32_t MIN_BLOCK_LENGTH = 5;
constexpr uint32_t MIN_BLOCKS = 5;
constexpr double MAX_BLOCK_CORRELATION = 0.1;

// The interval of a series whose neighbours may be correlated, by batch
// means: the series cut into blocks long enough that the blocks' means are
// nearly independent, and Student's t on those means with blocks - 1 degrees
// of freedom. The block length comes from the series' lag-1 autocorrelation
// taken as that of a first-order autoregression: the shortest, at least
// MIN_BLOCK_LENGTH, whose neighbouring means correlate by no more than
// MAX_BLOCK_CORRELATION; what they still share widens the interval by the
// factor it costs the blocks' variance. There are MIN_BLOCKS at least, the
// blocks shorter where the series is short. Needs two values. On white noise
// it is the t interval of blocks of MIN_BLOCK_LENGTH; the naive t of all the
// values would call a series with lag-1 correlation 0.8 three times surer
// than it is.
RatioInterval SeriesRatioInterval(const std::vector<double>& logRatios, double confidence);

// The interval across trials, each a fresh pair of processes: Student's t on
// the trials' own mean log ratios, trials - 1 degrees of freedom, so that how
// much one pair of processes differs from the next is in it, whatever the
// correlation within each. Trials without a value are left out; needs two
// with values.
RatioInterval TrialsRatioInterval(const std::vector<std::vector<double>>& trialLogRatios, double confidence);
