// An A/B run's slices: what they come to (B over A per load, its interval,
// wander, score, drift), the table, the results file that keeps them and the
// comparison page, on A/B runs made in the test.

#include "app/figures/comparison.h"
#include "app/figures/sliceComparison.h"
#include "app/figures/sliceTable.h"
#include "app/files/resultsJsonRead.h"
#include "app/files/resultsJsonWrite.h"
#include "app/records/abResults.h"
#include "app/records/schema.h"
#include "app/report/comparisonPage.h"
#include "app/report/html.h"
#include "app/run/resultsFiles.h"
#include "app/run/toolFiles.h"
#include "math/statistics.h"
#include "tests/resultsFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// A slice of `frames` equal frames at the rate.
SliceRecord Slice(uint32_t pair, AbSide side, double fps, double startSeconds, uint32_t frames = 20) {
  SliceRecord slice;
  slice.pair = pair;
  slice.side = side;
  slice.startSeconds = startSeconds;
  // Derived from the frames, not from the one second the protocol gives a slice: 20 frames at 100
  // a second end 0.2 s after the start.
  slice.endSeconds = startSeconds + frames / fps;
  slice.droppedMicrosecs = 1e6 / fps;
  // Equal frames make the slice's rate exact: at 100 frames a second each takes 10000
  // microseconds, so a test can predict a ratio without averaging.
  slice.frameMicrosecs.assign(frames, 1e6 / fps);
  return slice;
}

// Each side's rate of a load's slice: (load, trial, pair, side), all from 0.
using RateOf = std::function<double(size_t, uint32_t, uint32_t, AbSide)>;

// An A/B run of the loads, each trial measuring every load in pairs of
// slices one second apart, A first in odd pairs; its times run on over the
// trials as a run's do.
AbResults SyntheticAb(const std::vector<std::string>& loadNames, uint32_t trials, uint32_t pairs,
                      const RateOf& rateOf, double secondsBetweenTrials = 0) {
  AbResults results = {};
  results.startedAt = "2027-01-03T09:00:00Z";
  results.complete = true;
  // sliceSeconds must agree with the one second by which the slices' starts advance below, and
  // pairsPerLoad with the pairs made for each load and trial.
  results.protocol = {.trials = trials,
                      .sliceSeconds = 1,
                      .pairsPerLoad = pairs,
                      .durationSeconds = static_cast<double>(pairs),
                      .seed = 7,
                      .warmUpSeconds = 2,
                      .warmUpFrames = 30};
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    results.sides[side].name = AbSideName(static_cast<AbSide>(side));
    results.sides[side].system.glRenderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    results.sides[side].system.glVersion = "OpenGL ES 3.2 Mesa 22.3.6";
  }
  // B alone gets a changed environment, so the two sides differ in the table even though they
  // report the same renderer and GL version.
  results.sides[SIDE_B].environment = {"LP_NUM_THREADS=2"};
  double seconds = 0;
  for (const std::string& name : loadNames) {
    results.loads.push_back({.name = name, .keys = "", .settings = {}, .trials = {}});
  }
  for (uint32_t trial = 0; trial < trials; ++trial) {
    // The gap falls between trials and not before the first, so a run starts at 0 s whatever
    // secondsBetweenTrials is.
    seconds += trial > 0 ? secondsBetweenTrials : 0;
    for (size_t load = 0; load < loadNames.size(); ++load) {
      // Records count trials and pairs from 1, while rateOf is asked with both counted from 0; a
      // test's offsets[trial] therefore belongs to the record numbered trial + 1.
      AbLoadTrial measured = {.trial = trial + 1, .setUp = {}, .failed = "", .slices = {}};
      for (uint32_t pair = 0; pair < pairs; ++pair) {
        for (int place = 0; place < NUM_AB_SIDES; ++place) {
          // pair counts from 0 here, so pair 0 runs A then B and pair 1 runs B then A. Over the
          // four slices A stands at 0 s and 3 s and B at 1 s and 2 s, both 1.5 s on average, so a
          // steady drift of the machine favours neither side.
          const AbSide side = static_cast<AbSide>(pair % 2 == 0 ? place : 1 - place);
          measured.slices.push_back(Slice(pair + 1, side, rateOf(load, trial, pair, side), seconds));
          // Time moves on by the slice's nominal second, however long its frames take; one clock
          // runs through loads and trials, so no two slices share a start.
          seconds += 1;
        }
      }
      results.loads[load].trials.push_back(measured);
    }
  }
  return results;
}

// Each slice's rate times the share of it at its start.
void ScaleByTime(AbResults* pResults, const std::function<double(double, AbSide)>& shareAt) {
  for (AbLoad& load : pResults->loads) {
    for (AbLoadTrial& trial : load.trials) {
      for (SliceRecord& slice : trial.slices) {
        for (double& microsecs : slice.frameMicrosecs) {
          // Dividing the frame time multiplies the rate: a share of 0.5 turns 10000 microseconds
          // into 20000, half the rate. The slice's start and end are left as they were, so the
          // times that later shares are read from do not shift.
          microsecs /= shareAt(slice.startSeconds, slice.side);
        }
      }
    }
  }
}

// A small spread that repeats, so the figures are the same at every run.
double Wobble(uint32_t trial, uint32_t pair, AbSide side, double share = 0.002) {
  // Stays within share of 1, so by default a rate is off by 0.2 % at most. Side is part of the
  // phase, which keeps A's and B's deviations from cancelling in their ratio.
  return 1 + share * std::sin(1.7 * trial + 2.3 * pair + 0.9 * static_cast<int>(side));
}

