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
  const size_t n = columns.size();
  std::vector<double> scale(n, 0.0);
  for (size_t j = 0; j < n; ++j) {
    for (double value : columns[j]) {
      scale[j] = std::max(scale[j], std::fabs(value));
    }
    scale[j] = scale[j] > 0 ? scale[j] : 1.0;
  }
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
  for (size_t pivot = 0; pivot < n; ++pivot) {
    size_t best = pivot;
    for (size_t row = pivot + 1; row < n; ++row) {
      best = std::fabs(a[row][pivot]) > std::fabs(a[best][pivot]) ? row : best;
    }
    std::swap(a[pivot], a[best]);
    if (std::fabs(a[pivot][pivot]) < 1e-9 * static_cast<double>(times.size())) {
      return false;
    }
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
  for (size_t i = 0; i < n; ++i) {
    (*pCosts)[i] = a[i][n] / a[i][i] / scale[i];
  }
  return true;
}

// The pixels shaded are those drawn, where any are. Where none are (no
// objects, or none in view), the clear is what pixels cost, and it covers the
// framebuffer.
bool AnyPixelsDrawn(const std::vector<AnalysisPoint>& points) {
  return std::any_of(points.begin(), points.end(), [](const AnalysisPoint& point) { return point.pixelsDrawn > 0; });
}

double Quantity(bool pixelsDrawnCharged, const AnalysisPoint& point, CostTerm term) {
  switch (term) {
    case DRAW_COST:
      return point.draws;
    case TRIANGLE_COST:
      return point.triangles;
    case PIXEL_COST:
      return pixelsDrawnCharged ? point.pixelsDrawn : point.pixels;
    default:
      return 1.0;
  }
}

double Fitted(const CostFit& fit, const AnalysisPoint& point) {
  double microsecs = 0;
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    microsecs += fit.costs[term] * Quantity(fit.pixelsDrawnCharged, point, static_cast<CostTerm>(term));
  }
  return microsecs;
}

bool Fits(const AnalysisPoint& point) {
  return AxisInfo(point.axis).fitted;
}

// The pixels drawn vary with the objects too, but along with the draws: only
// a framebuffer of another size tells their cost apart.
bool Varies(const std::vector<AnalysisPoint>& points, CostTerm term) {
  double lowest = INFINITY;
  double highest = -INFINITY;
  for (const AnalysisPoint& point : points) {
    const double quantity = Quantity(/*pixelsDrawnCharged=*/false, point, term);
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
      if ((reference.axis == THE_LOAD || reference.axis == DRAWS_AXIS) && reference.draws == point.draws) {
        return point.measuredMicrosecs / reference.measuredMicrosecs;
      }
    }
  }
  return NAN;
}

std::string Verdict(const LoadAnalysis& analysis, double refreshMicrosecs) {
  const double frame = analysis.points.front().measuredMicrosecs;
  if (refreshMicrosecs > 0) {
    const double intervals = std::round(frame / refreshMicrosecs);
    if (intervals >= 1 && std::fabs(frame - intervals * refreshMicrosecs) <= REFRESH_TOLERANCE * frame) {
      return "display";
    }
  }
  if (!(analysis.fit.rSquared >= MIN_R_SQUARED)) {
    return "no single limit";
  }
  CostTerm largest = DRAW_COST;
  for (CostTerm term : {TRIANGLE_COST, PIXEL_COST}) {
    largest = ShareOf(analysis, term) > ShareOf(analysis, largest) ? term : largest;
  }
  return ShareOf(analysis, largest) >= VERDICT_SHARE ? TermInfo(largest).pName : "mixed";
}

std::string CostText(const LoadAnalysis& analysis, CostTerm term) {
  if (!analysis.fit.used[term]) {
    return "-";
  }
  const CostTermInfo& info = TermInfo(term);
  char text[64];
  snprintf(text, sizeof(text), "%.3g %s %2.0f%%", analysis.fit.costs[term] / info.unitMicrosecs, info.pUnit,
           100.0 * analysis.shares[term]);
  return text;
}

std::string RatioText(double ratio) {
  return std::isfinite(ratio) ? FormatNumber("%.2fx", ratio) : "-";
}

}  // namespace

AnalysisPoint PointOf(const LoadResult& result, AnalysisAxis axis, double pixelsDrawn) {
  const RenderState& state = result.settings.state;
  std::vector<double> frames;
  for (const RepeatResult& repeat : result.repeats) {
    frames.insert(frames.end(), repeat.frameMicrosecs.begin(), repeat.frameMicrosecs.end());
  }
  // The overlay's text is one draw of its own. Its triangles are left to the
  // fixed cost: they change with the digits it shows, which would let a
  // load without objects fit a cost per triangle to noise.
  return {result.name,
          axis,
          static_cast<double>(state.numObjects) + 1.0,
          static_cast<double>(state.numObjects) * models[state.modelType].triangles,
          static_cast<double>(state.fbWidth) * state.fbHeight,
          pixelsDrawn,
          ComputeFrameStatistics(frames).medianMicrosecs,
          NAN};
}

