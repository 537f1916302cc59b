#pragma once

#include <string>
#include <vector>

// What bounds a load (app/figures/loadAnalysis.h): frame times measured at
// short variations of it, and frame time = fixed + per draw + per triangle +
// per pixel fitted to them.
enum AnalysisAxis {
  FIRST_ANALYSIS_AXIS = 0,
  THE_LOAD = 0,          // the load itself
  PIXELS_AXIS,           // a smaller framebuffer (F)
  TRIANGLES_AXIS,        // another model, as many draws
  DRAWS_AXIS,            // fewer objects
  SHADING_AXIS,          // flat against per-pixel shading
  MULTISAMPLING_AXIS,    // multisampling switched
  NUM_ANALYSIS_AXES
};

// The fit's terms, in the order of CostFit's costs.
enum CostTerm { FIRST_COST_TERM = 0, FIXED_COST = 0, DRAW_COST, TRIANGLE_COST, PIXEL_COST, NUM_COST_TERMS };

// What the results, the table and the report call an axis and a term: one
// line each in app/records/analysis.cpp, which everything that names them
// reads.
struct AnalysisAxisInfo {
  AnalysisAxis axis;
  const char* pName;  // the JSON's "axis"
  bool fitted;        // its points are fitted; the others are compared with the load's
};

struct CostTermInfo {
  CostTerm term;
  const char* pName;        // the verdict's word, the JSON's share and the report's legend
  const char* pColumn;      // the printed table's column
  const char* pUnit;        // as the table gives the cost
  double unitMicrosecs;     // one pUnit in microseconds
  const char* pCostField;   // the JSON's field of the cost, in microseconds
  const char* pColour;      // the term's colour in the report's bars
};

const AnalysisAxisInfo& AxisInfo(AnalysisAxis axis);
const CostTermInfo& TermInfo(CostTerm term);

struct AnalysisPoint {
  std::string load;  // the measured load's name in the results
  AnalysisAxis axis;
  double draws;      // per frame, the overlay's draw included
  double triangles;  // per frame, of the objects (the overlay's text is in the fixed cost)
  double pixels;     // of the framebuffer
  // Those the objects cover, which the cost of pixels is charged to; not a
  // number where they were not counted.
  double pixelsDrawn;
  double measuredMicrosecs;  // the median frame time
  double fittedMicrosecs;
};

struct CostFit {
  // Microseconds per frame, per draw, per triangle and per pixel; 0 for a
  // term left out.
  double costs[NUM_COST_TERMS];
  bool used[NUM_COST_TERMS];  // the term's quantity varied among the points
  double rSquared;            // not a number when the frame times did not vary
  // The cost per pixel is of those the objects cover; where no point's
  // objects cover any, of the framebuffer's (the clear is what pixels cost).
  bool pixelsDrawnCharged;
};

struct LoadAnalysis {
  std::string load;
  std::vector<AnalysisPoint> points;  // the load first; those of the fit's axes and of the others
  std::vector<std::string> leftOut;   // axes that could not vary, and why
  CostFit fit;
  double shares[NUM_COST_TERMS];  // of the load's measured frame time
  std::string verdict;            // draws, triangles, pixels, display, mixed, no single limit
  double shadingRatio;            // frame time with the other shading over the load's; not a number if not measured
  double multisamplingRatio;
};
