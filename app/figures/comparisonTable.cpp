/*
 * Prints a finished Comparison as text: an aligned table, a legend, and then the notes that
 * qualify it. PrintComparison numbers the runs and passes those numbers on as short names, while
 * PrintComparisonTable also takes names chosen by its caller. The table's cells are built as
 * strings first and laid out together by PrintAlignedTable. Runs, names, labels and the vectors
 * inside the comparison share one index, so they must have the same order and length, with the
 * first run, the one compared against, at 0.
 */
#include "app/figures/comparisonTable.h"

#include "app/figures/drift.h"
#include "app/figures/numberText.h"
#include "app/figures/printedTable.h"
#include "formats/utf8.h"

#include <cmath>
#include <cstdio>

namespace {

// "n/a" is a load the run recorded as unavailable, with a reason that PrintMissingLoads prints
// later; "-" is a load the run has no record of at all.
std::string RateCell(const ComparedLoad& load, size_t run) {
  const LoadResult* pLoad = load.pResults[run];
  if (pLoad == nullptr) {
    return load.pUnavailable[run] != nullptr ? "n/a" : "-";
  }
  return FormatFps(pLoad->statistics.meanFps) + " +-" + FormatPercent(pLoad->spreadPercent);
}

std::string RatioCell(const RatioEstimate& estimate) {
  if (!std::isfinite(estimate.ratio)) {
    // The two trailing blanks stand where a ratio has its space and mark, so that the dash lines
    // up with the digits in a right-aligned column.
    return "-  ";
  }
  char text[32];
  snprintf(text, sizeof(text), "%.3f %s", estimate.ratio, SignificanceMark(estimate.significance));
  return text;
}

// Needs at least one name. The first run takes one column and each later run three, so three runs
// give 1 + 1 + 2 * 3 = 8 columns; the header and the load rows must add their cells in the same
// order.
std::vector<std::vector<std::string>> ComparisonRows(const std::vector<std::string>& names,
                                                     const Comparison& comparison) {
  std::vector<std::string> header = {"load", names[0] + " FPS"};
  for (size_t run = 1; run < names.size(); ++run) {
    header.push_back(names[run] + " FPS");
    header.push_back(names[run] + "/" + names[0]);
    header.push_back("95% interval");
  }
  std::vector<std::vector<std::string>> rows = {header};
  for (const ComparedLoad& load : comparison.loads) {
    // The star refers to the line about runs that drew something else, which PrintComparisonTable
    // prints when some load has settingsDiffer set.
    std::vector<std::string> row = {TerminalText(load.name) + (load.settingsDiffer ? " *" : ""), RateCell(load, 0)};
    for (size_t run = 1; run < names.size(); ++run) {
      row.push_back(RateCell(load, run));
      row.push_back(RatioCell(load.ratios[run]));
      row.push_back(IntervalText(load.ratios[run]));
    }
    rows.push_back(row);
  }
  return rows;
}

// "1 (a.json)", or just "A" where the name is the label.
std::string RunName(const std::vector<std::string>& names, const std::vector<std::string>& labels, size_t run) {
  return names[run] == labels[run] ? names[run] : names[run] + " (" + TerminalText(labels[run]) + ")";
}

// Runs whose rounds drifted, and runs from before rounds, whose spread
// leaves the drift out: either way the intervals say less than they seem to.
void PrintRoundNotes(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& names,
                     const std::vector<std::string>& labels) {
  std::string drifted;
  std::string backToBack;
  for (size_t run = 0; run < runs.size(); ++run) {
    const Drift& drift = runs[run].drift;
    if (drift.warning) {
      drifted += (drifted.empty() ? "" : ", ") + RunName(names, labels, run) + " " +
                 FormatTrend(drift.changePercent) + " in " + FormatNumber("%.1f", drift.minutes) + " minutes";
    }
    // Checked apart from the drift, so one run can be named in both notes.
    if (!runs[run].repeatsInRounds) {
      backToBack += (backToBack.empty() ? "" : ", ") + RunName(names, labels, run);
    }
  }
  if (!drifted.empty()) {
    fprintf(pStream,
            "Warning: the runs drifted; interleave them. Their scores moved while they ran (%s), and what moved "
            "between the runs is beyond any interval: gridmark --ab measures two set-ups in interleaved slices of "
            "time, so that drift falls on both alike.\n",
            drifted.c_str());
  }
  if (!backToBack.empty()) {
    fprintf(pStream,
            "Note: %s ran each load's repeats back to back (a results file from before rounds): the spread "
            "leaves out what the machine did over the run's minutes, and the intervals are too narrow.\n",
            backToBack.c_str());
  }
}

// "B against A: faster in 2 loads, slower in 10, no significant difference in 2"
void PrintVerdicts(FILE* pStream, const std::vector<std::string>& names, const Comparison& comparison) {
  for (size_t run = 1; run < names.size(); ++run) {
    int faster = 0;
    int slower = 0;
    int same = 0;
    int unknown = 0;
    // The comparisons add 0 or 1 each. A load that is NOT_COMPARED for this run falls into none of
    // the four counts, so they can add up to less than the number of loads.
    for (const ComparedLoad& load : comparison.loads) {
      const RatioEstimate& estimate = load.ratios[run];
      faster += estimate.significance == SIGNIFICANT && estimate.ratio > 1;
      slower += estimate.significance == SIGNIFICANT && estimate.ratio < 1;
      same += estimate.significance == NOT_SIGNIFICANT;
      unknown += estimate.significance == INTERVAL_UNKNOWN;
    }
    fprintf(pStream, "%s against %s: faster in %d loads, slower in %d, no significant difference in %d",
            names[run].c_str(), names[0].c_str(), faster, slower, same);
    // The count is passed in both cases; printf ignores an argument that its format has no place
    // for.
    fprintf(pStream, unknown > 0 ? ", no interval (one round) in %d\n" : "\n", unknown);
  }
}

// The loads a run has no figures of, and why where it could not measure
// them.
void PrintMissingLoads(FILE* pStream, const std::vector<std::string>& names, const std::vector<std::string>& labels,
                       const Comparison& comparison) {
  // Starts at run 0, unlike the ratio columns, because the first run can lack loads that later
  // runs brought in.
  for (size_t run = 0; run < labels.size(); ++run) {
    std::string missing;
    for (const ComparedLoad& load : comparison.loads) {
      if (load.pResults[run] == nullptr) {
        const UnavailableLoad* pUnavailable = load.pUnavailable[run];
        missing += (missing.empty() ? "" : ", ") + TerminalText(load.name) +
                   (pUnavailable != nullptr ? " (not available: " + TerminalText(pUnavailable->reason) + ")" : "");
      }
    }
    if (!missing.empty()) {
      fprintf(pStream, "Missing from %s: %s\n", RunName(names, labels, run).c_str(), missing.c_str());
    }
  }
}

void PrintScores(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& names,
                 const Comparison& comparison) {
  // CompareRuns leaves the score estimates at UNCOMPARED in this case, so there would be no ratio
  // to print.
  if (!comparison.sameLoads) {
    fprintf(pStream, "The scores are not compared: the runs measured different loads.\n");
    return;
  }
  fprintf(pStream, "Score: %s %s", names[0].c_str(), FormatFps(runs[0].score.value).c_str());
  for (size_t run = 1; run < runs.size(); ++run) {
    const RatioEstimate& estimate = comparison.scores[run];
    // The strings behind these c_str() calls are temporaries that live until the end of the whole
    // fprintf call, so the call must stay one expression. The score ratio comes from the per-round
    // scores, so it need not equal the quotient of the two printed scores.
    fprintf(pStream, ", %s %s (%s, 95%% interval %s%s)", names[run].c_str(), FormatFps(runs[run].score.value).c_str(),
            std::isfinite(estimate.ratio) ? FormatNumber("%.3f", estimate.ratio).c_str() : "-",
            IntervalText(estimate).c_str(), SignificanceNote(estimate.significance));
  }
  fprintf(pStream, "\n");
}

// A run that never reached its end (a crash, a power cut) left the file it
// kept as it went; one that was stopped wrote its own.
std::string IncompleteNote(const RunResults& run) {
  // Tested before the complete flag, so that an unfinished run gets the longer note. With 5 loads
  // recorded of 14 in the list it says "5 of its 14 loads have figures".
  if (run.inProgress) {
    return ", incomplete: the run ended without finishing (a crash or a power cut); " +
           std::to_string(run.loads.size()) + " of its " + std::to_string(run.loadsInList) + " loads have figures";
  }
  return run.complete ? "" : ", incomplete";
}

}  // namespace

