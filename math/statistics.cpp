#include "math/statistics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MAX_FRACTION_TERMS = 500;
constexpr double FRACTION_PRECISION = 1e-15;
// Keeps the continued fraction's running terms off zero.
constexpr double TINY = 1e-300;
constexpr int QUANTILE_STEPS = 200;
// A lag-1 correlation above this is taken as this: blocks of some 120
// values, which no series gridmark measures outgrows.
constexpr double MAX_LAG_ONE = 0.95;

double AwayFromZero(double value) {
  return std::fabs(value) < TINY ? TINY : value;
}

// The continued fraction of the incomplete beta function (Abramowitz and
// Stegun 26.5.8), evaluated from the front with Lentz's method; it converges
// quickly for x below (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
  // c and d carry the ratios of successive numerators and denominators, and value is their running
  // product. The starting d already holds the first odd term, the one m = 0 would give.
  double c = 1.0;
  double d = 1.0 / AwayFromZero(1.0 - (a + b) * x / (a + 1.0));
  double value = d;
  for (int m = 1; m <= MAX_FRACTION_TERMS; ++m) {
    const double twoM = 2.0 * m;
    const double even = m * (b - m) * x / ((a + twoM - 1.0) * (a + twoM));
    d = 1.0 / AwayFromZero(1.0 + even * d);
    c = AwayFromZero(1.0 + even / c);
    value *= d * c;
    const double odd = -(a + m) * (a + b + m) * x / ((a + twoM) * (a + twoM + 1.0));
    d = 1.0 / AwayFromZero(1.0 + odd * d);
    c = AwayFromZero(1.0 + odd / c);
    const double step = d * c;
    value *= step;
    if (std::fabs(step - 1.0) < FRACTION_PRECISION) {
      break;
    }
  }
  return value;
}

// The regularised incomplete beta function I_x(a, b), given x and 1 - x
// separately so that neither loses its digits near 1.
double IncompleteBeta(double a, double b, double x, double oneMinusX) {
  // Both ends return before the logarithms below, which would be infinite there.
  if (x <= 0.0) {
    return 0.0;
  }
  if (oneMinusX <= 0.0) {
    return 1.0;
  }
  // Summed as logarithms because the gamma function itself overflows a double for arguments above
  // about 171.
  const double logFront = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) +
                          b * std::log(oneMinusX);
  // Past this point the fraction converges slowly, so the mirrored form 1 - I_(1-x)(b, a) is used.
  // For t = 1 with 10 degrees of freedom, a = 5 and b = 0.5 put the limit at 6 / 7.5 = 0.8; x = 10
  // / 11 lies above it and takes the mirrored path.
  if (x < (a + 1.0) / (a + b + 2.0)) {
    return std::exp(logFront) * BetaFraction(a, b, x) / a;
  }
  return 1.0 - std::exp(logFront) * BetaFraction(b, a, oneMinusX) / b;
}

// The values must not be empty, or this is 0 / 0. The callers here check for at least two, which
// Variance needs as well.
double Mean(const std::vector<double>& values) {
  double sum = 0.0;
  for (double value : values) {
    sum += value;
  }
  return sum / static_cast<double>(values.size());
}

// The sample variance, divided by n - 1.
double Variance(const std::vector<double>& values, double mean) {
  double squares = 0.0;
  for (double value : values) {
    squares += (value - mean) * (value - mean);
  }
  return squares / static_cast<double>(values.size() - 1);
}

Interval Unknown() {
  return {NAN, NAN, NAN, NAN, false};
}

// estimate +- t * standardError at the two-sided confidence.
Interval Around(double estimate, double standardError, double degreesOfFreedom, double confidence) {
  // Returning here also keeps the infinite degrees of freedom WelchInterval passes for two
  // constant sets away from the quantile.
  if (standardError == 0.0) {
    return {estimate, estimate, estimate, degreesOfFreedom, true};
  }
  // A confidence of 0.95 asks for the 0.975 quantile, leaving 2.5 % in each tail.
  const double reach = StudentTQuantile(0.5 + confidence / 2.0, degreesOfFreedom) * standardError;
  return {estimate, estimate - reach, estimate + reach, degreesOfFreedom, true};
}

// The lag-1 autocorrelation of the values, the usual estimate: lag-1
// products over the squares, both about the mean. 0 when they do not vary.
double LagOneCorrelation(const std::vector<double>& values, double mean) {
  double squares = 0.0;
  double products = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    squares += (values[i] - mean) * (values[i] - mean);
    if (i + 1 < values.size()) {
      products += (values[i] - mean) * (values[i + 1] - mean);
    }
  }
  return squares > 0.0 ? products / squares : 0.0;
}

