#pragma once

// HTML reports of benchmark runs: one self-contained page (inline SVG charts,
// no scripts, nothing fetched) with the frame rate per load and its spread,
// each load's frame times over the run, frame-time histograms, the figures
// and the system. A comparison page holds the same charts with the runs side
// by side.

#include "app/figures/comparison.h"
#include "app/records/abResults.h"
#include "app/records/run.h"

#include <string>
#include <vector>

// The colour of the nth run in every chart.
const char* RunColour(size_t run);

// A run's report: one of its results formats (app/run/resultsFormats.h).
std::string RunReportHtml(const RunResults& results);

std::string ComparisonReportHtml(const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                                 const Comparison& comparison);

// ---------------------------------------------------------------------------
// The page of the frames that were not drawn right: for each, what was drawn,
// its reference and where they differ, side by side.

struct FailedFramePage {
  std::string load;
  size_t frame;  // from 1
  std::string reference;
  double psnrDb;
  double pixelsOffPercent;
  // File names beside the page.
  std::string drawnPicture;
  std::string referencePicture;
  std::string differencePicture;
};

std::string FailedFramesHtml(const std::vector<FailedFramePage>& frames, const std::string& thresholds);
// The comparison page of an A/B run: the sides' environments and the order
// their rounds ran in, then the comparison of the sides, which the
// comparison must have been made of.
std::string AbReportHtml(const AbResults& results, const std::vector<std::string>& labels,
                         const Comparison& comparison);
