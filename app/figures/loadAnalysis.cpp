/*
 * Explains a load's frame time as a sum of costs: a fixed one, and one each per draw, triangle and
 * pixel. PointOf turns each measured variation of the load into a point of quantities and a median
 * time; AnalyseLoad fits the costs over those points, splits the load's fitted frame into shares
 * and draws a verdict from them. AnalysisNotes and PrintAnalysisTable then put the finished
 * analyses into words. The load itself must be the first point, since the shares, the residual,
 * the verdict and the notes read points.front() as the load.
 */
#include "app/figures/loadAnalysis.h"

#include "app/figures/frameStatistics.h"
#include "app/figures/numberText.h"
#include "app/figures/printedTable.h"
#include "scene/models.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

double ShareOf(const LoadAnalysis& analysis, CostTerm term) {
  return analysis.shares[term];
}

// Solves the least-squares problem over the terms in `terms` by the normal
// equations, each column scaled to its largest value; false when they are
// singular (the terms' quantities move together).
bool SolveLeastSquares(const std::vector<std::vector<double>>& columns, const std::vector<double>& times,
                       std::vector<double>* pCosts) {
  // Each column holds one term's quantity at each point, in the order of the times. pCosts is
  // written only on success, in the order of the columns.
  const size_t n = columns.size();
  std::vector<double> scale(n, 0.0);
  for (size_t j = 0; j < n; ++j) {
    for (double value : columns[j]) {
      scale[j] = std::max(scale[j], std::fabs(value));
    }
    // A column of zeros keeps the scale 1, which avoids dividing by zero; its pivot then comes out
    // as zero and the solve returns false.
    scale[j] = scale[j] > 0 ? scale[j] : 1.0;
  }
  // One row per term, with the right-hand side in the extra last column, so that row swaps and
  // eliminations carry it along.
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      for (size_t k = 0; k < times.size(); ++k) {
        a[i][j] += columns[i][k] / scale[i] * columns[j][k] / scale[j];
      }
    }
    for (size_t k = 0; k < times.size(); ++k) {
      a[i][n] += columns[i][k] / scale[i] * times[k];
    }
  }
  // Gauss-Jordan elimination. The row with the largest entry in the column becomes the pivot row,
  // which keeps the factors small; swapping rows leaves the order of the unknowns as it was.
  for (size_t pivot = 0; pivot < n; ++pivot) {
    size_t best = pivot;
    for (size_t row = pivot + 1; row < n; ++row) {
      best = std::fabs(a[row][pivot]) > std::fabs(a[best][pivot]) ? row : best;
    }
    std::swap(a[pivot], a[best]);
    // Scaled entries are at most 1 in size, so a sum over the times is at most their count. The
    // limit grows with that count: for 10 times it is 1e-8.
    if (std::fabs(a[pivot][pivot]) < 1e-9 * static_cast<double>(times.size())) {
      return false;
    }
    // Clears the column above the pivot as well as below it, so the matrix ends up diagonal and
    // needs no back substitution.
    for (size_t row = 0; row < n; ++row) {
      if (row != pivot) {
        const double factor = a[row][pivot] / a[pivot][pivot];
        for (size_t column = pivot; column <= n; ++column) {
          a[row][column] -= factor * a[pivot][column];
        }
      }
    }
  }
  pCosts->assign(n, 0.0);
  // The last division undoes the scaling: a scaled cost of 500 in a column whose largest value is
  // 1000 is 0.5 microseconds a unit.
  for (size_t i = 0; i < n; ++i) {
    (*pCosts)[i] = a[i][n] / a[i][i] / scale[i];
  }
  return true;
}

// The fragments shaded where they were counted, else the pixels covered;
// where no point's objects cover any (no objects, or none in view), the
// clear is what pixels cost, and it covers the framebuffer.
PixelCharge ChargeOf(const std::vector<AnalysisPoint>& points) {
  // Looks for the quantity in at least one point. The answer holds for the whole fit, so that the
  // pixel term has the same unit at every point.
  const auto any = [&](double AnalysisPoint::*pQuantity) {
    return std::any_of(points.begin(), points.end(), [&](const AnalysisPoint& point) { return point.*pQuantity > 0; });
  };
  return any(&AnalysisPoint::fragmentsShaded) ? FRAGMENTS_SHADED
         : any(&AnalysisPoint::pixelsDrawn)   ? PIXELS_COVERED
                                              : FRAMEBUFFER_PIXELS;
}