void PrintComparisonTable(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& names,
                          const std::vector<std::string>& labels, const Comparison& comparison) {
  PrintAlignedTable(pStream, ComparisonRows(names, comparison));
  fprintf(pStream,
          "\nFPS +- the spread of the rounds. Ratios of the rounds' frame rates with their 95%% interval (Welch's t "
          "on the logarithms): ~ the interval holds 1, not significant; ? one round, no interval\n");
  // The legend line for the star is printed only if at least one row carries it.
  bool anyDiffer = false;
  for (const ComparedLoad& load : comparison.loads) {
    anyDiffer = anyDiffer || load.settingsDiffer;
  }
  if (anyDiffer) {
    fprintf(pStream, "* the runs drew something else under this name (keys, objects, model or framebuffer)\n");
  }
  PrintRoundNotes(pStream, runs, names, labels);
  PrintMissingLoads(pStream, names, labels, comparison);
  PrintScores(pStream, runs, names, comparison);
  PrintVerdicts(pStream, names, comparison);
}

void PrintComparison(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                     const Comparison& comparison) {
  std::vector<std::string> names;
  for (size_t run = 0; run < runs.size(); ++run) {
    const RunResults& results = runs[run];
    // Counted from 1 for the reader while the index starts at 0. The list printed here ties each
    // number to its label, and the table's headers then use the number alone.
    names.push_back(std::to_string(run + 1));
    fprintf(pStream, "%zu: %s (%s, %s%s)\n", run + 1, TerminalText(labels[run]).c_str(),
            TerminalText(results.startedAt).c_str(), TerminalText(results.system.glRenderer).c_str(),
            IncompleteNote(results).c_str());
  }
  fprintf(pStream, "\n");
  PrintComparisonTable(pStream, runs, names, labels, comparison);
}
