/*
 * Keeps the tables that give analysis axes, cost terms and pixel charges their names, units and
 * colours, with one lookup for each table. A lookup uses the enumerator directly as the index, so
 * the order of the lines matters. Checks at compile time stop the build when a line is misplaced,
 * missing, unnamed or shares its name with another in its table.
 */
#include "app/records/analysis.h"

#include <string_view>

namespace {

constexpr AnalysisAxisInfo analysisAxes[NUM_ANALYSIS_AXES] = {
    {THE_LOAD, "load", true},
    {PIXELS_AXIS, "pixels", true},
    {TRIANGLES_AXIS, "triangles", true},
    {DRAWS_AXIS, "draws", true},
    {SHADING_AXIS, "shading", false},
    {MULTISAMPLING_AXIS, "multisampling", false},
};

// The verdicts: "fixed cost per frame" (present, clear, overlay), "draws"
// (the CPU and the driver submitting), "triangles" (vertex work), "pixels"
// (fill and shading).
constexpr CostTermInfo costTerms[NUM_COST_TERMS] = {
    {FIXED_COST, "fixed", "fixed cost per frame", "fixed", "ms", 1000.0, "fixedMicrosecs", "#bbbbbb"},
    {DRAW_COST, "draws", "draws", "per draw", "us/draw", 1.0, "microsecsPerDraw", "#1f77b4"},
    {TRIANGLE_COST, "triangles", "triangles", "per triangle", "ns/triangle", 0.001, "microsecsPerTriangle",
     "#2ca02c"},
    {PIXEL_COST, "pixels", "pixels", "per fragment", "ns/fragment", 0.001, "microsecsPerPixel", "#ff7f0e"},
};

constexpr PixelChargeInfo pixelCharges[NUM_PIXEL_CHARGES] = {
    {FRAMEBUFFER_PIXELS, "framebuffer", "a pixel of the framebuffer (no object covers one: the clear is the pixels' work)"},
    {PIXELS_COVERED, "drawn", "a pixel the objects cover"},
    {FRAGMENTS_SHADED, "shaded", "a fragment the objects shade"},
};

// A line left out of a table is zero, and a text null: both caught here.
constexpr bool Named(const char* pText) {
  // The null test must come first, as reading through a null pointer is not allowed in a constant
  // expression.
  return pText != nullptr && pText[0] != '\0';
}

// pKey selects the member that holds the enumerator, which lets one check serve all three tables.
template <typename Info, size_t N, typename Key>
constexpr bool InEnumOrder(const Info (&table)[N], Key Info::*pKey) {
  for (size_t i = 0; i < N; ++i) {
    // With the triangles and draws lines swapped, index 2 would hold DRAWS_AXIS, which is 3, and
    // the build would stop.
    if (static_cast<size_t>(table[i].*pKey) != i || !Named(table[i].pName)) {
      return false;
    }
    // Comparing with earlier lines alone still meets each pair once, and their names have already
    // passed Named.
    for (size_t other = 0; other < i; ++other) {
      if (std::string_view(table[other].pName) == table[i].pName) {
        return false;
      }
    }
  }
  return true;
}
static_assert(InEnumOrder(analysisAxes, &AnalysisAxisInfo::axis),
              "an axis's line must stand at its enumerator's place, with a name of its own");
static_assert(InEnumOrder(costTerms, &CostTermInfo::term),
              "a term's line must stand at its enumerator's place, with a name of its own");
static_assert(InEnumOrder(pixelCharges, &PixelChargeInfo::charge),
              "a pixel charge's line must stand at its enumerator's place, with a name of its own");

constexpr bool EveryTermWritten() {
  for (const CostTermInfo& info : costTerms) {
    // Seven characters are the '#' and six digits. Named guards the read of the first character.
    const bool colour = Named(info.pColour) && info.pColour[0] == '#' && std::string_view(info.pColour).size() == 7;
    if (!Named(info.pVerdict) || !Named(info.pColumn) || !Named(info.pUnit) || !Named(info.pCostField) || !colour ||
        !(info.unitMicrosecs > 0)) {
      return false;
    }
  }
  return true;
}
static_assert(EveryTermWritten(), "a term needs its verdict, column, unit, JSON field and #rrggbb colour");

}  // namespace

// The axis must be one of the table's: NUM_ANALYSIS_AXES itself would read past the end. The same
// holds for the two lookups below.
const AnalysisAxisInfo& AxisInfo(AnalysisAxis axis) {
  return analysisAxes[axis];
}

const CostTermInfo& TermInfo(CostTerm term) {
  return costTerms[term];
}

const PixelChargeInfo& ChargeInfo(PixelCharge charge) {
  return pixelCharges[charge];
}