// The estimate runs low by about (1 + 3 r) / n on a short series (Kendall),
// which would choose blocks too short just where the series can least
// afford it. Negative correlation needs no longer blocks than none.
double CorrectedLagOne(double lagOne, size_t count) {
  const double corrected = lagOne + (1.0 + 3.0 * lagOne) / static_cast<double>(count);
  return std::clamp(corrected, 0.0, MAX_LAG_ONE);
}

// How much the means of two neighbouring blocks of the given length
// correlate in a first-order autoregression of lag-1 correlation phi: their
// covariance phi (1 - phi^b)^2 / (1 - phi)^2 over b times a block mean's
// variance, both in units of the values' variance over b^2.
double BlockMeansCorrelation(double phi, double blockLength) {
  if (phi <= 0.0) {
    return 0.0;
  }
  const double rest = 1.0 - std::pow(phi, blockLength);
  return phi * rest * rest / (blockLength * (1.0 - phi * phi) - 2.0 * phi * rest);
}

uint32_t NeededBlockLength(double phi, size_t count) {
  uint32_t length = MIN_BLOCK_LENGTH;
  while (length < count && BlockMeansCorrelation(phi, length) > MAX_BLOCK_CORRELATION) {
    length += 1;
  }
  return length;
}

// Means of k blocks that share the values out evenly, the first ones
// shorter where they do not divide.
std::vector<double> BlockMeans(const std::vector<double>& values, size_t blocks) {
  std::vector<double> means;
  for (size_t block = 0; block < blocks; ++block) {
    const size_t begin = block * values.size() / blocks;
    const size_t end = (block + 1) * values.size() / blocks;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
      sum += values[i];
    }
    means.push_back(sum / static_cast<double>(end - begin));
  }
  return means;
}

// Neighbouring blocks' means that correlate by rho make the blocks' variance
// run low by 1 - 2 rho / k, and the mean's variance high by
// 1 + 2 rho (k - 1) / k: the factor that makes up for both.
double SharedVarianceFactor(double rho, double blocks) {
  return (1.0 + 2.0 * rho * (blocks - 1.0) / blocks) / (1.0 - 2.0 * rho / blocks);
}

RatioInterval UnknownRatio() {
  return {NAN, NAN, NAN, NAN, 0, 0, NAN, false, false};
}

RatioInterval RatioOf(const Interval& logInterval, uint32_t blockLength, uint32_t blocks, double lagOne,
                      bool blocksCorrelated) {
  return {std::exp(logInterval.estimate), std::exp(logInterval.low), std::exp(logInterval.high),
          logInterval.degreesOfFreedom, blockLength, blocks, lagOne, blocksCorrelated, true};
}

}  // namespace

double StudentTDistribution(double t, double degreesOfFreedom) {
  // P(|T| > |t|) = I_x(v / 2, 1 / 2) with x = v / (v + t^2).
  const double square = t * t;
  const double x = degreesOfFreedom / (degreesOfFreedom + square);
  // Not computed as 1 - x: with t = 1e-9 and 10 degrees of freedom x rounds to exactly 1, and the
  // difference would be 0 instead of 1e-19.
  const double oneMinusX = square / (degreesOfFreedom + square);
  const double bothTails = IncompleteBeta(degreesOfFreedom / 2.0, 0.5, x, oneMinusX);
  return t >= 0 ? 1.0 - bothTails / 2.0 : bothTails / 2.0;
}

double StudentTQuantile(double probability, double degreesOfFreedom) {
  // Written as negated comparisons so that NaN arguments are refused too.
  if (!(probability > 0.0 && probability < 1.0) || !(degreesOfFreedom > 0.0)) {
    return NAN;
  }
  // The distribution is symmetric about 0, so the search below handles the upper half alone. The
  // recursion goes one level deep, since 1 - probability is then above 0.5.
  if (probability < 0.5) {
    return -StudentTQuantile(1.0 - probability, degreesOfFreedom);
  }
  // The distribution rises monotonically: bracket the quantile, then halve
  // the bracket until it is as narrow as a double can tell.
  double low = 0.0;
  double high = 1.0;
  // For probability 0.975 and 10 degrees of freedom high goes 1, 2, 4 and low ends at 2, around
  // the quantile 2.228.
  while (StudentTDistribution(high, degreesOfFreedom) < probability && high < 1e300) {
    low = high;
    high *= 2.0;
  }
  // The width is relative to high, so at probability 0.5, where low stays 0, the step limit ends
  // the loop with a result next to 0.
  for (int step = 0; step < QUANTILE_STEPS && high - low > 1e-13 * high; ++step) {
    const double middle = (low + high) / 2.0;
    (StudentTDistribution(middle, degreesOfFreedom) < probability ? low : high) = middle;
  }
  return (low + high) / 2.0;
}