// Runs print on a stream held in memory and returns what it wrote, so that the printing functions,
// which take a FILE*, can be checked as text.
template <typename Print>
std::string Captured(Print print) {
  char* pText = nullptr;
  size_t size = 0;
  // open_memstream sets pText and size only when the stream is flushed or closed, so neither may
  // be read before the fclose below.
  FILE* pStream = open_memstream(&pText, &size);
  print(pStream);
  fclose(pStream);
  // The buffer belongs to the caller once the stream is closed; it is copied into the string
  // before it is freed.
  const std::string text = pText;
  free(pText);
  return text;
}

// B is made 3 % slower than A with a wobble of 0.2 %, far less than the difference, so the
// interval must hold 0.97 and yet stay clear of 1.
TEST(AbSlices, AKnownRatioIsFoundAcrossTrialsAndItsIntervalLeavesOneOut) {
  const AbResults results = SyntheticAb({"cube"}, 5, 3, [](size_t, uint32_t trial, uint32_t pair, AbSide side) {
    return (side == SIDE_B ? 0.97 * 600 : 600) * Wobble(trial, pair, side);
  });
  const SliceComparison comparison = CompareSlices(results);
  ASSERT_EQ(comparison.loads.size(), 1u);
  const SliceLoadComparison& cube = comparison.loads[0];
  EXPECT_EQ(cube.kind, ACROSS_TRIALS);
  EXPECT_EQ(cube.trials, 5u);
  EXPECT_EQ(cube.pairs, 15u);
  // The interval rests on one mean per trial, so 5 trials leave 4 degrees of freedom; counting the
  // 15 pairs as independent would give 14 and an interval too narrow.
  EXPECT_DOUBLE_EQ(cube.interval.degreesOfFreedom, 4);
  EXPECT_NEAR(cube.estimate.ratio, 0.97, 0.002);
  EXPECT_LT(cube.estimate.low, 0.97);
  EXPECT_GT(cube.estimate.high, 0.97);
  // An interval wholly below 1 is what makes the difference significant.
  EXPECT_LT(cube.estimate.high, 1);
  EXPECT_EQ(cube.estimate.significance, SIGNIFICANT);
  EXPECT_NEAR(cube.meanFps[SIDE_A], 600, 2);
  EXPECT_NEAR(cube.meanFps[SIDE_B], 582, 2);
  // One load: the score is its ratio.
  EXPECT_NEAR(comparison.score.ratio, cube.estimate.ratio, 1e-12);
  EXPECT_EQ(comparison.score.significance, SIGNIFICANT);
  EXPECT_EQ(comparison.scoreTrials, 5u);
}

// The offsets shift all 12 pairs of a trial together, which only a comparison between trials can
// see. The expected figures are worked out here independently of CompareSlices, so a change to its
// method shows up as a mismatch.
TEST(AbSlices, TrialsThatDifferGiveTheIntervalAcrossTrialsWiderThanWithinProcesses) {
  // Identical sides but for what each pair of processes happens to be.
  const std::vector<double> offsets = {0.02, -0.01, 0.03, -0.02, 0.0};
  const AbResults results = SyntheticAb({"kid"}, 5, 12, [&](size_t, uint32_t trial, uint32_t pair, AbSide side) {
    // A runs at exactly 100, so a pair's log ratio is the trial's offset plus the log of B's
    // wobble and nothing else. That is the sum rebuilt by hand below.
    return side == SIDE_B ? 100 * std::exp(offsets[trial]) * Wobble(trial, pair, side, 0.03) : 100.0;
  });
  const SliceLoadComparison kid = CompareSlices(results).loads[0];
  // By hand: the trials' mean log ratios, Student's t with 4 degrees of
  // freedom.
  std::vector<double> means;
  for (uint32_t trial = 0; trial < 5; ++trial) {
    double sum = 0;
    for (uint32_t pair = 0; pair < 12; ++pair) {
      sum += offsets[trial] + std::log(Wobble(trial, pair, SIDE_B, 0.03));
    }
    means.push_back(sum / 12);
  }
  double mean = 0;
  for (double value : means) {
    mean += value / 5;
  }
  double squares = 0;
  for (double value : means) {
    squares += (value - mean) * (value - mean);
  }
  // 2.776 is the two-sided 95 % point of Student's t at 4 degrees of freedom. squares / 4 is the
  // variance of the five trial means, and the further / 5 makes it the variance of their mean.
  const double halfWidth = 2.7764451052 * std::sqrt(squares / 4 / 5);
  EXPECT_NEAR(kid.estimate.ratio, std::exp(mean), 1e-12);
  // The interval is symmetric in the logarithm, so its ends come from exp of mean minus and plus
  // halfWidth and lie unevenly about the ratio itself.
  EXPECT_NEAR(kid.estimate.low, std::exp(mean - halfWidth), 1e-9);
  EXPECT_NEAR(kid.estimate.high, std::exp(mean + halfWidth), 1e-9);
  EXPECT_EQ(kid.estimate.significance, NOT_SIGNIFICANT);
  ASSERT_TRUE(kid.withinProcesses.known);
  // The interval within processes is blind to the trials' offsets, so it must come out narrower;
  // taken for the result, it would claim more certainty than five pairs of processes give.
  EXPECT_LT(kid.withinProcesses.high - kid.withinProcesses.low, kid.estimate.high - kid.estimate.low);
  // The offsets spread by about 2 %, the pairs about their trial's mean by
  // 3 % / sqrt(2), of which each side's share is its wander.
  EXPECT_NEAR(kid.betweenProcessesPercent, 100 * std::sqrt(squares / 4), 0.2);
  // 3 % / sqrt(2) is about 2.1 % for a pair's ratio, and sharing that between two sides divides by
  // sqrt(2) again, which gives 1.5 %.
  EXPECT_NEAR(kid.wanderPercent, 1.5, 0.2);
}

