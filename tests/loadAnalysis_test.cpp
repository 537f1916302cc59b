// What bounds a load: the fit against frame times made from known costs,
// with noise and with an axis that could not vary; the verdicts it gives;
// and the variations a load gets, bad input included.

#include "app/loadAnalysis.h"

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

// The points of a load of 81 draws, 1000 triangles a draw, 1920 x 1080, and
// of its variations along the three fitted axes, with frame times from the
// costs and noise of up to noisePercent either way.
std::vector<AnalysisPoint> Points(const Costs& costs, double noisePercent, bool pixelsVary = true) {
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
      {DRAWS_AXIS, 21, 1000, full},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-noisePercent / 100, noisePercent / 100);
  std::vector<AnalysisPoint> points;
  for (const Quantities& q : quantities) {
    const double triangles = q.draws * q.trianglesPerDraw;
    const double time =
        costs.fixed + costs.perDraw * q.draws + costs.perTriangle * triangles + costs.perPixel * q.pixels;
    points.push_back({"point", q.axis, q.draws, triangles, q.pixels, time * (1 + noise(random)), NAN});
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
  const struct {
    const char* pName;
    LoadSettings settings;
    std::vector<std::string> suffixes;
    size_t leftOut;
  } cases[] = {
      {"start settings", SettingsOf(81, CUBE_MODEL, 1080),
       {"fb-1280x720", "fb-853x480", "model-frog", "model-kid", "objects-40", "objects-20", "flat", "multisampling"},
       0},
      // The smallest framebuffer; every larger model would draw too much.
      {"10000 cubes", SettingsOf(10000, CUBE_MODEL, 320),
       {"model-frog", "objects-5000", "objects-2500", "flat", "multisampling"}, 1},
      {"16 robots, flat", SettingsOf(16, ROBOT_MODEL, 320, FLAT),
       {"model-trex", "model-kid", "objects-8", "objects-4", "per-pixel", "multisampling"}, 1},
      {"no objects", SettingsOf(0, CUBE_MODEL, 480), {"fb-568x320", "flat", "multisampling"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const Load load = {"load", "xx-+h", true, 3, 1};
    std::vector<std::string> leftOut;
    const std::vector<AnalysisVariation> variations = AnalysisVariations(load, c.settings, &leftOut);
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

}  // namespace