CostFit FitFrameCosts(const std::vector<AnalysisPoint>& points) {
  std::vector<AnalysisPoint> fitted;
  std::copy_if(points.begin(), points.end(), std::back_inserter(fitted), Fits);
  CostFit best = {{0, 0, 0, 0}, {true, false, false, false}, NAN, AnyPixelsDrawn(fitted)};
  for (int term = DRAW_COST; term < NUM_COST_TERMS; ++term) {
    best.used[term] = Varies(fitted, static_cast<CostTerm>(term));
  }
  std::vector<double> times;
  double mean = 0;
  for (const AnalysisPoint& point : fitted) {
    times.push_back(point.measuredMicrosecs);
    mean += point.measuredMicrosecs / static_cast<double>(fitted.size());
  }
  // No cost is below zero: of every subset of the terms, the least-squares
  // solution with no negative cost that leaves the least behind.
  double bestResidual = INFINITY;
  for (uint32_t subset = 1; subset < (1u << NUM_COST_TERMS); ++subset) {
    std::vector<int> terms;
    std::vector<std::vector<double>> columns;
    bool onlyUsedTerms = true;
    for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
      const bool inSubset = (subset & (1u << term)) != 0;
      onlyUsedTerms = onlyUsedTerms && (!inSubset || best.used[term]);
      if (inSubset) {
        terms.push_back(term);
        columns.emplace_back();
        for (const AnalysisPoint& point : fitted) {
          columns.back().push_back(Quantity(best.pixelsDrawnCharged, point, static_cast<CostTerm>(term)));
        }
      }
    }
    std::vector<double> costs;
    if (!onlyUsedTerms || terms.size() > fitted.size() ||
        !SolveLeastSquares(columns, times, &costs) ||
        std::any_of(costs.begin(), costs.end(), [](double cost) { return cost < 0; })) {
      continue;
    }
    CostFit candidate = best;
    std::fill(std::begin(candidate.costs), std::end(candidate.costs), 0.0);
    for (size_t i = 0; i < terms.size(); ++i) {
      candidate.costs[terms[i]] = costs[i];
    }
    double residual = 0;
    for (const AnalysisPoint& point : fitted) {
      residual += std::pow(point.measuredMicrosecs - Fitted(candidate, point), 2);
    }
    if (residual < bestResidual) {
      bestResidual = residual;
      best = candidate;
    }
  }
  double total = 0;
  for (double time : times) {
    total += (time - mean) * (time - mean);
  }
  best.rSquared = total > 0 ? 1.0 - bestResidual / total : NAN;
  return best;
}

LoadAnalysis AnalyseLoad(const std::string& name, const std::vector<AnalysisPoint>& points,
                         const std::vector<std::string>& leftOut, double refreshMicrosecs) {
  LoadAnalysis analysis = {name, points, leftOut, FitFrameCosts(points), {0, 0, 0, 0}, "", NAN, NAN};
  for (AnalysisPoint& point : analysis.points) {
    point.fittedMicrosecs = Fits(point) ? Fitted(analysis.fit, point) : NAN;
  }
  const AnalysisPoint& load = analysis.points.front();
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    const double quantity = Quantity(analysis.fit.pixelsDrawnCharged, load, static_cast<CostTerm>(term));
    analysis.shares[term] = analysis.fit.costs[term] * quantity / load.measuredMicrosecs;
  }
  analysis.verdict = Verdict(analysis, refreshMicrosecs);
  analysis.shadingRatio = RatioTo(analysis.points, SHADING_AXIS);
  analysis.multisamplingRatio = RatioTo(analysis.points, MULTISAMPLING_AXIS);
  return analysis;
}

void PrintAnalysisTable(FILE* pStream, const std::vector<LoadAnalysis>& analyses) {
  std::vector<std::string> header = {"load", "bound by", "R2", "median ms"};
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    header.push_back(TermInfo(static_cast<CostTerm>(term)).pColumn);
  }
  header.insert(header.end(), {"shading", "MSAA"});
  std::vector<std::vector<std::string>> rows = {header};
  for (const LoadAnalysis& analysis : analyses) {
    std::vector<std::string> row = {analysis.load, analysis.verdict,
                                    std::isfinite(analysis.fit.rSquared) ? FormatNumber("%.3f", analysis.fit.rSquared)
                                                                         : "-",
                                    FormatMillisecs(analysis.points.front().measuredMicrosecs)};
    for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
      row.push_back(CostText(analysis, static_cast<CostTerm>(term)));
    }
    row.insert(row.end(), {RatioText(analysis.shadingRatio), RatioText(analysis.multisamplingRatio)});
    rows.push_back(row);
  }
  PrintAlignedTable(pStream, rows);
  fprintf(pStream,
          "\nEach cost with the share of the load's frame it explains; shading and MSAA: the frame time with the "
          "other shading, with multisampling switched, over the load's.\n");
  for (const LoadAnalysis& analysis : analyses) {
    for (const std::string& reason : analysis.leftOut) {
      fprintf(pStream, "%s: left out %s\n", analysis.load.c_str(), reason.c_str());
    }
    for (const AnalysisPoint& point : analysis.points) {
      if (point.axis == SHADING_AXIS && point.draws != analysis.points.front().draws) {
        // The overlay's draw is no object.
        fprintf(pStream, "%s: other models, shading and MSAA at %.0f objects, as its frames take over %.0f s\n",
                analysis.load.c_str(), point.draws - 1, SLOW_FRAME_MICROSECS / 1e6);
      }
    }
  }
}