Interval MeanInterval(const std::vector<double>& values, double confidence) {
  if (values.size() < 2) {
    return Unknown();
  }
  const double mean = Mean(values);
  const double count = static_cast<double>(values.size());
  return Around(mean, std::sqrt(Variance(values, mean) / count), count - 1.0, confidence);
}

Interval WelchInterval(const std::vector<double>& first, const std::vector<double>& second, double confidence) {
  if (first.size() < 2 || second.size() < 2) {
    return Unknown();
  }
  const double firstMean = Mean(first);
  const double secondMean = Mean(second);
  const double firstCount = static_cast<double>(first.size());
  const double secondCount = static_cast<double>(second.size());
  // Each mean's variance.
  const double a = Variance(first, firstMean) / firstCount;
  const double b = Variance(second, secondMean) / secondCount;
  // Two sets of five with equal variances give 4a^2 / (2a^2 / 4) = 8, the same as 5 + 5 - 2;
  // unequal variances give fewer.
  const double degreesOfFreedom =
      a + b == 0.0 ? INFINITY : (a + b) * (a + b) / (a * a / (firstCount - 1.0) + b * b / (secondCount - 1.0));
  return Around(secondMean - firstMean, std::sqrt(a + b), degreesOfFreedom, confidence);
}

LineFit FitLine(const std::vector<double>& x, const std::vector<double>& y) {
  LineFit fit = {NAN, NAN, NAN, false};
  if (x.size() != y.size() || x.size() < 2) {
    return fit;
  }
  const double xMean = Mean(x);
  const double yMean = Mean(y);
  double xSquares = 0.0;
  double products = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    xSquares += (x[i] - xMean) * (x[i] - xMean);
    products += (x[i] - xMean) * (y[i] - yMean);
  }
  // All x equal, or a NaN among them, leaves no slope to find.
  if (!(xSquares > 0.0)) {
    return fit;
  }
  fit.slope = products / xSquares;
  fit.intercept = yMean - fit.slope * xMean;
  fit.known = true;
  // Two points lie exactly on their line and say nothing about its error. For x = 0, 1, 2 and y =
  // 0, 1, 3 the slope is 1.5, the squared residuals add up to 1/6, and the error is sqrt(1/6 / 1 /
  // 2), about 0.289.
  if (x.size() > 2) {
    double residualSquares = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double residual = y[i] - fit.intercept - fit.slope * x[i];
      residualSquares += residual * residual;
    }
    fit.slopeStandardError = std::sqrt(residualSquares / static_cast<double>(x.size() - 2) / xSquares);
  }
  return fit;
}

RatioInterval SeriesRatioInterval(const std::vector<double>& logRatios, double confidence) {
  const size_t count = logRatios.size();
  if (count < 2) {
    return UnknownRatio();
  }
  const double mean = Mean(logRatios);
  const double lagOne = LagOneCorrelation(logRatios, mean);
  const double phi = CorrectedLagOne(lagOne, count);
  const uint32_t needed = NeededBlockLength(phi, count);
  const size_t blocks = std::max(count / needed, std::min<size_t>(MIN_BLOCKS, count));
  const std::vector<double> means = BlockMeans(logRatios, blocks);
  const double blockCount = static_cast<double>(blocks);
  const double rho = BlockMeansCorrelation(phi, static_cast<double>(count) / blockCount);
  const double variance = Variance(means, Mean(means)) * SharedVarianceFactor(rho, blockCount);
  const Interval logInterval = Around(mean, std::sqrt(variance / blockCount), blockCount - 1.0, confidence);
  return RatioOf(logInterval, static_cast<uint32_t>(count / blocks), static_cast<uint32_t>(blocks), lagOne,
                 rho > MAX_BLOCK_CORRELATION);
}

RatioInterval TrialsRatioInterval(const std::vector<std::vector<double>>& trialLogRatios, double confidence) {
  std::vector<double> trialMeans;
  for (const std::vector<double>& trial : trialLogRatios) {
    if (!trial.empty()) {
      trialMeans.push_back(Mean(trial));
    }
  }
  const Interval logInterval = MeanInterval(trialMeans, confidence);
  if (!logInterval.known) {
    return UnknownRatio();
  }
  return RatioOf(logInterval, 0, static_cast<uint32_t>(trialMeans.size()), NAN, false);
}
