#pragma once

// What bounds a load: --analyse measures short variations of it along
// gridmark's own axes (app/loop/analysisVariations.h: a smaller framebuffer,
// or a smaller viewport of the smallest; other models at as many draws;
// fewer objects, down to none; flat against per-pixel shading;
// multisampling switched), fits
//
//   frame time = fixed + per draw x draws + per triangle x triangles
//                + per fragment x fragments shaded
//
// (the fragments the objects shade, app/loop/drawnPixels.h; where they were
// not counted, the pixels the objects cover; where those are none, the
// framebuffer's) to the median frame times of the load and its variations
// along the first three axes, by least squares with no cost below zero. The
// frame without objects anchors the fit: the fixed cost is its time, and the
// other terms are fitted to what the objects add to it.
//
// The shares of the terms are of the load's fitted frame, and add up to 1;
// what the fit leaves of the measured frame is the residual, given apart.
// The verdict is the term that holds at least half of the frame ("fixed cost
// per frame": present, clear, overlay; "draws": the CPU and driver
// submitting; "triangles": vertex work; "pixels": fill and shading), "mixed"
// when none does, "no single limit" when the fit explains the frame times
// poorly (R squared below MIN_R_SQUARED), or "display" when its frames come
// at the display's refresh interval.

#include "app/records/analysis.h"
#include "app/records/load.h"
#include "app/records/run.h"

#include <cstdio>
#include <string>
#include <vector>

constexpr double MIN_R_SQUARED = 0.9;
constexpr double VERDICT_SHARE = 0.5;
// Each measurement of an analysis lasts until it has both, or until
// --duration, which caps it: a load of slow frames gets fewer frames rather
// than an analysis of minutes. The notes under the table name the
// measurements the cap ended early.
constexpr uint32_t ANALYSIS_MIN_FRAMES = 30;
constexpr double ANALYSIS_MIN_SECONDS = 0.5;
// A load whose frames take longer than this has its model, shading and
// multisampling variations at fewer objects (app/loop/analysisVariations.h);
// the table says so.
constexpr double SLOW_FRAME_MICROSECS = 1e6;
// A frame time within this share of a whole number of refresh intervals
// counts as held by the display.
constexpr double REFRESH_TOLERANCE = 0.03;

// The point a measured load stands for, with what its objects shade and
// cover (app/loop/drawnPixels.h), the objects' viewport where it has one
// (its pixels are then the viewport's), and its frames.
AnalysisPoint PointOf(const LoadResult& result, AnalysisAxis axis, double fragmentsShaded, double saturatedPixels,
                      double pixelsCovered);

// The fit over the points of the load and of the pixel, triangle and draw
// axes (the others are not fitted); a term whose quantity does not vary among
// them is left out.
CostFit FitFrameCosts(const std::vector<AnalysisPoint>& points);

// Fits, fills in the fitted times, shares, residual and verdict. The first
// point is the load's. refreshMicrosecs: the display's refresh interval
// where its frames are held to it, else 0.
LoadAnalysis AnalyseLoad(const std::string& name, const std::vector<AnalysisPoint>& points,
                         const std::vector<std::string>& leftOut, double refreshMicrosecs);

// What a user needs besides the table's row, a line each: the axes left
// out, the pixels varied by a viewport, what each covered pixel shaded and
// whether a count saturated, the measurements --duration cut short, and
// for "no single limit" the largest shares and what to measure next (the
// run's conditions say whether the machine was busy).
std::vector<std::string> AnalysisNotes(const LoadAnalysis& analysis, const RunResults& run);

// The table of verdicts and costs of the run's analyses, and their notes.
void PrintAnalysisTable(FILE* pStream, const RunResults& run);