double Quantity(PixelCharge charge, const AnalysisPoint& point, CostTerm term) {
  switch (term) {
    case DRAW_COST:
      return point.draws;
    case TRIANGLE_COST:
      return point.triangles;
    case PIXEL_COST:
      return charge == FRAGMENTS_SHADED ? point.fragmentsShaded
             : charge == PIXELS_COVERED ? point.pixelsDrawn
                                        : point.pixels;
    // The fixed cost is charged once a frame, whatever the frame draws.
    default:
      return 1.0;
  }
}

// What the term is charged for at the point: its quantity beyond the frame
// without objects, where that anchors the fixed cost.
double Charged(const CostFit& fit, const AnalysisPoint& point, CostTerm term) {
  // With an empty frame of 1 draw (the overlay) as the anchor, a frame of 100 objects has 101
  // draws and is charged for 100. Without an anchor the quantities subtracted are 0.
  return Quantity(fit.pixelsCharged, point, term) - fit.anchorQuantities[term];
}

// The frame time the costs predict for the point. Terms that the fit left out have a cost of 0 and
// add nothing.
double Fitted(const CostFit& fit, const AnalysisPoint& point) {
  double microsecs = 0;
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    microsecs += fit.costs[term] * Charged(fit, point, static_cast<CostTerm>(term));
  }
  return microsecs;
}

// Points on axes that are not fitted take no part in the fit; AnalyseLoad leaves their fitted time
// at NaN.
bool Fits(const AnalysisPoint& point) {
  return AxisInfo(point.axis).fitted;
}

// The draw variation without objects: present, clear and overlay alone.
const AnalysisPoint* EmptyFrame(const std::vector<AnalysisPoint>& points) {
  // The pointer returned points into the vector passed in, so that vector must outlive it and stay
  // unchanged.
  const auto empty = std::find_if(points.begin(), points.end(), [](const AnalysisPoint& point) {
    return point.axis == DRAWS_AXIS && point.triangles == 0;
  });
  return empty != points.end() ? &*empty : nullptr;
}

// The pixels covered and shaded vary with the objects too, but along with
// the draws: only a framebuffer or viewport of another size tells their
// costs apart.
bool Varies(const std::vector<AnalysisPoint>& points, CostTerm term) {
  // These starting values make an empty set of points count as not varying.
  double lowest = INFINITY;
  double highest = -INFINITY;
  for (const AnalysisPoint& point : points) {
    // Asks for framebuffer pixels whatever the fit charges for, so the pixel term varies only
    // where the framebuffer or viewport size does.
    const double quantity = Quantity(FRAMEBUFFER_PIXELS, point, term);
    lowest = std::min(lowest, quantity);
    highest = std::max(highest, quantity);
  }
  return highest > lowest;
}

// The frame time of the variation along `axis` over that of the load, or of
// the draw variation with as many draws where it was measured beside that.
double RatioTo(const std::vector<AnalysisPoint>& points, AnalysisAxis axis) {
  for (const AnalysisPoint& point : points) {
    if (point.axis != axis) {
      continue;
    }
    for (const AnalysisPoint& reference : points) {
      // Draw counts are whole numbers, so comparing them for equality is exact. The shading may
      // have been measured with fewer objects than the load; it is then compared with the draw
      // variation of that count, so that the ratio shows the shading alone.
      if ((reference.axis == THE_LOAD || reference.axis == DRAWS_AXIS) && reference.draws == point.draws) {
        return point.measuredMicrosecs / reference.measuredMicrosecs;
      }
    }
  }
  return NAN;
}

// The terms by their share of the load's frame, largest first.
std::vector<CostTerm> TermsByShare(const LoadAnalysis& analysis) {
  std::vector<CostTerm> terms;
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    terms.push_back(static_cast<CostTerm>(term));
  }
  // Stable, so that terms with equal shares stay in the order of the enumeration.
  std::stable_sort(terms.begin(), terms.end(),
                   [&](CostTerm a, CostTerm b) { return ShareOf(analysis, a) > ShareOf(analysis, b); });
  return terms;
}

