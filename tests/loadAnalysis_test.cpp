// What bounds a load: the fit against frame times made from known costs,
// with noise and with an axis that could not vary; the verdicts it gives;
// and the variations a load gets, bad input included.

#include "app/figures/loadAnalysis.h"
#include "app/loop/analysisVariations.h"
#include "app/loop/loadList.h"
#include "app/records/analysis.h"
#include "app/records/loadSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

struct Costs {
  double fixed;     // microseconds a frame
  double perDraw;   // microseconds
  double perTriangle;
  double perPixel;
};

// The points of a load of 81 objects, 1000 triangles each, 1920 x 1080, and
// of its variations along the three fitted axes, with frame times from the
// costs and noise of up to noisePercent either way. Where `coverage` is a
// number, the 81 objects cover that share of the framebuffer, fewer objects
// proportionally less, and the pixels cost what those drawn cost; else the
// pixels drawn are not counted and the framebuffer's cost.
std::vector<AnalysisPoint> Points(const Costs& costs, double noisePercent, bool pixelsVary = true,
                                  double coverage = NAN) {
  struct Quantities {
    AnalysisAxis axis;
    double draws;
    double trianglesPerDraw;
    double pixels;
  };
  const double full = 1920.0 * 1080;
  const double smaller = pixelsVary ? 1280.0 * 720 : full;
  const double smallest = pixelsVary ? 853.0 * 480 : full;
  const Quantities quantities[] = {
      {THE_LOAD, 82, 1000, full},         {PIXELS_AXIS, 82, 1000, smaller}, {PIXELS_AXIS, 82, 1000, smallest},
      {TRIANGLES_AXIS, 82, 12, full},     {TRIANGLES_AXIS, 82, 496, full},  {DRAWS_AXIS, 41, 1000, full},
      {DRAWS_AXIS, 21, 1000, full},       {DRAWS_AXIS, 1, 0, full},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-noisePercent / 100, noisePercent / 100);
  std::vector<AnalysisPoint> points;
  for (const Quantities& q : quantities) {
    const double triangles = q.draws * q.trianglesPerDraw;
    const double drawn = q.pixels * coverage * (q.draws - 1) / 81;
    const double time = costs.fixed + costs.perDraw * q.draws + costs.perTriangle * triangles +
                        costs.perPixel * (std::isnan(coverage) ? q.pixels : drawn);
    points.push_back({"point", q.axis, q.draws, triangles, q.pixels, drawn, time * (1 + noise(random)), NAN});
  }
  return points;
}

void ExpectNear(double value, double expected, double relative, const char* pWhat) {
  EXPECT_NEAR(value, expected, std::fabs(expected) * relative) << pWhat;
}

