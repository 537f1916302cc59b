#pragma once

#include <vector>

// A round: every load of the list measured once.
struct RoundFigures {
  // When it ran: the mean of the middles of its loads' measured stretches, in
  // seconds from the run's start; not a number where the file has no times.
  double seconds;
  double score;  // the geometric mean of its loads' frame rates
};

// How the run's speed moved while it ran, from its rounds
// (app/figures/drift.h).
struct Drift {
  std::vector<RoundFigures> rounds;  // the rounds in which every load was measured
  // The least-squares trend of the rounds' scores (of their logarithm,
  // against time), in per cent a minute; not a number when unknown.
  double trendPercentPerMinute;
  double minutes;        // from the first round to the last
  double changePercent;  // the trend over those minutes
  // The loads' own trends agree on a direction: their mean differs from zero
  // at 95 % (a single load: its trend's own interval excludes zero).
  bool loadsAgree;
  // The change over the run exceeds the spread of the rounds' scores and the
  // loads agree: the machine's speed moved, and comparisons with runs made at
  // other times are unreliable.
  bool warning;
};