// The cases are tried in order, since an earlier one makes the later ones meaningless: a frame
// that waits for the display tells little of its costs, and a poor fit gives shares that say
// little.
std::string Verdict(const LoadAnalysis& analysis, double refreshMicrosecs) {
  const double frame = analysis.points.front().measuredMicrosecs;
  if (refreshMicrosecs > 0) {
    // The frame may last several refreshes: 33.4 ms at a refresh of 16.67 ms is 2.004 intervals,
    // rounded to 2, and lies 0.06 ms from it. A frame shorter than half an interval rounds to 0
    // and is not bound by the display. A refresh time of 0 skips the test.
    const double intervals = std::round(frame / refreshMicrosecs);
    if (intervals >= 1 && std::fabs(frame - intervals * refreshMicrosecs) <= REFRESH_TOLERANCE * frame) {
      return "display";
    }
  }
  // Written as a negation so that an R2 of NaN, which compares false with everything, ends here
  // too.
  if (!(analysis.fit.rSquared >= MIN_R_SQUARED)) {
    return "no single limit";
  }
  const CostTerm largest = TermsByShare(analysis).front();
  return ShareOf(analysis, largest) >= VERDICT_SHARE ? TermInfo(largest).pVerdict : "mixed";
}

std::string CostText(const LoadAnalysis& analysis, CostTerm term) {
  // The dash is for terms that could not be fitted. A term that varied but was dropped from the
  // best subset still counts as used, and shows a cost of 0 with 0%.
  if (!analysis.fit.used[term]) {
    return "-";
  }
  const CostTermInfo& info = TermInfo(term);
  char text[64];
  snprintf(text, sizeof(text), "%.3g %s %2.0f%%", analysis.fit.costs[term] / info.unitMicrosecs, info.pUnit,
           100.0 * analysis.shares[term]);
  return text;
}

std::string ResidualText(const LoadAnalysis& analysis) {
  const double measured = analysis.points.front().measuredMicrosecs;
  // The negated comparison also catches a measured time of NaN, and no percentage is taken of a
  // time of 0.
  if (!std::isfinite(analysis.residualMicrosecs) || !(measured > 0)) {
    return "-";
  }
  char text[64];
  // Positive where the frame took longer than its costs explain: 600 microseconds over on a
  // measured 12000 reads "+0.6 ms +5%".
  snprintf(text, sizeof(text), "%+.3g ms %+.0f%%", analysis.residualMicrosecs / 1000.0,
           100.0 * analysis.residualMicrosecs / measured);
  return text;
}

std::string RatioText(double ratio) {
  return std::isfinite(ratio) ? FormatNumber("%.2fx", ratio) : "-";
}

std::string SizeText(double width, double height) {
  return FormatNumber("%.0f", width) + "x" + FormatNumber("%.0f", height);
}

std::string CountText(double count) {
  // 2500000 becomes "2.5 M", while 999999 is still written out in full.
  return count >= 1e6 ? FormatNumber("%.3g M", count / 1e6) : FormatNumber("%.0f", count);
}

// The highest load average while the analysis's measurements ran, and
// whether it passed the CPUs.
struct Busyness {
  // NaN while no measured load had a known load average.
  double highestLoadAverage;
  // Set once one of the measured loads was busy, and never cleared by a later one.
  bool busy;
};

Busyness BusynessOf(const LoadAnalysis& analysis, const RunResults& run) {
  Busyness busyness = {.highestLoadAverage = NAN, .busy = false};
  for (const LoadResult& load : run.loads) {
    // The run may hold loads of other analyses, so only those that one of this analysis's points
    // names are counted.
    const bool measured = std::any_of(analysis.points.begin(), analysis.points.end(),
                                      [&](const AnalysisPoint& point) { return point.load == load.name; });
    const ConditionsFigures& figures = load.conditions.figures;
    if (measured && std::isfinite(figures.loadAverageHighest)) {
      // The first known value is taken as it is, because std::max with NaN as its first argument
      // would return NaN and keep it for good.
      busyness.highestLoadAverage = std::isfinite(busyness.highestLoadAverage)
                                        ? std::max(busyness.highestLoadAverage, figures.loadAverageHighest)
                                        : figures.loadAverageHighest;
      busyness.busy = busyness.busy || figures.busy;
    }
  }
  return busyness;
}

