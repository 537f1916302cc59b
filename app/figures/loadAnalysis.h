#pragma once

// What bounds a load: --analyse measures short variations of it along
// gridmark's own axes (a smaller framebuffer, other models at as many draws,
// fewer objects, flat against per-pixel shading, multisampling switched),
// fits
//
//   frame time = fixed + per draw x draws + per triangle x triangles
//                + per pixel x pixels drawn
//
// (the pixels the objects cover, app/drawnPixels.h; the framebuffer's where
// they cover none)
// to the median frame times of the load and its variations along the first
// three axes, by least squares with no cost below zero, and says what bounds
// it: the term that explains at least half of its frame ("draws": the CPU and
// driver submitting, "triangles": vertex work, "pixels": fill and shading),
// "mixed" when none does, "no single limit" when the fit explains the frame
// times poorly (R squared below MIN_R_SQUARED), or "display" when its frames
// come at the display's refresh interval.
//
// An axis that cannot vary is left out and said: no objects (nothing is
// drawn per object, so neither draws nor triangles vary), the smallest
// framebuffer already, no other model within MAX_VARIATION_TRIANGLES a
// frame.
//
// Variations stay short: a load whose frames take longer than
// SLOW_FRAME_MICROSECS has its model, shading and multisampling variations
// measured at the fewest objects of its draw variations, beside that
// variation: the models at as many draws as it (a software renderer's cost
// per draw grows with the triangles a draw holds, so models at other draw
// counts than any point of the cube's spoil the fit), shading and
// multisampling compared with it.

#include "app/loop/loadList.h"
#include "app/records/analysis.h"
#include "app/records/load.h"
#include "app/records/loadSettings.h"

#include <cstdio>
#include <string>
#include <vector>

constexpr double MIN_R_SQUARED = 0.9;
constexpr double VERDICT_SHARE = 0.5;
// Variations must stay short: a model that would draw more triangles a frame
// than this is not tried.
constexpr double MAX_VARIATION_TRIANGLES = 8e6;
constexpr double SLOW_FRAME_MICROSECS = 1e6;
// A frame time within this share of a whole number of refresh intervals
// counts as held by the display.
constexpr double REFRESH_TOLERANCE = 0.03;

// The keys and object count of one variation, set up as a load.
struct AnalysisVariation {
  Load load;
  AnalysisAxis axis;
};

// The variations of a load, given the settings its keys made and its median
// frame time; the axes that cannot vary go into *pLeftOut with the reason.
std::vector<AnalysisVariation> AnalysisVariations(const Load& load, const LoadSettings& settings,
                                                  double frameMicrosecs, std::vector<std::string>* pLeftOut);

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

// What a term is called, and its unit as the table gives it.
const char* CostTermName(CostTerm term);
