/*
 * Prints the comparison of an A/B run as text: who the sides are, how the run was made, a table
 * with a row a load, its legend, then notes, score, drift and verdict counts. The figures come
 * ready in a SliceComparison; the code here formats them, picks which sentences apply and works
 * out small things such as the advised slice length. PrintSliceComparison is the entry and fixes
 * the order, while the helpers above it build cells or write one section each to the stream. They
 * share no state beyond the stream and the two structures passed in.
 */
#include "app/figures/sliceTable.h"

#include "app/figures/drift.h"
#include "app/figures/numberText.h"
#include "app/figures/printedTable.h"
#include "formats/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Frames longer than this share of a slice leave it few frames, and the
// dropped one costs as much again.
constexpr double LONG_FRAME_SHARE_OF_SLICE = 0.25;
// The slice advised for such a load holds this many of its frames.
constexpr double ADVISED_FRAMES_A_SLICE = 4;
// The trials advised where one pair of processes cannot show how much
// processes differ.
constexpr int ADVISED_TRIALS = 5;

// pLoad points into the results the comparison was made from, so those must still be alive
// whenever a table or note is printed.
std::string LoadName(const SliceLoadComparison& load) {
  return TerminalText(load.pLoad->name);
}

// A ratio that is not finite gives a dash, with two blanks in place of the space and mark that
// follow a number, to keep the column lined up.
std::string RatioCell(const RatioEstimate& estimate) {
  if (!std::isfinite(estimate.ratio)) {
    return "-  ";
  }
  return FormatNumber("%.3f", estimate.ratio) + " " + SignificanceMark(estimate.significance);
}

// The degrees of freedom belong to the verdict's interval, not to withinProcesses: five trials
// compared across trials show 4.
std::string DegreesCell(const SliceLoadComparison& load) {
  return load.interval.known ? FormatNumber("%.0f", load.interval.degreesOfFreedom) : "-";
}

// The blank takes the place of the "!" so that the figures line up in both cases; the heading
// "wander " ends in a blank for the same reason.
std::string WanderCell(const SliceLoadComparison& load) {
  return FormatPercent(load.wanderPercent) + (load.wanders ? "!" : " ");
}

// The first row is the heading. Each load's row must give its eight cells in the same order, so a
// new column needs a change in both places.
std::vector<std::vector<std::string>> SliceRows(const SliceComparison& comparison) {
  std::vector<std::vector<std::string>> rows = {
      {"load", "A FPS", "B FPS", "B/A", "95% interval", "df", "blocks", "wander "}};
  for (const SliceLoadComparison& load : comparison.loads) {
    rows.push_back({LoadName(load), FormatFps(load.meanFps[SIDE_A]), FormatFps(load.meanFps[SIDE_B]),
                    RatioCell(load.estimate), IntervalText(load.estimate), DegreesCell(load),
                    BlocksText(load.kind, load.interval), WanderCell(load)});
  }
  return rows;
}

void PrintSides(FILE* pStream, const AbResults& results) {
  for (const AbSideRecord& side : results.sides) {
    const bool known = !side.system.glRenderer.empty();
    fprintf(pStream, "%s: %s%s%s\n", AbSideLabel(side).c_str(),
            known ? TerminalText(side.system.glRenderer).c_str() : "no renderer reported", known ? ", " : "",
            TerminalText(side.system.glVersion).c_str());
  }
  const SystemDescription& a = results.sides[SIDE_A].system;
  const SystemDescription& b = results.sides[SIDE_B].system;
  // The note needs different environments, as equal ones give no reason to expect another driver.
  // The test for an empty renderer matters because two sides that reported nothing would otherwise
  // compare as equal.
  if (results.sides[SIDE_A].environment != results.sides[SIDE_B].environment && !a.glRenderer.empty() &&
      a.glRenderer == b.glRenderer && a.glVersion == b.glVersion) {
    fprintf(pStream,
            "Both sides report the same renderer and GL version: if B was to use another driver or build, its "
            "environment did not take effect.\n");
  }
}

// Takes the highest trial number found under any load, so a trial counts even if only one load has
// a record of it. Without any trials the result is 0.
uint32_t TrialsRun(const AbResults& results) {
  uint32_t trials = 0;
  for (const AbLoad& load : results.loads) {
    for (const AbLoadTrial& trial : load.trials) {
      trials = std::max(trials, trial.trial);
    }
  }
  return trials;
}