// The two largest shares of a fit that explains too little, and what would
// tell more: a quieter machine where others shared it, else more frames.
std::string NoSingleLimitNote(const LoadAnalysis& analysis, const RunResults& run) {
  // Names the two largest shares even though the fit is poor, as a hint of where to look.
  const std::vector<CostTerm> terms = TermsByShare(analysis);
  const Busyness busyness = BusynessOf(analysis, run);
  const std::string next =
      busyness.busy ? "Measure again on a quieter machine (the load average reached " +
                          FormatNumber("%.1f", busyness.highestLoadAverage) + " of " +
                          std::to_string(run.system.cpuCount) + " CPUs)."
                    : "Measure again with --repeat=3, which gives each point three times the frames.";
  // R2 is NaN where the fitted points' times do not differ at all, or where there are no such
  // points.
  const std::string rSquared =
      std::isfinite(analysis.fit.rSquared) ? "R2 " + FormatNumber("%.2f", analysis.fit.rSquared) : "no R2";
  return "no single limit: the fit leaves too much of the frame times unexplained (" + rSquared +
         "); its largest shares are " + TermInfo(terms[0]).pName + " " +
         FormatNumber("%.0f %%", 100 * ShareOf(analysis, terms[0])) + " and " + TermInfo(terms[1]).pName + " " +
         FormatNumber("%.0f %%", 100 * ShareOf(analysis, terms[1])) + ". " + next;
}

// Where the F steps could go no lower: the viewports the pixels varied by.
std::string ViewportNote(const LoadAnalysis& analysis) {
  std::string viewports;
  for (const AnalysisPoint& point : analysis.points) {
    // PointOf leaves sceneWidth at 0 unless the objects had a viewport of their own, so points
    // that changed the framebuffer itself are passed over. Without a viewport the text stays
    // empty, and AnalysisNotes drops the note.
    if (point.axis == PIXELS_AXIS && point.sceneWidth != 0) {
      viewports += (viewports.empty() ? "" : ", ") + SizeText(point.sceneWidth, point.sceneHeight);
    }
  }
  return viewports.empty() ? ""
                           : "pixels varied by the objects' viewport (" + viewports +
                                 "): the framebuffer is the smallest of F's steps";
}

std::string ShadedNote(const LoadAnalysis& analysis) {
  const AnalysisPoint& load = analysis.points.front();
  // Without counted fragments the cost is per covered or per framebuffer pixel, and the note says
  // which one was charged.
  if (analysis.fit.pixelsCharged != FRAGMENTS_SHADED) {
    return "the cost per fragment is that of " + std::string(ChargeInfo(analysis.fit.pixelsCharged).pWords);
  }
  std::string note = CountText(load.fragmentsShaded) + " fragments shaded a frame on " +
                     CountText(load.pixelsDrawn) + " pixels covered";
  // The load itself may cover no pixels although another point does. 3 M fragments on 2 M covered
  // pixels give "1.50 a covered pixel".
  if (load.pixelsDrawn > 0) {
    note += FormatNumber(" (%.2f a covered pixel)", load.fragmentsShaded / load.pixelsDrawn);
  }
  return note + " of " + CountText(load.pixels);
}

// A variation by what it varied ("objects-40"), the load as "the load".
std::string PointName(const LoadAnalysis& analysis, const AnalysisPoint& point) {
  const std::string prefix = analysis.load + ":";
  // rfind from position 0 can match only at the start, so this tests for the prefix without
  // searching the rest of the name.
  return point.load.rfind(prefix, 0) == 0 ? point.load.substr(prefix.size())
         : point.axis == THE_LOAD         ? "the load"
                                          : point.load;
}