// With fewer than three trials there are too few trial means for an interval, so the pairs are
// joined in time order and cut into blocks whose means take the trials' place. Both counts are run
// because two trials must be joined into one series.
TEST(AbSlices, OneOrTwoTrialsTakeBatchMeansOfTheJoinedPairs) {
  for (uint32_t trials : {1u, 2u}) {
    SCOPED_TRACE(trials);
    const AbResults results =
        SyntheticAb({"cube", "robot"}, trials, 30, [](size_t load, uint32_t trial, uint32_t pair, AbSide side) {
          return (load == 0 ? 600.0 : 30.0) * (side == SIDE_B ? 0.98 : 1.0) * Wobble(trial, pair, side);
        });
    const SliceComparison comparison = CompareSlices(results);
    const SliceLoadComparison& cube = comparison.loads[0];
    EXPECT_EQ(cube.kind, BATCH_MEANS);
    EXPECT_EQ(cube.pairs, 30 * trials);
    EXPECT_GE(cube.interval.blocks, MIN_BLOCKS);
    EXPECT_GE(cube.interval.blockLength, MIN_BLOCK_LENGTH);
    // Each block gives one mean, so the blocks count here as the trials do in the interval across
    // trials: 6 blocks would leave 5 degrees of freedom.
    EXPECT_DOUBLE_EQ(cube.interval.degreesOfFreedom, cube.interval.blocks - 1.0);
    // The text gives the length before the count: 6 blocks of 5 pairs read 5x6.
    EXPECT_EQ(BlocksText(cube.kind, cube.interval),
              std::to_string(cube.interval.blockLength) + "x" + std::to_string(cube.interval.blocks));
    EXPECT_NEAR(cube.estimate.ratio, 0.98, 0.002);
    EXPECT_EQ(cube.estimate.significance, SIGNIFICANT);
    // The score's series is per pair, over both loads.
    EXPECT_EQ(comparison.scoreKind, BATCH_MEANS);
    // The two loads do not double the series: the score has one value per pair number, so its
    // blocks cover 30 values for one trial and 60 for two, with none left over.
    EXPECT_EQ(comparison.scoreInterval.blockLength * comparison.scoreInterval.blocks, 30 * trials);
    EXPECT_NEAR(comparison.score.ratio, 0.98, 0.002);
    const std::string table = Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, comparison); });
    EXPECT_NE(table.find("batch means of the pairs in time order"), std::string::npos) << table;
  }
}

// A single pair still gives a ratio, 90 / 100, but nothing to measure its spread by, so the
// significance is unknown rather than absent.
TEST(AbSlices, OnePairHasARatioButNoInterval) {
  const AbResults results = SyntheticAb(
      {"cube"}, 1, 1, [](size_t, uint32_t, uint32_t, AbSide side) { return side == SIDE_B ? 90.0 : 100.0; });
  const SliceComparison comparison = CompareSlices(results);
  EXPECT_EQ(comparison.loads[0].kind, NO_INTERVAL);
  EXPECT_EQ(comparison.loads[0].estimate.significance, INTERVAL_UNKNOWN);
  EXPECT_NEAR(comparison.loads[0].estimate.ratio, 0.9, 1e-12);
  const std::string table = Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, comparison); });
  // The question mark after the ratio is how the table shows that no interval stands behind it.
  EXPECT_NE(table.find("0.900 ?"), std::string::npos) << table;
  EXPECT_NE(table.find("no interval (one pair) in 1"), std::string::npos) << table;
}

// A pair counts only when both of its slices are usable, since its log ratio needs both rates.
// Losing pairs 2 and 5 leaves 4 of the 6.
TEST(AbSlices, APairWithASliceCutShortOrWithoutFramesIsLeftOut) {
  AbResults results = SyntheticAb(
      {"cube"}, 1, 6, [](size_t, uint32_t, uint32_t, AbSide side) { return side == SIDE_B ? 95.0 : 100.0; });
  std::vector<SliceRecord>& slices = results.loads[0].trials[0].slices;
  // Pair 2's B slice cut short by a stop, at a rate far off; pair 5's A
  // slice drew no frame at all.
  for (SliceRecord& slice : slices) {
    if (slice.pair == 2 && slice.side == SIDE_B) {
      slice.complete = false;
      // One frame of a second is a rate of 1 against A's 100; were the pair kept, the ratio would
      // fall far below the 0.95 expected.
      slice.frameMicrosecs = {1e6};
    }
    if (slice.pair == 5 && slice.side == SIDE_A) {
      slice.frameMicrosecs.clear();
    }
  }
  EXPECT_EQ(PairLogRatios(results.loads[0].trials[0]).size(), 4u);
  const SliceLoadComparison cube = CompareSlices(results).loads[0];
  EXPECT_EQ(cube.pairs, 4u);
  // The pairs that remain are all exactly 95 to 100, so the tolerance can be tight enough to show
  // the slightest trace of a pair that should be out.
  EXPECT_NEAR(cube.estimate.ratio, 0.95, 1e-12);
  // The mean rates must pass over the cut slice as well, or B's would be pulled below 95 by its
  // rate of 1.
  EXPECT_NEAR(cube.meanFps[SIDE_B], 95, 1e-9);
}