void PrintProtocol(FILE* pStream, const AbResults& results) {
  const AbProtocol& protocol = results.protocol;
  const uint32_t run = TrialsRun(results);
  // A run that stopped early shows both numbers: 3 trials out of 5 planned give "3 of 5 trials".
  // The plural follows the planned number, not the one reached.
  const std::string trials =
      run == protocol.trials ? std::to_string(run) : std::to_string(run) + " of " + std::to_string(protocol.trials);
  fprintf(pStream, "%s trial%s, %u pairs of %s s slices a load each; seed %llu%s\n\n", trials.c_str(),
          protocol.trials == 1 ? "" : "s", protocol.pairsPerLoad, FormatNumber("%g", protocol.sliceSeconds).c_str(),
          static_cast<unsigned long long>(protocol.seed), results.complete ? "" : "; incomplete");
}

// The part on batch means appears only if some load's interval came from them. Its "fewer than 3
// trials" is MIN_TRIALS_FOR_INTERVAL written out, so the two must change together.
void PrintLegend(FILE* pStream, const SliceComparison& comparison) {
  bool anyBatch = false;
  for (const SliceLoadComparison& load : comparison.loads) {
    anyBatch = anyBatch || load.kind == BATCH_MEANS;
  }
  fprintf(pStream,
          "\nFPS: each side's slices' mean rate. B/A: the geometric mean of the paired slices' ratios, its 95%% "
          "interval across the trials' own ratios (df trials - 1)%s: ~ holds 1, not significant; ? one pair, no "
          "interval. wander: how much a process's rate moves against the other side's from slice to slice; ! more than "
          "its interval resolves.\n",
          anyBatch ? ", or with fewer than 3 trials from batch means of the pairs in time order (blocks: pairs a block "
                     "x blocks, df blocks - 1), which speaks for those processes only"
                   : "");
}

// A load can get several of these notes, or none, as each condition is tested on its own.
void PrintLoadNotes(FILE* pStream, const AbResults& results, const SliceComparison& comparison) {
  for (const SliceLoadComparison& load : comparison.loads) {
    if (load.wanders) {
      // With a single trial the sentence ends in advice to run more, since pairs from one pair of
      // processes hold nothing about how others would differ. From two trials on it just ends.
      fprintf(pStream,
              "%s wanders by %s within a process against the other side; its interval (\u00b1%s) holds that%s\n",
              LoadName(load).c_str(), FormatPercent(load.wanderPercent).c_str(),
              FormatPercent(HalfWidthPercent(load.estimate)).c_str(),
              load.trials < 2 ? ("; one pair of processes cannot show how much processes differ: --trials=" +
                                 std::to_string(ADVISED_TRIALS))
                                    .c_str()
                              : ".");
    }
    if (load.interval.known && load.interval.blocksCorrelated) {
      fprintf(
          pStream,
          "%s's pairs stay alike for longer than its %u pairs allow blocks for: its interval is less sure than 95%%.\n",
          LoadName(load).c_str(), load.pairs);
    }
    const double frameSeconds = load.medianFrameMicrosecs / 1e6;
    // With slices of 0.5 s the limit is 0.125 s. A median frame of 0.3 s passes it, and the advice
    // is 4 * 0.3 = 1.2, rounded up to 2 s. As 0.25 times 4 is 1, the advised slice is always
    // longer than the present one; lowering either constant alone would lose that. A median that
    // is not a number fails the test and prints nothing.
    if (frameSeconds > LONG_FRAME_SHARE_OF_SLICE * results.protocol.sliceSeconds) {
      fprintf(pStream,
              "%s's frames take %s s: its %s s slices hold few frames each, and as long again is dropped; --slice=%.0f "
              "measures it better.\n",
              LoadName(load).c_str(), FormatNumber("%.2g", frameSeconds).c_str(),
              FormatNumber("%g", results.protocol.sliceSeconds).c_str(),
              std::ceil(ADVISED_FRAMES_A_SLICE * frameSeconds));
    }
    // A failure does not rule out a verdict: if other trials gave complete pairs, the load was
    // only left out of a trial. The reason shown is the first one.
    if (!load.failed.empty()) {
      fprintf(pStream, "%s %s: %s\n", LoadName(load).c_str(), load.pairs == 0 ? "not compared" : "left out of a trial",
              TerminalText(load.failed).c_str());
    }
  }
}