void AddPointNotes(const LoadAnalysis& analysis, std::vector<std::string>* pNotes) {
  for (const AnalysisPoint& point : analysis.points) {
    const std::string name = PointName(analysis, point);
    if (point.saturatedPixels > 0) {
      pNotes->push_back(name + ": " + FormatNumber("%.0f", point.saturatedPixels) +
                        " pixels shaded 255 fragments or more, the most the count holds: its fragments are a floor");
    }
    // Falling short of either minimum is enough for the note. A point without frames gets none.
    if (point.frames > 0 && (point.frames < ANALYSIS_MIN_FRAMES || point.seconds < ANALYSIS_MIN_SECONDS)) {
      pNotes->push_back(name + ": " + std::to_string(point.frames) + " frames in " +
                        FormatNumber("%.2f s", point.seconds) + ", fewer than " +
                        std::to_string(ANALYSIS_MIN_FRAMES) + " frames and " +
                        FormatNumber("%.1f s", ANALYSIS_MIN_SECONDS) + " together: --duration ended it");
    }
    // A draw count unlike the load's shows that these variations ran with another number of
    // objects, the case RatioTo pairs with a draw variation.
    if (point.axis == SHADING_AXIS && point.draws != analysis.points.front().draws) {
      // The overlay's draw is no object.
      pNotes->push_back("other models, shading and MSAA at " + FormatNumber("%.0f", point.draws - 1) +
                        " objects, as its frames take over " + FormatNumber("%.0f s", SLOW_FRAME_MICROSECS / 1e6));
    }
  }
}

}  // namespace

// Turns a measured load or variation into a point for the fit. The fragment and pixel counts come
// from the caller and are stored as given.
AnalysisPoint PointOf(const LoadResult& result, AnalysisAxis axis, double fragmentsShaded, double saturatedPixels,
                      double pixelsCovered) {
  const RenderState& state = result.settings.state;
  // The frames of all repeats are pooled, so the median is that of all frames together and a
  // longer repeat weighs more. Without frames the median is 0.
  std::vector<double> frames;
  for (const RepeatResult& repeat : result.repeats) {
    frames.insert(frames.end(), repeat.frameMicrosecs.begin(), repeat.frameMicrosecs.end());
  }
  double microsecs = 0;
  for (double frame : frames) {
    microsecs += frame;
  }
  // Both sides must be set for the viewport to count; otherwise the pixels are the framebuffer's
  // and the scene size is stored as 0.
  const bool ownViewport = state.sceneWidth != 0 && state.sceneHeight != 0;
  // The overlay's text is one draw of its own. Its triangles are left to the
  // fixed cost: they change with the digits it shows, which would let a
  // load without objects fit a cost per triangle to noise.
  return {.load = result.name,
          .axis = axis,
          .draws = static_cast<double>(state.numObjects) + 1.0,
          .triangles = static_cast<double>(state.numObjects) * models[state.modelType].triangles,
          .pixels = ownViewport ? static_cast<double>(state.sceneWidth) * state.sceneHeight
                                : static_cast<double>(state.fbWidth) * state.fbHeight,
          .pixelsDrawn = pixelsCovered,
          .measuredMicrosecs = ComputeFrameStatistics(frames).medianMicrosecs,
          .fittedMicrosecs = NAN,
          .fragmentsShaded = fragmentsShaded,
          .saturatedPixels = saturatedPixels,
          .sceneWidth = ownViewport ? state.sceneWidth : 0,
          .sceneHeight = ownViewport ? state.sceneHeight : 0,
          .frames = frames.size(),
          .seconds = microsecs / 1e6};
}