// The score combines loads trial by trial, so a trial lacking one load would weigh the others
// differently from the rest. Such a trial drops out of the score whole, while the loads it did
// measure keep it for their own ratios.
TEST(AbSlices, ALoadATrialCouldNotSetUpIsLeftOutOfThatTrialAndOfItsScore) {
  AbResults results = SyntheticAb({"cube", "sampled"}, 4, 3, [](size_t, uint32_t trial, uint32_t pair, AbSide side) {
    return (side == SIDE_B ? 0.9 : 1.0) * 100 * Wobble(trial, pair, side);
  });
  // In trial 2 B could not set sampled up; the rest of its slices then
  // differ wildly, which the score must not see.
  AbLoadTrial& failed = results.loads[1].trials[1];
  failed.failed = "B could not set it up: the child was killed by signal 6 (Aborted)";
  failed.slices.clear();
  for (SliceRecord& slice : results.loads[0].trials[1].slices) {
    // A at 10000 and B at 100000 microseconds a frame make a ratio of 0.1 in this trial, so a
    // score that still took it in would land far from 0.9.
    slice.frameMicrosecs.assign(slice.frameMicrosecs.size(), slice.side == SIDE_B ? 1e5 : 1e4);
  }
  const SliceComparison comparison = CompareSlices(results);
  EXPECT_EQ(comparison.loads[1].trials, 3u);
  EXPECT_EQ(comparison.loads[1].failed, failed.failed);
  EXPECT_EQ(comparison.scoreTrials, 3u);
  // Three trials remain of four, which is still enough for an interval across trials.
  EXPECT_EQ(comparison.scoreKind, ACROSS_TRIALS);
  EXPECT_NEAR(comparison.score.ratio, 0.9, 0.002);
  const std::string table = Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, comparison); });
  EXPECT_NE(table.find("sampled left out of a trial: B could not set it up"), std::string::npos) << table;
}

// A load missing from every trial must not empty the score, as it would if the rule for a single
// failed trial were applied to it. It is taken out of the score altogether, and the other load's
// three trials stand.
TEST(AbSlices, ALoadNoTrialCouldSetUpIsNotComparedAndInNoScore) {
  AbResults results = SyntheticAb({"cube", "sampled"}, 3, 3, [](size_t, uint32_t trial, uint32_t pair, AbSide side) {
    return (side == SIDE_B ? 0.9 : 1.0) * 100 * Wobble(trial, pair, side);
  });
  for (AbLoadTrial& trial : results.loads[1].trials) {
    trial.failed = "B could not set it up: it answered: no multisampling";
    trial.slices.clear();
  }
  const SliceComparison comparison = CompareSlices(results);
  EXPECT_EQ(comparison.loads[1].estimate.significance, NOT_COMPARED);
  EXPECT_EQ(comparison.scoreTrials, 3u);
  // With sampled out, cube is the score's one load, and the score must equal its ratio.
  EXPECT_NEAR(comparison.score.ratio, comparison.loads[0].estimate.ratio, 1e-12);
  const std::string table = Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, comparison); });
  EXPECT_NE(table.find("sampled not compared: B could not set it up"), std::string::npos) << table;
  EXPECT_NE(table.find(", not compared 1"), std::string::npos) << table;
}

TEST(AbSlices, AProcessThatWandersAgainstTheOtherSideIsNamed) {
  // kid's pairs swing by 20 % one way and back within every trial, so the
  // trials agree and the interval is narrow; cube's processes differ from
  // trial to trial but hold still within each.
  const std::vector<double> offsets = {0.01, -0.01, 0.02, 0, -0.02};
  // Five trials give an interval across trials and one gives batch means; the wander has to be
  // found beside either.
  for (uint32_t trials : {5u, 1u}) {
    SCOPED_TRACE(trials);
    const AbResults results =
        SyntheticAb({"cube", "kid"}, trials, 30, [&](size_t load, uint32_t trial, uint32_t pair, AbSide side) {
          if (load == 0) {
            return side == SIDE_B ? 100 * std::exp(offsets[trial]) : 100.0;
          }
          // The logs alternate between plus and minus log 1.2, so over 30 pairs they sum to 0: the
          // swing leaves the trial's mean ratio near 1 and shows only in the spread of its pairs.
          const double swing = side == SIDE_B ? (pair % 2 == 0 ? 1.2 : 1 / 1.2) : 1.0;
          return 100 * swing * Wobble(trial, pair, side);
        });
    const SliceComparison comparison = CompareSlices(results);
    EXPECT_FALSE(comparison.loads[0].wanders);
    EXPECT_TRUE(comparison.loads[1].wanders);
    // Thirty values of plus and minus log 1.2 have a sample deviation of log 1.2 * sqrt(30 / 29),
    // about 0.185. Dividing by sqrt(2) gives one side's share, 0.131, and expm1 turns that into
    // 14.0 %.
    EXPECT_NEAR(comparison.loads[1].wanderPercent, 100 * std::expm1(std::log(1.2) * std::sqrt(30.0 / 29 / 2)), 0.5);
    const std::string table = Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, comparison); });
    EXPECT_NE(table.find("kid wanders by"), std::string::npos) << table;
    // A wander worth a warning is marked with an exclamation mark after its per cent sign.
    EXPECT_NE(table.find("%!"), std::string::npos) << table;
    EXPECT_EQ(table.find("cube wanders"), std::string::npos) << table;
    // Advice to run five trials is printed for the single-trial run and must be absent when five
    // were made already.
    EXPECT_EQ(table.find("--trials=5") != std::string::npos, trials == 1) << table;
  }
}

