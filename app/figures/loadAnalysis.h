#pragma once

// What bounds a load: --analyse measures short variations of it along
// gridmark's own axes (app/loop/analysisVariations.h: a smaller framebuffer,
// other models at as many draws, fewer objects, flat against per-pixel
// shading, multisampling switched), fits
//
//   frame time = fixed + per draw x draws + per triangle x triangles
//                + per pixel x pixels drawn
//
// (the pixels the objects cover, app/loop/drawnPixels.h; the framebuffer's
// where they cover none)
// to the median frame times of the load and its variations along the first
// three axes, by least squares with no cost below zero, and says what bounds
// it: the term that explains at least half of its frame ("draws": the CPU and
// driver submitting, "triangles": vertex work, "pixels": fill and shading),
// "mixed" when none does, "no single limit" when the fit explains the frame
// times poorly (R squared below MIN_R_SQUARED), or "display" when its frames
// come at the display's refresh interval.

#include "app/records/analysis.h"
#include "app/records/load.h"

#include <cstdio>
#include <string>
#include <vector>

constexpr double MIN_R_SQUARED = 0.9;
constexpr double VERDICT_SHARE = 0.5;
// A load whose frames take longer than this has its model, shading and
// multisampling variations at fewer objects (app/loop/analysisVariations.h);
// the table says so.
constexpr double SLOW_FRAME_MICROSECS = 1e6;
// A frame time within this share of a whole number of refresh intervals
// counts as held by the display.
constexpr double REFRESH_TOLERANCE = 0.03;

// The point a measured load stands for, with the pixels its objects cover.
AnalysisPoint PointOf(const LoadResult& result, AnalysisAxis axis, double pixelsDrawn);

// The fit over the points of the load and of the pixel, triangle and draw
// axes (the others are not fitted); a term whose quantity does not vary among
// them is left out.
CostFit FitFrameCosts(const std::vector<AnalysisPoint>& points);

// Fits, fills in the fitted times, shares and verdict. The first point is the
// load's. refreshMicrosecs: the display's refresh interval where its frames
// are held to it, else 0.
LoadAnalysis AnalyseLoad(const std::string& name, const std::vector<AnalysisPoint>& points,
                         const std::vector<std::string>& leftOut, double refreshMicrosecs);

// The table of verdicts and costs, and the axes left out.
void PrintAnalysisTable(FILE* pStream, const std::vector<LoadAnalysis>& analyses);