// Finds the costs, none of them negative, that leave the smallest squared error over the fitted
// points. The result keeps what it was charged by and its anchor, which Charged and Fitted need to
// apply the costs to a point.
CostFit FitFrameCosts(const std::vector<AnalysisPoint>& points) {
  std::vector<AnalysisPoint> fitted;
  std::copy_if(points.begin(), points.end(), std::back_inserter(fitted), Fits);
  const AnalysisPoint* pEmpty = EmptyFrame(fitted);
  CostFit best = {.costs = {0, 0, 0, 0},
                  .used = {true, false, false, false},
                  .rSquared = NAN,
                  .pixelsCharged = ChargeOf(fitted),
                  .anchored = pEmpty != nullptr,
                  .anchorQuantities = {0, 0, 0, 0}};
  for (int term = DRAW_COST; term < NUM_COST_TERMS; ++term) {
    // A quantity that is the same at every point cannot be told from the fixed cost, so its term
    // stays out of the fit.
    best.used[term] = Varies(fitted, static_cast<CostTerm>(term));
    best.anchorQuantities[term] =
        pEmpty != nullptr ? Quantity(best.pixelsCharged, *pEmpty, static_cast<CostTerm>(term)) : 0;
  }
  // Anchored, the fixed cost is measured rather than fitted: the intercept
  // of counts whose cost per draw is far from constant would not be it.
  best.costs[FIXED_COST] = pEmpty != nullptr ? pEmpty->measuredMicrosecs : 0;
  const double anchor = best.costs[FIXED_COST];
  std::vector<double> times;
  double mean = 0;
  for (const AnalysisPoint& point : fitted) {
    // The solver sees only the time beyond the anchor. The empty frame then has a time of 0 and
    // quantities of 0, so it pulls on no cost.
    times.push_back(point.measuredMicrosecs - anchor);
    mean += point.measuredMicrosecs / static_cast<double>(fitted.size());
  }
  // Compares whole frame times: Fitted includes the fixed cost, so the measured time is used here
  // and not the one less the anchor.
  const auto residualOf = [&](const CostFit& fit) {
    double residual = 0;
    for (const AnalysisPoint& point : fitted) {
      residual += std::pow(point.measuredMicrosecs - Fitted(fit, point), 2);
    }
    return residual;
  };
  // No cost is below zero: of every subset of the terms (none of them
  // included), the least-squares solution with no negative cost that leaves
  // the least behind.
  CostFit chosen = best;
  // The starting point is the fixed cost alone, or no cost at all without an anchor. It stays
  // chosen when no subset does better.
  double bestResidual = residualOf(best);
  // Each bit stands for one term: subset 6, binary 110, holds terms 1 and 2. There are few enough
  // terms to try every combination.
  for (uint32_t subset = 1; subset < (1u << NUM_COST_TERMS); ++subset) {
    std::vector<int> terms;
    std::vector<std::vector<double>> columns;
    bool onlyFittedTerms = true;
    for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
      const bool inSubset = (subset & (1u << term)) != 0;
      // An anchored fixed cost has been measured already; fitting it again would overwrite that
      // measurement.
      const bool fittable = best.used[term] && !(term == FIXED_COST && best.anchored);
      onlyFittedTerms = onlyFittedTerms && (!inSubset || fittable);
      if (inSubset) {
        terms.push_back(term);
        columns.emplace_back();
        for (const AnalysisPoint& point : fitted) {
          columns.back().push_back(Charged(best, point, static_cast<CostTerm>(term)));
        }
      }
    }
    std::vector<double> costs;
    // The order matters: the solver runs only for subsets that can be fitted and have no more
    // terms than points, and the costs are checked only once it has filled them. Dropping a subset
    // with a negative cost loses nothing, as the smaller subsets without that term are tried on
    // their own.
    if (!onlyFittedTerms || terms.size() > fitted.size() || !SolveLeastSquares(columns, times, &costs) ||
        std::any_of(costs.begin(), costs.end(), [](double cost) { return cost < 0; })) {
      continue;
    }
    // Starting from best keeps the anchored fixed cost, and leaves the terms outside the subset at
    // 0.
    CostFit candidate = best;
    for (size_t i = 0; i < terms.size(); ++i) {
      candidate.costs[terms[i]] = costs[i];
    }
    const double residual = residualOf(candidate);
    // A tie keeps the subset found first.
    if (residual < bestResidual) {
      bestResidual = residual;
      chosen = candidate;
    }
  }
  double total = 0;
  for (const AnalysisPoint& point : fitted) {
    total += (point.measuredMicrosecs - mean) * (point.measuredMicrosecs - mean);
  }
  // A total of 100 with 5 left over gives 0.95. It can fall below 0, since a fit tied to the
  // anchor may do worse than the plain mean; with equal times there is nothing to explain, and it
  // is NaN.
  chosen.rSquared = total > 0 ? 1.0 - bestResidual / total : NAN;
  return chosen;
}

