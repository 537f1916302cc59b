/*
 * Feeds each input to the readers of results files and of both kinds of A/B file, then sends
 * whatever is accepted through the comparisons, tables, pages and writers. Some outcomes are
 * checked with FuzzRequire; the output itself is discarded, so those calls serve to show up
 * crashes. Printed tables go to one stream, opened before the first input and shared by all of
 * them.
 */
#include "app/figures/comparison.h"
#include "app/figures/comparisonTable.h"
#include "app/figures/resultsTable.h"
#include "app/figures/sliceComparison.h"
#include "app/figures/sliceTable.h"
#include "app/files/resultsJsonRead.h"
#include "app/files/resultsJsonWrite.h"
#include "app/records/abResults.h"
#include "app/records/load.h"
#include "app/records/run.h"
#include "app/report/comparisonPage.h"
#include "app/run/resultsFormats.h"
#include "tests/fuzz/fuzzRequire.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

FILE* pNowhere = nullptr;

// What the table, the report and a comparison rely on from a file read back.
void CheckFigures(const RunResults& results) {
  for (const LoadResult& load : results.loads) {
    uint32_t frames = 0;
    for (const RepeatResult& repeat : load.repeats) {
      frames += static_cast<uint32_t>(repeat.frameMicrosecs.size());
    }
    // Statistics must cover the frames of all repeats together: repeats of 3 and 4 frames require
    // a count of 7. A load without frames must have been refused by the reader.
    FuzzRequire(load.statistics.frames == frames && frames > 0, "every frame read counts, and there is one");
    FuzzRequire(std::isfinite(load.statistics.meanFps) && load.statistics.meanFps > 0,
                "every load's frame rate is a number above 0");
    FuzzRequire(load.statistics.minMicrosecs <= load.statistics.medianMicrosecs &&
                    load.statistics.medianMicrosecs <= load.statistics.maxMicrosecs,
                "the median lies between the shortest and the longest frame");
  }
}

// An A/B file of rounds read back: its sides as a results file's run,
// compared as --compare compares them.
void CheckAbRoundsFile(const std::string& text) {
  AbRoundsResults results;
  std::string problem;
  // The type of the results argument picks the reader, so the same text is tried here as rounds
  // and in CheckAbSlicesFile as slices.
  if (!ParseAbResults(text, &results, &problem)) {
    FuzzRequire(!problem.empty(), "a refused A/B file says why");
    return;
  }
  // Sides and names are passed on side by side below, so their counts must agree first.
  FuzzRequire(results.sides.size() == 2 && results.names.size() == 2 && results.environments.size() == 2,
              "an A/B file read back has two sides");
  for (const RunResults& side : results.sides) {
    CheckFigures(side);
  }
  const Comparison comparison = CompareRuns(results.sides);
  PrintComparisonTable(pNowhere, results.sides, results.names, results.names, comparison);
  ComparisonReportHtml(results.sides, results.names, comparison);
}

// An A/B file of slices read back: what its slices come to, the table, the
// file and page written from them, and its sides as --compare takes them.
void CheckAbSlicesFile(const std::string& text) {
  AbResults results;
  std::string problem;
  if (!ParseAbResults(text, &results, &problem)) {
    FuzzRequire(!problem.empty(), "a refused A/B file says why");
    return;
  }
  const SliceComparison comparison = CompareSlices(results);
  FuzzRequire(comparison.loads.size() == results.loads.size(),
              "every load of an A/B file is compared or said not to be");
  for (const SliceLoadComparison& load : comparison.loads) {
    // Without a complete pair there is no ratio to hold to this, so such a load passes on its pair
    // count alone.
    FuzzRequire(load.pairs == 0 || (std::isfinite(load.estimate.ratio) && load.estimate.ratio > 0),
                "a load with a complete pair has a ratio above 0");
  }
  PrintSliceComparison(pNowhere, results, comparison);
  AbReportHtml(results, comparison);
  AbResults again;
  // Only readability is required of the written file; its content is not compared with what was
  // read.
  FuzzRequire(ParseAbResults(AbResultsJson(results), &again, &problem), "what was read writes back readable");
  const std::vector<RunResults> sides = AbSidesAsRuns(results);
  for (const RunResults& side : sides) {
    // Sides derived from slices must meet the same rules as runs read from a file.
    CheckFigures(side);
  }
  CompareRuns(sides);
}

}  // namespace

// libFuzzer calls this once, before any input, so the stream is ready for every printer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pNowhere = fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  RunResults results;
  std::string problem;
  const std::string text(reinterpret_cast<const char*>(pData), size);
  // Both A/B checks come before ParseResults, because a refusal there returns early and an A/B
  // file would otherwise go untested.
  CheckAbRoundsFile(text);
  CheckAbSlicesFile(text);
  if (!ParseResults(text, &results, &problem)) {
    FuzzRequire(!problem.empty(), "a refused file says why");
    return 0;
  }
  CheckFigures(results);
  RunResults again;
  FuzzRequire(ParseResults(ResultsJson(results), &again, &problem), "what was read writes back readable");
  // Every output format has to cope with any results the reader accepts.
  for (const ResultsFormat& format : resultsFormats) {
    format.pWrite(results);
  }
  PrintResultsTable(pNowhere, results);
  // The second run is the first one written and read back, which gives the comparison two runs
  // from a single input.
  const std::vector<RunResults> runs = {results, again};
  const Comparison comparison = CompareRuns(runs);
  PrintComparison(pNowhere, runs, {"a", "b"}, comparison);
  ComparisonReportHtml(runs, {"a", "b"}, comparison);
  return 0;
}