// A fall common to both sides leaves their ratio alone and is merely reported; a fall of one side
// moves the ratio with time, so it earns a warning. The table must hold exactly one of the two
// sentences.
TEST(AbSlices, DriftOnBothSidesAlikeIsSaidAndDriftApartIsWarnedOf) {
  struct Case {
    const char* pName;
    double fallPerMinute[NUM_AB_SIDES];
    bool apart;
  } cases[] = {
      {"both fall", {0.01, 0.01}, false},
      {"B alone falls", {0, 0.01}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pName);
    // 60 pairs of one load over 2 minutes: each slice's rate from its start.
    const AbResults results = SyntheticAb({"cube"}, 1, 60, [&](size_t, uint32_t trial, uint32_t pair, AbSide side) {
      // Both slices of a pair are given the time midway between their starts, so the order within
      // the pair adds no drift of its own. Pair 0 is at 0.5 s and pair 59 at 118.5 s.
      const double minutes = (2 * pair + 0.5) / 60;
      return 100 * std::exp(-c.fallPerMinute[side] * minutes) * Wobble(trial, pair, side);
    });
    const SliceComparison comparison = CompareSlices(results);
    for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
      // The trend is signed and in per cent a minute: a fall of 0.01 a minute reads as -1.
      EXPECT_NEAR(comparison.drift.sides[side].trendPercentPerMinute, -100 * c.fallPerMinute[side], 0.1);
    }
    EXPECT_EQ(comparison.drift.apart, c.apart);
    const std::string table = Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, comparison); });
    EXPECT_EQ(table.find("Warning: the sides drifted apart") != std::string::npos, c.apart) << table;
    EXPECT_EQ(table.find("fell on both sides alike") != std::string::npos, !c.apart) << table;
  }
}

// The machine's speed swinging by 1 % for tens of seconds on both sides
// alike, and each trial's B process a few per cent off its A, in no order:
// the ratio did not move, though the trials' 30 pairs each share their
// offset. B falling against A across the trials: it did.
TEST(AbSlices, TheRatioDriftsOnlyWhenBMovesAgainstA) {
  // These pull the trials apart by up to 10 % without a steady direction. Taking each trial's 30
  // pairs as independent evidence would make their slight slope look like a certain drift.
  const std::vector<double> offsets = {-0.04, 0.05, -0.03, 0.06, -0.01};
  struct Case {
    const char* pName;
    double bFallPerMinute;
    bool apart;
  } cases[] = {{"processes apart, swings on both sides", 0, false}, {"B falls 5 % a minute", 0.05, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pName);
    // Sixty slices of a second and a gap of 60 s put the trials 2 minutes apart, so the run spans
    // 9 minutes; in the second case B ends it at about 0.64 of its starting rate.
    AbResults results = SyntheticAb(
        {"cube"}, 5, 30,
        [&](size_t, uint32_t trial, uint32_t pair, AbSide side) {
          return 600.0 * (side == SIDE_B ? std::exp(offsets[trial]) : 1.0) * Wobble(trial, pair, side);
        },
        60);
    ScaleByTime(&results, [&](double seconds, AbSide side) {
      // The swing has a period of about 44 s and is the same for both sides. The slices of a pair
      // start a second apart, so it all but cancels in their ratio.
      return (1 + 0.01 * std::sin(seconds / 7)) * (side == SIDE_B ? std::exp(-c.bFallPerMinute * seconds / 60) : 1.0);
    });
    const SliceComparison comparison = CompareSlices(results);
    EXPECT_EQ(comparison.drift.apart, c.apart) << comparison.drift.ratioTrendPercentPerMinute;
    // The offsets' own trend: 0.007 a trial, a trial every 2 minutes.
    EXPECT_NEAR(comparison.drift.ratioTrendPercentPerMinute, 0.35 - 100 * c.bFallPerMinute, 0.5);
  }
}

// Load names, environments and renderer names are text from outside the table, and an escape
// sequence among them would act on the terminal. Each of the three is given a control character
// here and must come out as visible \x text.
TEST(AbSlices, TheTableNamesEachSidesRendererAndEscapesWhatTheChildrenSaid) {
  AbResults results = SyntheticAb(
      {"cu\x1b[2Jbe"}, 3, 2, [](size_t, uint32_t, uint32_t, AbSide side) { return side == SIDE_B ? 90.0 : 100.0; });
  results.sides[SIDE_B].environment = {"LD_PRELOAD=\x1b[2J"};
  results.sides[SIDE_B].system.glRenderer = "softpipe\x07";
  const std::string table =
      Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, CompareSlices(results)); });
  EXPECT_NE(table.find("A (no change): llvmpipe (LLVM 15.0.6, 256 bits), OpenGL ES 3.2 Mesa 22.3.6\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("B (LD_PRELOAD=\\x1b[2J): softpipe\\x07, OpenGL ES 3.2 Mesa 22.3.6\n"), std::string::npos)
      << table;
  EXPECT_NE(table.find("cu\\x1b[2Jbe"), std::string::npos) << table;
  // Looks for the raw escape byte anywhere, which also covers places that the exact lines above do
  // not.
  EXPECT_EQ(table.find('\x1b'), std::string::npos) << table;
  EXPECT_EQ(table.find("same renderer"), std::string::npos) << table;
  EXPECT_NE(table.find("3 trials, 2 pairs of 1 s slices a load each; seed 7"), std::string::npos) << table;
  // The same renderer on both sides of differing environments: said.
  results.sides[SIDE_B].system = results.sides[SIDE_A].system;
  const std::string same =
      Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, CompareSlices(results)); });
  EXPECT_NE(same.find("Both sides report the same renderer and GL version"), std::string::npos) << same;
}

TEST(AbSlices, FramesLongForTheirSlicesAreNamedWithTheSliceToTake) {
  // 0.55 frames a second is 1.8 s a frame, longer than the whole 1 s slice of the protocol.
  const AbResults results = SyntheticAb({"robot"}, 3, 2, [](size_t, uint32_t, uint32_t, AbSide) { return 0.55; });
  const std::string table =
      Captured([&](FILE* pStream) { PrintSliceComparison(pStream, results, CompareSlices(results)); });
  EXPECT_NE(table.find("robot's frames take 1.8 s"), std::string::npos) << table;
  // A slice of 8 s holds four whole frames of 1.8 s.
  EXPECT_NE(table.find("--slice=8 measures it better"), std::string::npos) << table;
}

