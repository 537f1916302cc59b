#pragma once

// What an A/B run's slices (app/records/abResults.h) say of B against A.
//
// A slice's rate is its counted frames over their summed times. The two
// slices of a pair ran next to each other, so the log of their ratio,
// log rate B - log rate A, holds little of what the machine did meanwhile.
// Per load, B over A is the geometric mean of the pairs' ratios, each trial
// (a fresh pair of processes) weighing the same. With MIN_TRIALS_FOR_INTERVAL
// trials or more, its interval comes from the trials' own ratios, so that
// how much one pair of processes differs from the next is in it; with fewer,
// from batch means of the pairs joined in time order, which sees how long a
// process's speed stays off but speaks for those processes only. Only
// complete pairs count: both slices complete, with frames.

#include "app/figures/comparison.h"
#include "app/records/abResults.h"
#include "app/records/run.h"
#include "math/statistics.h"

#include <cstdint>
#include <string>
#include <vector>

// Below this many trials with the load, batch means give its interval.
constexpr uint32_t MIN_TRIALS_FOR_INTERVAL = 3;

enum SliceIntervalKind {
  FIRST_SLICE_INTERVAL_KIND = 0,
  ACROSS_TRIALS = 0,  // Student's t over the trials' mean log ratios
  BATCH_MEANS,        // the joined pairs, in blocks
  NO_INTERVAL,        // fewer than two pairs
  NUM_SLICE_INTERVAL_KINDS
};

struct SliceLoadComparison {
  const AbLoad* pLoad;
  RatioEstimate estimate;  // the verdict; NOT_COMPARED without a pair
  SliceIntervalKind kind;
  RatioInterval interval;  // the verdict's, with its degrees of freedom and blocks
  // Batch means of every pair joined, whatever the trials: against the
  // verdict's interval, how much the processes differ.
  RatioInterval withinProcesses;
  uint32_t trials;               // with a complete pair
  uint32_t pairs;                // complete, over the trials
  double meanFps[NUM_AB_SIDES];  // each side's counted frames over their times,
                                 // in the pairs
  // How far one process's rate moves against the other side's from pair to
  // pair, within a trial: the pooled spread of the pairs' log ratios about
  // their trial's mean, over the square root of 2; per cent; not a number
  // without a trial of two pairs.
  double wanderPercent;
  // How much the trials' ratios differ beyond what their own errors
  // explain; per cent; not a number below MIN_TRIALS_FOR_INTERVAL trials.
  double betweenProcessesPercent;
  // The median over processes of the spread of a process's own slice rates:
  // the machine's swings, which the pairing takes out.
  double machineSwingPercent;
  // The wander exceeds the interval's half-width: the interval holds it,
  // but one process against the other moved more than it resolves.
  bool wanders;
  // The largest of the sides' median frame times, against the slice.
  double medianFrameMicrosecs;
  // Why a trial did not measure the load, the first such; empty when none
  // failed.
  std::string failed;
};

// A side's drift over the run: each complete slice's log rate less its
// load's mean on that side, against the slice's middle.
struct SideDrift {
  double trendPercentPerMinute;  // not a number with fewer than three slices
  double intercept;              // of the line through the log rates' offsets, at minute 0
  double trendStandardError;     // per cent a minute
  double changePercent;          // the trend over the minutes
  double minutes;                // from the first slice's middle to the last's
};

struct SliceDrift {
  SideDrift sides[NUM_AB_SIDES];
  // The trend of B over A: the complete pairs' log ratios, each less its
  // load's mean, against time; with MIN_TRIALS_FOR_INTERVAL trials or more
  // one point a trial, as a trial's pairs share its processes' offset. Per
  // cent a minute; not a number short of three points.
  double ratioTrendPercentPerMinute;
  // That trend differs from none at 95 %: the ratio moved while the run went.
  bool apart;
};

struct SliceComparison {
  std::vector<SliceLoadComparison> loads;  // the results' loads, in their order
  // The geometric mean over loads of the pairs' ratios; only trials that
  // measured every load that any trial measured count. NOT_COMPARED when
  // none did.
  RatioEstimate score;
  SliceIntervalKind scoreKind;
  RatioInterval scoreInterval;
  uint32_t scoreTrials;
  double scoreFps[NUM_AB_SIDES];  // the geometric mean of the loads' mean FPS
  SliceDrift drift;
};

// A complete slice of a side: at its middle, in minutes from the run's
// start, its log rate less its load's mean log rate on that side.
struct DriftPoint {
  double minutes;
  double logOffset;
};

std::vector<DriftPoint> SideDriftPoints(const AbResults& results, AbSide side);

// The counted frames over their summed times; not a number without frames.
double SliceRate(const SliceRecord& slice);

// log rate B - log rate A of each complete pair of the trial, in the order
// of the pairs.
std::vector<double> PairLogRatios(const AbLoadTrial& trial);

SliceComparison CompareSlices(const AbResults& results);

// Each side as a run whose repeats are its trials: a trial's complete slices
// of a load joined as one repeat, starting at its first slice's start; a
// load the side never measured is not available, with the reason the
// trials give. What --compare and the files for other tools make of an A/B
// run, their rules unchanged.
std::vector<RunResults> AbSidesAsRuns(const AbResults& results);

// "trials", "6x5" (blocks of 6, 5 of them), or "-".
std::string BlocksText(SliceIntervalKind kind, const RatioInterval& interval);

// Half the interval's width over the ratio, in per cent; not a number when
// unknown.
double HalfWidthPercent(const RatioEstimate& estimate);