// Needs at least one point, the load first. The points are copied, and the fitted times are
// written into the copy.
LoadAnalysis AnalyseLoad(const std::string& name, const std::vector<AnalysisPoint>& points,
                         const std::vector<std::string>& leftOut, double refreshMicrosecs) {
  LoadAnalysis analysis = {.load = name,
                           .points = points,
                           .leftOut = leftOut,
                           .fit = FitFrameCosts(points),
                           .shares = {0, 0, 0, 0},
                           .residualMicrosecs = NAN,
                           .verdict = "",
                           .shadingRatio = NAN,
                           .multisamplingRatio = NAN};
  for (AnalysisPoint& point : analysis.points) {
    point.fittedMicrosecs = Fits(point) ? Fitted(analysis.fit, point) : NAN;
  }
  const AnalysisPoint& load = analysis.points.front();
  const double fitted = Fitted(analysis.fit, load);
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    // Shares are of the fitted frame, not the measured one, so that they add up to 1: a fixed 2000
    // microseconds and 100 draws at 30 make 5000, shares of 0.4 and 0.6. If 5200 were measured,
    // the residual would be 200.
    const double explained = analysis.fit.costs[term] * Charged(analysis.fit, load, static_cast<CostTerm>(term));
    analysis.shares[term] = fitted > 0 ? explained / fitted : 0;
  }
  analysis.residualMicrosecs = load.measuredMicrosecs - fitted;
  // Must come after the shares and the fit, which Verdict reads.
  analysis.verdict = Verdict(analysis, refreshMicrosecs);
  analysis.shadingRatio = RatioTo(analysis.points, SHADING_AXIS);
  analysis.multisamplingRatio = RatioTo(analysis.points, MULTISAMPLING_AXIS);
  return analysis;
}

std::vector<std::string> AnalysisNotes(const LoadAnalysis& analysis, const RunResults& run) {
  std::vector<std::string> notes;
  for (const std::string& reason : analysis.leftOut) {
    notes.push_back("left out " + reason);
  }
  const std::string viewport = ViewportNote(analysis);
  if (!viewport.empty()) {
    notes.push_back(viewport);
  }
  notes.push_back(ShadedNote(analysis));
  AddPointNotes(analysis, &notes);
  // Compares with the very text Verdict returns; rewording it in one place only would silently
  // drop this note.
  if (analysis.verdict == "no single limit") {
    notes.push_back(NoSingleLimitNote(analysis, run));
  }
  return notes;
}

void PrintAnalysisTable(FILE* pStream, const RunResults& run) {
  // The header and the rows below must list their columns in the same order, with the cost terms
  // in the middle taken from the same loop.
  std::vector<std::string> header = {"load", "bound by", "R2", "median ms"};
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    header.push_back(TermInfo(static_cast<CostTerm>(term)).pColumn);
  }
  header.insert(header.end(), {"residual", "shading", "MSAA"});
  std::vector<std::vector<std::string>> rows = {header};
  for (const LoadAnalysis& analysis : run.analyses) {
    std::vector<std::string> row = {analysis.load, analysis.verdict,
                                    std::isfinite(analysis.fit.rSquared) ? FormatNumber("%.3f", analysis.fit.rSquared)
                                                                         : "-",
                                    FormatMillisecs(analysis.points.front().measuredMicrosecs)};
    for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
      row.push_back(CostText(analysis, static_cast<CostTerm>(term)));
    }
    row.insert(row.end(),
               {ResidualText(analysis), RatioText(analysis.shadingRatio), RatioText(analysis.multisamplingRatio)});
    rows.push_back(row);
  }
  PrintAlignedTable(pStream, rows);
  fprintf(pStream,
          "\nEach cost with its share of the load's fitted frame (the shares add up to 100 %%); residual: the "
          "measured frame less the fitted. Fixed: the frame without objects (present, clear, overlay); per "
          "fragment: each fragment the objects shade. Shading and MSAA: the frame time with the other shading, "
          "with multisampling switched, over the load's.\n");
  // The notes follow the table, each with its load's name in front. They are passed as arguments,
  // not as the format, because some contain per cent signs.
  for (const LoadAnalysis& analysis : run.analyses) {
    for (const std::string& note : AnalysisNotes(analysis, run)) {
      fprintf(pStream, "%s: %s\n", analysis.load.c_str(), note.c_str());
    }
  }
}