// Every slice comes back as it was written, the cut one too; what they come
// to is written beside them and recomputed equal from what was read.
TEST(AbSlicesFile, EverySliceReadsBackAndTheComparisonIsRecomputedEqual) {
  const AbResults written = SmallSliceResults();
  const std::string text = AbResultsJson(written);
  AbResults read;
  std::string problem;
  ASSERT_TRUE(ParseAbResults(text, &read, &problem)) << problem;
  // Writing the read results again and comparing the text covers the whole file at once, the
  // comparison included. It also works for missing times, which are NaN and would not equal
  // themselves if the records were compared.
  EXPECT_EQ(AbResultsJson(read), text);

  // Close to the top of 64 bits: a reader that went through a double, exact only to 53 bits, would
  // return a rounded seed.
  EXPECT_EQ(read.protocol.seed, 18446744073709551557u);
  EXPECT_EQ(read.sides[SIDE_B].environment, written.sides[SIDE_B].environment);
  EXPECT_EQ(read.sides[SIDE_B].messages, written.sides[SIDE_B].messages) << "kept as said, escaped when printed";
  EXPECT_EQ(read.sides[SIDE_B].system.glRenderer, "softpipe");
  ASSERT_EQ(read.sides[SIDE_B].children.size(), 3u);
  EXPECT_TRUE(std::isnan(read.sides[SIDE_B].children[2].endSeconds));
  ASSERT_EQ(read.loads.size(), 2u);
  const AbLoadTrial& first = read.loads[0].trials[0];
  ASSERT_EQ(first.slices.size(), 4u);
  EXPECT_EQ(first.slices[1].side, SIDE_B);
  // Compared for exact equality, so the file must carry enough digits to restore each double.
  EXPECT_EQ(first.slices[0].frameMicrosecs, written.loads[0].trials[0].slices[0].frameMicrosecs);
  // A time missing within a list comes back as NaN in its own place, so the 2000 that follows
  // still belongs to the second frame.
  EXPECT_TRUE(std::isnan(first.slices[0].split.gpuMicrosecs[0]));
  EXPECT_EQ(first.slices[0].split.gpuMicrosecs[1], 2000);
  EXPECT_EQ(first.setUp[SIDE_A].validation.outcome, VALIDATION_PASSED);
  const SliceRecord& cut = read.loads[0].trials[1].slices[3];
  EXPECT_FALSE(cut.complete);
  // An incomplete slice may be empty; a complete one without frames is refused by the reader.
  EXPECT_TRUE(cut.frameMicrosecs.empty());
  EXPECT_EQ(read.loads[1].trials[0].failed, written.loads[1].trials[0].failed);
  EXPECT_FALSE(read.loads[1].trials[0].setUp[SIDE_B].ready);
  EXPECT_EQ(read.conditions.seconds, written.conditions.seconds);

  // Parsed here without the project's reader, so that the field names and values are checked as
  // another program would find them.
  const Json document = Json::parse(text);
  EXPECT_EQ(document["format"], AB_RESULTS_FORMAT_NAME);
  EXPECT_EQ(document["schemaVersion"], SLICES_SCHEMA_VERSION);
  const SliceComparison comparison = CompareSlices(written);
  const Json& cube = document["comparison"]["loads"][0];
  EXPECT_DOUBLE_EQ(cube["ratio"].get<double>(), comparison.loads[0].estimate.ratio);
  // Two trials of two pairs make four, less the one with the cut slice.
  EXPECT_EQ(cube["pairs"], 3) << "the pair with the cut slice is left out";
  EXPECT_EQ(cube["interval"], "batch means");
  EXPECT_TRUE(document["comparison"]["loads"][1]["ratio"].is_null()) << "sampled was never compared";
}

// One way to spoil a good results file: a label for the trace, the edit made in place, and a text
// that the reader's problem must contain. pApply is a plain function pointer, so the lambdas given
// for it cannot capture.
struct SliceDamage {
  const char* pName;
  void (*pApply)(Json*);
  const char* pProblem;
};

// Returns a reference into the document, so assigning through it changes the file under test. The
// slice is pair 1's A slice.
Json& FirstSlice(Json* pDocument) {
  return (*pDocument)["loads"][0]["trials"][0]["slices"][0];
}

