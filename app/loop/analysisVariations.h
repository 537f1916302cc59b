#pragma once

// The variations --analyse measures of a load (app/figures/loadAnalysis.h
// fits their frame times), each set up as a load of its own.
//
// The pixels vary by F's steps; where the framebuffer is the smallest of
// them already, by the objects' viewport within it (Load's sceneWidth and
// sceneHeight). An axis that cannot vary is left out and said: no objects
// (nothing is drawn per object, so neither draws nor triangles vary), a
// framebuffer too small for a smaller viewport, no other model within
// MAX_VARIATION_TRIANGLES a frame.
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
#include "app/records/loadSettings.h"

#include <string>
#include <vector>

// Variations must stay short: a model that would draw more triangles a frame
// than this is not tried.
constexpr double MAX_VARIATION_TRIANGLES = 8e6;

// The keys and object count of one variation, set up as a load.
struct AnalysisVariation {
  Load load;
  AnalysisAxis axis;
};

// The variations of a load, given the settings its keys made and its median
// frame time; the axes that cannot vary go into *pLeftOut with the reason.
std::vector<AnalysisVariation> AnalysisVariations(const Load& load, const LoadSettings& settings,
                                                  double frameMicrosecs, std::vector<std::string>* pLeftOut);

// What --analyse alone calls the load the command line set up, from its
// settings: "81 cubes 1920x1080", "1 trex 320x180", "81 kids flat 1920x1080",
// "16 robots 568x320 multisampling" (the shader where it is not the start's
// per-pixel lighting).
std::string LoadNameOf(const LoadSettings& settings);