// Without a comparable score the function returns early, so the ratio and the sides' FPS are not
// printed.
void PrintScore(FILE* pStream, const SliceComparison& comparison) {
  if (comparison.score.significance == NOT_COMPARED) {
    fprintf(pStream, "No score: no trial measured every load.\n");
    return;
  }
  fprintf(pStream, "Score: A %s, B %s (%s, 95%% interval %s%s%s)\n", FormatFps(comparison.scoreFps[SIDE_A]).c_str(),
          FormatFps(comparison.scoreFps[SIDE_B]).c_str(), FormatNumber("%.3f", comparison.score.ratio).c_str(),
          IntervalText(comparison.score).c_str(),
          comparison.scoreKind == BATCH_MEANS ? " from batch means of the per-pair scores" : "",
          comparison.score.significance == NOT_SIGNIFICANT ? " ~ not significant" : "");
}

void PrintSliceDrift(FILE* pStream, const SliceDrift& drift) {
  const SideDrift& a = drift.sides[SIDE_A];
  const SideDrift& b = drift.sides[SIDE_B];
  // Both trends are needed, so if either side has too few slices for one, no drift line appears at
  // all.
  if (!std::isfinite(a.trendPercentPerMinute) || !std::isfinite(b.trendPercentPerMinute)) {
    return;
  }
  // The warning replaces the plain line, whose statement that the drift fell on both sides alike
  // would not fit a ratio that moved.
  if (drift.apart) {
    fprintf(pStream,
            "Warning: the sides drifted apart: A %s/min, B %s/min over %s minutes; the ratio moved during the run, "
            "B/A %s/min.\n",
            FormatTrend(a.trendPercentPerMinute).c_str(), FormatTrend(b.trendPercentPerMinute).c_str(),
            FormatNumber("%.1f", std::max(a.minutes, b.minutes)).c_str(),
            FormatTrend(drift.ratioTrendPercentPerMinute).c_str());
    return;
  }
  fprintf(pStream,
          "Drift: A %s/min, B %s/min over %s minutes; the slices interleaved, so it fell on both sides alike.\n",
          FormatTrend(a.trendPercentPerMinute).c_str(), FormatTrend(b.trendPercentPerMinute).c_str(),
          FormatNumber("%.1f", std::max(a.minutes, b.minutes)).c_str());
}

// Sorts the loads by significance, and the significant ones by which side of 1 the ratio lies on.
// Each test adds 0 or 1. The last two counts are mentioned only when above zero.
void PrintVerdicts(FILE* pStream, const SliceComparison& comparison) {
  int faster = 0;
  int slower = 0;
  int same = 0;
  int unknown = 0;
  int uncompared = 0;
  for (const SliceLoadComparison& load : comparison.loads) {
    const RatioEstimate& estimate = load.estimate;
    faster += estimate.significance == SIGNIFICANT && estimate.ratio > 1;
    slower += estimate.significance == SIGNIFICANT && estimate.ratio < 1;
    same += estimate.significance == NOT_SIGNIFICANT;
    unknown += estimate.significance == INTERVAL_UNKNOWN;
    uncompared += estimate.significance == NOT_COMPARED;
  }
  std::string line = "B against A: faster in " + std::to_string(faster) + " loads, slower in " +
                     std::to_string(slower) + ", no significant difference in " + std::to_string(same);
  line += unknown > 0 ? ", no interval (one pair) in " + std::to_string(unknown) : "";
  line += uncompared > 0 ? ", not compared " + std::to_string(uncompared) : "";
  fprintf(pStream, "%s\n", line.c_str());
}

}  // namespace

// The assignments are joined with single blanks, so a side named B with X=1 and Y=2 reads "B (X=1
// Y=2)"; one without any reads "B (no change)".
std::string AbSideLabel(const AbSideRecord& side) {
  std::string assignments;
  for (const std::string& assignment : side.environment) {
    assignments += (assignments.empty() ? "" : " ") + assignment;
  }
  return TerminalText(side.name) + " (" + (assignments.empty() ? "no change" : TerminalText(assignments)) + ")";
}

// The comparison must come from these same results: its loads point into them, and the notes hold
// its frame times against their slice length. The legend follows the table because it explains the
// table's columns and marks.
void PrintSliceComparison(FILE* pStream, const AbResults& results, const SliceComparison& comparison) {
  PrintSides(pStream, results);
  PrintProtocol(pStream, results);
  PrintAlignedTable(pStream, SliceRows(comparison));
  PrintLegend(pStream, comparison);
  PrintLoadNotes(pStream, results, comparison);
  PrintScore(pStream, comparison);
  PrintSliceDrift(pStream, comparison.drift);
  PrintVerdicts(pStream, comparison);
}