TEST(AbSlicesFile, SlicesThatCannotBeAreRefusedNamingTheField) {
  // Besides wrong values, the table covers fields that are fine alone but contradict others.
  // Erasing one frame time leaves 2 frames beside 3 split times, and renaming the second slice's
  // side to A gives pair 1 two A slices and no B.
  const SliceDamage damages[] = {
      {"a side neither A nor B", [](Json* p) { FirstSlice(p)["side"] = "C"; },
       "loads[0].trials[0].slices[0].side is 'C', not A or B"},
      {"a pair beyond the protocol's", [](Json* p) { FirstSlice(p)["pair"] = 3; },
       "loads[0].trials[0].slices[0].pair is not a whole number from 1 to 2"},
      {"a frame time below zero", [](Json* p) { FirstSlice(p)["frameMicrosecs"][1] = -5; },
       "loads[0].trials[0].slices[0].frameMicrosecs[1] is not a frame time"},
      {"a frame time that is text", [](Json* p) { FirstSlice(p)["frameMicrosecs"][0] = "fast"; },
       "slices[0].frameMicrosecs[0] is not a frame time"},
      {"a complete slice without frames", [](Json* p) { FirstSlice(p)["frameMicrosecs"] = Json::array(); },
       "slices[0].frameMicrosecs holds no frame"},
      {"split times for other frames", [](Json* p) { FirstSlice(p)["frameMicrosecs"].erase(0); },
       "slices[0].split.threadCpuMicrosecs holds 3 times for 2 frames"},
      {"a slice that ends before it starts", [](Json* p) { FirstSlice(p)["endSeconds"] = 0.5; },
       "slices[0] ends before it starts"},
      {"a pair's slice of a side twice", [](Json* p) { (*p)["loads"][0]["trials"][0]["slices"][1]["side"] = "A"; },
       "loads[0].trials[0].slices[1] is pair 1's A slice a second time"},
      {"a trial twice", [](Json* p) { (*p)["loads"][0]["trials"][1]["trial"] = 1; },
       "loads[0].trials[1] is trial 1 a second time"},
      {"a trial beyond the protocol's", [](Json* p) { (*p)["loads"][0]["trials"][1]["trial"] = 3; },
       "loads[0].trials[1].trial is not a whole number from 1 to 2"},
      {"sides swapped", [](Json* p) { std::swap((*p)["sides"][0], (*p)["sides"][1]); }, "sides[0].name is 'B', not A"},
      {"a seed below zero", [](Json* p) { (*p)["protocol"]["seed"] = -1; }, "protocol.seed is not a whole number"},
      {"a slice of no time", [](Json* p) { (*p)["protocol"]["sliceSeconds"] = 0; },
       "protocol.sliceSeconds is not above 0"},
      {"a message not a text", [](Json* p) { (*p)["sides"][1]["messages"][0] = 7; },
       "sides[1].messages[0] is not a text"},
      {"a load twice", [](Json* p) { (*p)["loads"][1]["name"] = "cube"; },
       "loads[1].name 'cube' is given to an earlier load too"},
      {"a set-up missing", [](Json* p) { (*p)["loads"][0]["trials"][0]["setUp"].erase("B"); },
       "loads[0].trials[0].setUp.B is missing"},
      {"a version to come", [](Json* p) { (*p)["schemaVersion"] = RESULTS_SCHEMA_VERSION + 1; },
       "this gridmark reads versions 2 to"},
  };
  const Json document = Json::parse(AbResultsJson(SmallSliceResults()));
  for (const SliceDamage& damage : damages) {
    SCOPED_TRACE(damage.pName);
    // A fresh copy for each case, so one damage cannot hide or cause the problem reported for the
    // next.
    Json damaged = document;
    damage.pApply(&damaged);
    AbResults read;
    std::string problem;
    EXPECT_FALSE(ParseAbResults(damaged.dump(), &read, &problem));
    // Searched as a part of the message, so an entry may give just the telling piece of the path
    // and reason.
    EXPECT_NE(problem.find(damage.pProblem), std::string::npos) << problem;
  }
}

// A fresh folder for the files --compare reads.
class AbSlicesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to the literal, because mkdtemp overwrites the X's in place;
    // folder then keeps its own copy of the name.
    char folderTemplate[] = "/tmp/gridmark-abslicesXXXXXX";
    folder = mkdtemp(folderTemplate);
  }
  void TearDown() override {
    // rmdir removes an empty folder only, so a file that a test makes and does not add to written
    // would leave the folder behind.
    for (const std::string& path : written) {
      unlink(path.c_str());
    }
    rmdir(folder.c_str());
  }
  // Writes the text to a new file in the folder, notes it for TearDown and returns its full path.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::string problem;
    EXPECT_EQ(WriteNewFile(path, text, &problem), WRITTEN) << problem;
    written.push_back(path);
    return path;
  }
  std::string folder;
  std::vector<std::string> written;
};

// --compare takes an A/B file of slices as its two sides, each trial a
// repeat, and one of rounds as before; ParseAbResults points at --compare
// for the latter.
TEST_F(AbSlicesFolder, CompareReadsAFileOfSlicesAsTwoRunsAndOneOfRoundsAsBefore) {
  const std::string slices = Write("slices.json", AbResultsJson(SmallSliceResults()));
  std::vector<RunResults> runs;
  std::vector<std::string> names;
  std::string problem;
  ASSERT_TRUE(ReadRunsFile(slices, &runs, &names, &problem)) << problem;
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[SIDE_B].system.glRenderer, "softpipe");
  ASSERT_EQ(runs[SIDE_A].loads.size(), 1u);
  ASSERT_EQ(runs[SIDE_B].loads.size(), 1u);
  const LoadResult& cubeA = runs[SIDE_A].loads[0];
  ASSERT_EQ(cubeA.repeats.size(), 2u) << "one repeat a trial";
  // A's two slices of the first trial, three frames each, joined in order into one repeat.
  EXPECT_EQ(cubeA.repeats[0].frameMicrosecs, (std::vector<double>{2500, 2510, 2490, 2505, 2495, 2500}));
  EXPECT_DOUBLE_EQ(cubeA.repeats[1].startSeconds, 7.6);
  // Split times for half of the joined frames could not be matched to them, so the repeat carries
  // none at all.
  EXPECT_TRUE(cubeA.repeats[0].split.threadCpuMicrosecs.empty()) << "the second slice has no split times";
  EXPECT_DOUBLE_EQ(cubeA.trianglesPerFrame, 972);
  // Neither side has a slice of sampled: B could not set it up.
  for (const RunResults& run : runs) {
    ASSERT_EQ(run.unavailableLoads.size(), 1u);
    EXPECT_EQ(run.unavailableLoads[0].name, "sampled");
    EXPECT_EQ(run.unavailableLoads[0].reason, "B could not set it up: the child was killed by signal 6 (Aborted)");
  }
  const Comparison comparison = CompareRuns(runs);
  // Each run measured cube alone; the unavailable sampled still has its place in the comparison.
  ASSERT_EQ(comparison.loads.size(), 2u);
  // B's frames were some 4 % longer in both trials.
  EXPECT_EQ(comparison.loads[0].ratios[1].significance, SIGNIFICANT);
  // ratios[1] is the second run, B, over the first: frames 4 % longer mean a rate of 1 / 1.04,
  // about 0.96.
  EXPECT_NEAR(comparison.loads[0].ratios[1].ratio, 0.96, 0.01);

  // The macro is a string literal joined to the path at compile time, so the file is found
  // whatever folder the test is started from.
  const std::string rounds = GRIDMARK_SOURCE_DIR "/tests/ab-results-v6.json";
  ASSERT_TRUE(ReadRunsFile(rounds, &runs, &names, &problem)) << problem;
  // names and runs still held the first file's contents, so this also shows that reading replaces
  // the names instead of adding to them.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(runs[SIDE_B].loads[0].repeats.size(), 2u);
  std::ifstream stream(rounds);
  std::ostringstream text;
  text << stream.rdbuf();
  AbResults read;
  // The reader of slices refuses the older layout and names the command that does read it, so the
  // user is not left with a bare failure.
  EXPECT_FALSE(ParseAbResults(text.str(), &read, &problem));
  EXPECT_NE(problem.find("an A/B file of rounds (schema version 6, from before slices): gridmark --compare reads"),
            std::string::npos)
      << problem;
}