TEST(LoadAnalysis, TheFitFindsTheCostsTheTimesWereMadeOf) {
  const Costs costs = {3000, 40, 0.02, 0.015};
  const struct {
    const char* pName;
    double noisePercent;
    double tolerance;
  } cases[] = {{"exact", 0, 1e-6}, {"1 % noise", 1, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const CostFit fit = FitFrameCosts(Points(costs, c.noisePercent));
    for (bool used : fit.used) {
      EXPECT_TRUE(used);
    }
    ExpectNear(fit.costs[DRAW_COST], costs.perDraw, c.tolerance, "per draw");
    ExpectNear(fit.costs[TRIANGLE_COST], costs.perTriangle, c.tolerance, "per triangle");
    ExpectNear(fit.costs[PIXEL_COST], costs.perPixel, c.tolerance, "per pixel");
    EXPECT_GT(fit.rSquared, 0.99);
  }
}

// The smallest framebuffer already: the pixels do not vary, their term is
// left out, and the others are still found (the fixed cost takes in what the
// pixels cost, which no point can tell apart from it).
TEST(LoadAnalysis, AnAxisThatDidNotVaryIsLeftOut) {
  const Costs costs = {3000, 40, 0.02, 0.015};
  const CostFit fit = FitFrameCosts(Points(costs, 0.5, false));
  EXPECT_FALSE(fit.used[PIXEL_COST]);
  EXPECT_EQ(fit.costs[PIXEL_COST], 0);
  ExpectNear(fit.costs[DRAW_COST], costs.perDraw, 0.1, "per draw");
  ExpectNear(fit.costs[TRIANGLE_COST], costs.perTriangle, 0.1, "per triangle");
  ExpectNear(fit.costs[FIXED_COST], costs.fixed + costs.perPixel * 1920 * 1080, 0.1, "fixed");
}

// Fewer objects on the same framebuffer shade fewer pixels. Counted as
// drawn, that fill is the pixels' cost, not the draws': a load of large
// objects that fill bounds is found pixel-bound. On the smallest framebuffer
// the pixels drawn vary only along with the draws, which cannot tell their
// costs apart: the term is left out.
TEST(LoadAnalysis, PixelsCostWhatTheObjectsCover) {
  const Costs costs = {300, 2, 0.001, 0.006};
  const struct {
    const char* pName;
    bool pixelsVary;
    bool pixelsFitted;
    const char* pVerdict;
  } cases[] = {{"framebuffer varied", true, true, "pixels"}, {"smallest framebuffer", false, false, "draws"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const LoadAnalysis analysis = AnalyseLoad("load", Points(costs, 0.5, c.pixelsVary, 0.4), {}, 0);
    EXPECT_EQ(analysis.fit.used[PIXEL_COST], c.pixelsFitted);
    EXPECT_EQ(analysis.verdict, c.pVerdict) << "shares " << analysis.shares[0] << " " << analysis.shares[1] << " "
                                            << analysis.shares[2] << " " << analysis.shares[3];
    if (c.pixelsFitted) {
      ExpectNear(analysis.fit.costs[PIXEL_COST], costs.perPixel, 0.1, "per pixel");
      ExpectNear(analysis.fit.costs[DRAW_COST], costs.perDraw, 0.5, "per draw");
    }
  }
}

// No cost comes out below zero, however the noise falls.
TEST(LoadAnalysis, NoCostIsNegative) {
  const CostFit fit = FitFrameCosts(Points({20000, 0, 0, 0}, 5));
  for (double cost : fit.costs) {
    EXPECT_GE(cost, 0);
  }
}

TEST(LoadAnalysis, TheVerdictNamesTheTermThatExplainsTheFrame) {
  const struct {
    const char* pName;
    Costs costs;
    double noisePercent;
    double refreshMicrosecs;
    const char* pVerdict;
  } cases[] = {
      // 82 draws of 1 ms each against 2 ms of the rest.
      {"draws", {500, 1000, 0.001, 0.0001}, 1, 0, "draws"},
      {"triangles", {500, 5, 1.0, 0.0001}, 1, 0, "triangles"},
      {"pixels", {500, 5, 0.001, 0.05}, 1, 0, "pixels"},
      // A third each: no term explains half.
      {"mixed", {0, 40 * 100.0 / 82, 40 * 100.0 / 82000, 40 * 100.0 / 2073600}, 0.5, 0, "mixed"},
      {"noise", {50000, 0.1, 0.0001, 0.00001}, 40, 0, "no single limit"},
      // Frames of three refresh intervals at 60 Hz.
      {"display", {500, 5, 0.001, 0.023877}, 0, 16666.7, "display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const std::vector<AnalysisPoint> points = Points(c.costs, c.noisePercent);
    const LoadAnalysis analysis = AnalyseLoad("load", points, {}, c.refreshMicrosecs);
    EXPECT_EQ(analysis.verdict, c.pVerdict) << "R2 " << analysis.fit.rSquared << ", shares " << analysis.shares[0]
                                            << " " << analysis.shares[1] << " " << analysis.shares[2] << " "
                                            << analysis.shares[3];
    // The shares add up to the fitted frame over the measured one.
    double shares = 0;
    for (double share : analysis.shares) {
      shares += share;
    }
    EXPECT_NEAR(shares, analysis.points[0].fittedMicrosecs / analysis.points[0].measuredMicrosecs, 1e-9);
  }
}

LoadSettings SettingsOf(uint32_t objects, uint8_t model, uint32_t height, uint8_t shader = PHONG) {
  LoadSettings settings = {};
  settings.state.numObjects = objects;
  settings.state.modelType = model;
  settings.state.shaderType = shader;
  settings.state.fbWidth = height * 16 / 9;
  settings.state.fbHeight = height;
  return settings;
}

std::vector<std::string> Suffixes(const std::vector<AnalysisVariation>& variations) {
  std::vector<std::string> suffixes;
  for (const AnalysisVariation& variation : variations) {
    suffixes.push_back(variation.load.name.substr(variation.load.name.find(':') + 1));
  }
  return suffixes;
}

TEST(LoadAnalysis, EachLoadGetsTheVariationsItsSettingsAllow) {
  // Frames of a tenth and of two and a half seconds.
  constexpr double FAST = 1e5;
  constexpr double SLOW = 2.5e6;
  const struct {
    const char* pName;
    LoadSettings settings;
    double frameMicrosecs;
    std::vector<std::string> suffixes;
    size_t leftOut;
  } cases[] = {
      {"start settings", SettingsOf(81, CUBE_MODEL, 1080), FAST,
       {"fb-1280x720", "fb-853x480", "model-frog", "model-kid", "objects-40", "objects-20", "objects-0", "flat",
        "multisampling"},
       0},
      // The smallest framebuffer; every larger model would draw too much.
      {"10000 cubes", SettingsOf(10000, CUBE_MODEL, 320), FAST,
       {"model-frog", "objects-5000", "objects-2500", "objects-0", "flat", "multisampling"}, 1},
      // Slow: the models, shading and multisampling at the quarter of the
      // objects.
      {"10000 cubes, slow", SettingsOf(10000, CUBE_MODEL, 320), SLOW,
       {"model-frog-objects-2500", "objects-5000", "objects-2500", "objects-0", "flat-objects-2500",
        "multisampling-objects-2500"},
       1},
      {"16 robots, flat", SettingsOf(16, ROBOT_MODEL, 320, FLAT), FAST,
       {"model-trex", "model-kid", "objects-8", "objects-4", "objects-0", "per-pixel", "multisampling"}, 1},
      // Slow with one object: no draw variation with objects to go down to.
      {"one robot, slow", SettingsOf(1, ROBOT_MODEL, 320), SLOW,
       {"model-trex", "model-kid", "objects-0", "flat", "multisampling"}, 1},
      {"no objects", SettingsOf(0, CUBE_MODEL, 480), SLOW, {"fb-568x320", "flat", "multisampling"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const Load load = {"load", "xx-+h", true, 3, 1};
    std::vector<std::string> leftOut;
    const std::vector<AnalysisVariation> variations =
        AnalysisVariations(load, c.settings, c.frameMicrosecs, &leftOut);
    EXPECT_EQ(Suffixes(variations), c.suffixes);
    EXPECT_EQ(leftOut.size(), c.leftOut);
    for (const AnalysisVariation& variation : variations) {
      // The object count is the variation's own; the load's other keys stay.
      EXPECT_TRUE(variation.load.objectCountGiven);
      EXPECT_EQ(variation.load.keys.rfind("xxh", 0), 0u) << variation.load.keys;
      EXPECT_EQ(variation.load.keys.find_first_of("+-="), std::string::npos) << variation.load.keys;
    }
  }
}

// Shading and multisampling against the point with as many draws: the
// load's, or the draw variation's they were measured beside.
TEST(LoadAnalysis, OffTheFitRatiosCompareFramesOfAsManyDraws) {
  const struct {
    const char* pName;
    double offFitDraws;
    double expectedRatio;
  } cases[] = {
      {"at the load's draws", 82, 2.0 * 1000 / 4000},
      {"at the quarter's", 21, 2.0 * 1000 / 1000},
      {"at draws no point has", 30, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    std::vector<AnalysisPoint> points = {
        {"load", THE_LOAD, 82, 82000, 1e6, NAN, 4000, NAN},
        {"half", DRAWS_AXIS, 41, 41000, 1e6, NAN, 2000, NAN},
        {"quarter", DRAWS_AXIS, 21, 21000, 1e6, NAN, 1000, NAN},
        {"shading", SHADING_AXIS, c.offFitDraws, 1000 * c.offFitDraws, 1e6, NAN, 500, NAN},
        {"msaa", MULTISAMPLING_AXIS, c.offFitDraws, 1000 * c.offFitDraws, 1e6, NAN, 2000, NAN}};
    const LoadAnalysis analysis = AnalyseLoad("load", points, {}, 0);
    if (std::isnan(c.expectedRatio)) {
      EXPECT_TRUE(std::isnan(analysis.multisamplingRatio));
      EXPECT_TRUE(std::isnan(analysis.shadingRatio));
    } else {
      EXPECT_DOUBLE_EQ(analysis.multisamplingRatio, c.expectedRatio);
      EXPECT_DOUBLE_EQ(analysis.shadingRatio, c.expectedRatio / 4);
    }
    // Off the fit: they move no cost.
    EXPECT_TRUE(std::isnan(analysis.points[3].fittedMicrosecs));
  }
}

}  // namespace
