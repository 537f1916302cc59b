#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What bounds a load (app/figures/loadAnalysis.h): frame times measured at
// short variations of it, and frame time = fixed + per draw + per triangle +
// per fragment fitted to them.
enum AnalysisAxis {
  FIRST_ANALYSIS_AXIS = 0,
  THE_LOAD = 0,          // the load itself
  PIXELS_AXIS,           // a smaller framebuffer (F), or a smaller viewport of the smallest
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

// What the cost per pixel is charged to: the fragments the objects shade
// where they were counted; else the pixels they cover; where they cover
// none, the framebuffer's pixels (the clear is then all the pixels' work).
enum PixelCharge {
  FIRST_PIXEL_CHARGE = 0,
  FRAMEBUFFER_PIXELS = 0,
  PIXELS_COVERED,
  FRAGMENTS_SHADED,
  NUM_PIXEL_CHARGES
};

struct CostTermInfo {
  CostTerm term;
  const char* pName;        // the JSON's share and the report's legend
  const char* pVerdict;     // what bounds a load whose frame it holds the most of
  const char* pColumn;      // the printed table's column
  const char* pUnit;        // as the table gives the cost
  double unitMicrosecs;     // one pUnit in microseconds
  const char* pCostField;   // the JSON's field of the cost, in microseconds
  const char* pColour;      // the term's colour in the report's bars
};

struct PixelChargeInfo {
  PixelCharge charge;
  const char* pName;   // the JSON's "pixelsCharged"
  const char* pWords;  // what one unit of the cost per fragment then is
};

const AnalysisAxisInfo& AxisInfo(AnalysisAxis axis);
const CostTermInfo& TermInfo(CostTerm term);
const PixelChargeInfo& ChargeInfo(PixelCharge charge);

struct AnalysisPoint {
  std::string load;  // the measured load's name in the results
  AnalysisAxis axis;
  double draws;      // per frame, the overlay's draw included
  double triangles;  // per frame, of the objects (the overlay's text is in the fixed cost)
  double pixels;     // of the framebuffer, or of the objects' viewport where it has one of its own
  // Those the objects cover; not a number where they were not counted.
  double pixelsDrawn;
  double measuredMicrosecs;  // the median frame time
  double fittedMicrosecs;
  // The fragments the objects shade, which the cost per fragment is charged
  // to; not a number where they were not counted. A floor where pixels
  // saturated: their 8-bit count stopped at 255.
  double fragmentsShaded = NAN;
  double saturatedPixels = 0;
  // The objects' viewport where it is not the whole framebuffer (0 x 0).
  uint32_t sceneWidth = 0;
  uint32_t sceneHeight = 0;
  // The frames measured, and their time.
  size_t frames = 0;
  double seconds = 0;
};

struct CostFit {
  // Microseconds per frame, per draw, per triangle and per fragment; 0 for a
  // term left out.
  double costs[NUM_COST_TERMS];
  bool used[NUM_COST_TERMS];  // the term's quantity varied among the points
  double rSquared;            // not a number when the frame times did not vary
  PixelCharge pixelsCharged;
  // Where the frame without objects was measured, the fixed cost is its
  // time (present, clear, overlay), and the other terms cost what the
  // objects add to its quantities: those of the frame without objects (its
  // overlay's draw; its framebuffer's pixels where they are charged). Zero
  // where it was not: the fixed cost is then fitted too.
  bool anchored;
  double anchorQuantities[NUM_COST_TERMS];
};

struct LoadAnalysis {
  std::string load;
  std::vector<AnalysisPoint> points;  // the load first; those of the fit's axes and of the others
  std::vector<std::string> leftOut;   // axes that could not vary, and why
  CostFit fit;
  double shares[NUM_COST_TERMS];  // of the load's fitted frame time: they add up to 1
  double residualMicrosecs;       // the load's measured frame time less its fitted
  std::string verdict;            // a term's verdict, display, mixed, no single limit
  double shadingRatio;            // frame time with the other shading over the load's; not a number if not measured
  double multisamplingRatio;
};