// The page draws each load's slices of both sides, trial by trial, and the
// drift; what the children said is shown printable; nothing is fetched.
TEST(AbSlicesPage, EachLoadHasAChartOfBothSidesSlicesAndTheDriftIsDrawn) {
  AbResults results = SmallSliceResults();
  const std::string page = AbReportHtml(results, CompareSlices(results));
  const size_t cube = page.find("aria-label=\"cube: slice rates over time\"");
  ASSERT_NE(cube, std::string::npos);
  // Cut out up to its closing tag, so that the same colours in another chart on the page cannot
  // satisfy the checks below.
  const std::string cubeChart = page.substr(cube, page.find("</svg>", cube) - cube);
  for (size_t side : {0u, 1u}) {
    EXPECT_NE(cubeChart.find(std::string("stroke=\"") + RunColour(side) + "\" stroke-width=\"3\""), std::string::npos)
        << "side " << side;
  }
  EXPECT_NE(cubeChart.find("trial 1,"), std::string::npos);
  EXPECT_NE(cubeChart.find("trial 2,"), std::string::npos);
  EXPECT_EQ(page.find("aria-label=\"sampled: slice rates over time\""), std::string::npos) << "sampled has no slice";
  EXPECT_NE(page.find("not compared: B could not set it up"), std::string::npos);
  EXPECT_NE(page.find("<h2>Drift</h2>"), std::string::npos);
  EXPECT_NE(page.find("both sides&#39; slices against their loads&#39; means"), std::string::npos) << page;
  EXPECT_NE(page.find("softpipe"), std::string::npos);
  EXPECT_NE(page.find("\\x1b[2J"), std::string::npos) << "the child's line, printable";
  // The raw escape byte must be nowhere on the page, while the check before it shows that the line
  // was kept in printable form and not dropped.
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_NE(page.find("Incomplete"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);

  // A cut slice with frames is drawn dashed.
  results.loads[0].trials[1].slices[3].frameMicrosecs = {2600, 2600};
  const std::string cut = AbReportHtml(results, CompareSlices(results));
  EXPECT_NE(cut.find("stroke-dasharray=\"3,3\""), std::string::npos);
}

// --prometheus of an A/B run of slices: each side's figures labelled with
// it, from its complete slices; a side incomplete with the run.
TEST_F(AbSlicesFolder, ThePrometheusFileHoldsBothSidesOfARunOfSlices) {
  const AbResults results = SmallSliceResults();
  const std::string path = folder + "/ab.prom";
  // Noted before the file is written: a failed ASSERT returns from the test at once, and TearDown
  // must still remove whatever was made.
  written.push_back(path);
  ASSERT_TRUE(WriteAbPrometheus(path.c_str(), results));
  std::ifstream stream(path);
  std::ostringstream text;
  text << stream.rdbuf();
  // The expected rates come from the same split into two runs that --compare uses, so the two
  // outputs cannot disagree about a side's mean.
  const std::vector<RunResults> sides = AbSidesAsRuns(results);
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    const std::string label = std::string("side=\"") + AbSideName(static_cast<AbSide>(side)) + "\"";
    // Completeness belongs to the whole run, so both sides report 0 although the slice that was
    // cut is B's or A's alone.
    const std::string complete = "gridmark_run_complete{" + label + "} 0\n";
    EXPECT_NE(text.str().find(complete), std::string::npos) << text.str();
    char fps[64];
    // 17 significant digits identify a double exactly, so the text can be compared with the file's
    // digit for digit; the newline in series keeps a longer number from matching.
    snprintf(fps, sizeof(fps), "%.17g", sides[side].loads[0].statistics.meanFps);
    const std::string series = "gridmark_load_frames_per_second{" + label +
                               ",load=\"cube\",framebuffer=\"1920x1080\",objects=\"81\"} " + fps + "\n";
    EXPECT_NE(text.str().find(series), std::string::npos) << series << text.str();
  }
  EXPECT_EQ(text.str().find("load=\"sampled\""), std::string::npos) << "neither side measured it";
}

}  // namespace
