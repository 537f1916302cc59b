// What bounds a load: the fit against frame times made from known costs,
// with noise, with an axis that could not vary, with objects that overdraw
// one another; the fixed cost the frame without objects anchors; the
// verdicts, shares and notes it gives; and the variations a load gets and
// the name a command line's load gets, bad input included.

#include "app/figures/loadAnalysis.h"
#include "app/loop/analysisVariations.h"
#include "app/loop/loadList.h"
#include "app/records/analysis.h"
#include "app/records/loadSettings.h"
#include "app/records/run.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// pixels drawn are not counted and the framebuffer's cost. The last point
// is the frame without objects.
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

// The frame without objects is the fixed cost, exactly, however the noise
// falls on the others; the other terms cost what the objects add to it (its
// overlay's draw and its framebuffer's pixels are in it). Without that frame
// the fixed cost is the fit's intercept.
TEST(LoadAnalysis, TheFrameWithoutObjectsIsTheFixedCost) {
  const Costs costs = {3000, 40, 0.02, 0.015};
  for (double noisePercent : {0.0, 2.0, 5.0}) {
    SCOPED_TRACE(noisePercent);
    const std::vector<AnalysisPoint> points = Points(costs, noisePercent);
    const LoadAnalysis analysis = AnalyseLoad("load", points, {}, 0);
    EXPECT_TRUE(analysis.fit.anchored);
    EXPECT_EQ(analysis.fit.costs[FIXED_COST], points.back().measuredMicrosecs);
    EXPECT_EQ(analysis.points.back().fittedMicrosecs, points.back().measuredMicrosecs);
    EXPECT_EQ(analysis.fit.anchorQuantities[DRAW_COST], 1);
  }
  std::vector<AnalysisPoint> withoutEmpty = Points(costs, 0);
  withoutEmpty.pop_back();
  const CostFit fit = FitFrameCosts(withoutEmpty);
  EXPECT_FALSE(fit.anchored);
  ExpectNear(fit.costs[FIXED_COST], costs.fixed, 1e-6, "fixed, fitted");
  ExpectNear(fit.costs[DRAW_COST], costs.perDraw, 1e-6, "per draw, without the empty frame");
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

// 10000 cubes on the smallest framebuffer, whose pixels vary by the
// objects' viewport, overdrawing one another: the pixels they cover hardly
// grow past 2500 of them, while the fragments they shade grow with every
// cube. Halving the draws halves the fragments too; only the viewports tell
// the two costs apart, and only a fit charged by the fragments can: charged
// by the pixels covered, the shading goes to the draws.
std::vector<AnalysisPoint> OverdrawPoints(const Costs& costs, bool fragmentsCounted) {
  constexpr double FRAMEBUFFER = 568.0 * 320;
  constexpr double FRAGMENTS_PER_CUBE = 140;
  const struct {
    AnalysisAxis axis;
    double objects;
    double trianglesPerObject;
    double viewportShare;  // of the framebuffer's pixels
  } quantities[] = {
      {THE_LOAD, 10000, 12, 1},           {PIXELS_AXIS, 10000, 12, 4.0 / 9}, {PIXELS_AXIS, 10000, 12, 16.0 / 81},
      {TRIANGLES_AXIS, 10000, 496, 1},    {DRAWS_AXIS, 5000, 12, 1},         {DRAWS_AXIS, 2500, 12, 1},
      {DRAWS_AXIS, 0, 0, 1},
  };
  std::vector<AnalysisPoint> points;
  for (const auto& q : quantities) {
    const double pixels = FRAMEBUFFER * q.viewportShare;
    const double covered = pixels * 0.9 * (1 - std::exp(-q.objects / 800));
    const double fragments = FRAGMENTS_PER_CUBE * q.objects * q.viewportShare;
    const double time = costs.fixed + costs.perDraw * (q.objects + 1) +
                        costs.perTriangle * q.objects * q.trianglesPerObject + costs.perPixel * fragments;
    AnalysisPoint point = {"point", q.axis, q.objects + 1, q.objects * q.trianglesPerObject, pixels, covered, time,
                           NAN};
    point.fragmentsShaded = fragmentsCounted ? fragments : NAN;
    points.push_back(point);
  }
  return points;
}

TEST(LoadAnalysis, ObjectsThatOverdrawAreBoundByTheFragmentsTheyShade) {
  const struct {
    const char* pName;
    Costs costs;
    bool fragmentsCounted;
    const char* pVerdict;
  } cases[] = {
      // 62 ms of shading against 15 ms of draws.
      {"shading, counted", {400, 1.5, 0.02, 0.044}, true, "pixels"},
      {"shading, only the covered pixels counted", {400, 1.5, 0.02, 0.044}, false, "draws"},
      // 100 ms of draws against 6 ms of shading.
      {"draws, counted", {400, 10, 0.02, 0.004}, true, "draws"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const LoadAnalysis analysis = AnalyseLoad("load", OverdrawPoints(c.costs, c.fragmentsCounted), {}, 0);
    EXPECT_EQ(analysis.verdict, c.pVerdict) << "shares " << analysis.shares[0] << " " << analysis.shares[1] << " "
                                            << analysis.shares[2] << " " << analysis.shares[3];
    EXPECT_EQ(analysis.fit.pixelsCharged, c.fragmentsCounted ? FRAGMENTS_SHADED : PIXELS_COVERED);
    if (c.fragmentsCounted) {
      ExpectNear(analysis.fit.costs[PIXEL_COST], c.costs.perPixel, 1e-6, "per fragment");
      ExpectNear(analysis.fit.costs[DRAW_COST], c.costs.perDraw, 1e-6, "per draw");
    }
  }
}

TEST(LoadAnalysis, TheVerdictNamesTheTermThatExplainsTheFrame) {
  const struct {
    const char* pName;
    Costs costs;
    double noisePercent;
    double refreshMicrosecs;
    double coverage;  // of the framebuffer by the objects; not a number: the framebuffer's pixels cost
    const char* pVerdict;
  } cases[] = {
      // 82 draws of 1 ms each against 2 ms of the rest.
      {"draws", {500, 1000, 0.001, 0.0001}, 1, 0, NAN, "draws"},
      {"triangles", {500, 5, 1.0, 0.0001}, 1, 0, NAN, "triangles"},
      {"pixels", {500, 5, 0.001, 0.05}, 1, 0, 0.4, "pixels"},
      // A third each: no term explains half.
      {"mixed", {0, 40 * 100.0 / 82, 40 * 100.0 / 82000, 40 * 100.0 / 2073600}, 0.5, 0, NAN, "mixed"},
      {"noise", {50000, 0.1, 0.0001, 0.00001}, 40, 0, NAN, "no single limit"},
      // Frames of three refresh intervals at 60 Hz.
      {"display", {500, 5, 0.001, 0.023877}, 0, 16666.7, NAN, "display"},
      // The frame without objects (its overlay's draw and its clear of the
      // framebuffer in it) is three quarters of the load's.
      {"fixed", {3000, 10, 0.005, 0.0002}, 0.5, 0, NAN, "fixed cost per frame"},
      // A framebuffer whose clear takes most of the frame: the frame
      // without objects clears it too.
      {"the clear", {500, 5, 0.001, 0.05}, 1, 0, NAN, "fixed cost per frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const std::vector<AnalysisPoint> points = Points(c.costs, c.noisePercent, true, c.coverage);
    const LoadAnalysis analysis = AnalyseLoad("load", points, {}, c.refreshMicrosecs);
    EXPECT_EQ(analysis.verdict, c.pVerdict) << "R2 " << analysis.fit.rSquared << ", shares " << analysis.shares[0]
                                            << " " << analysis.shares[1] << " " << analysis.shares[2] << " "
                                            << analysis.shares[3];
    // The shares are of the fitted frame, and what the fit leaves of the
    // measured one is apart.
    double shares = 0;
    for (double share : analysis.shares) {
      EXPECT_GE(share, 0);
      shares += share;
    }
    EXPECT_NEAR(shares, 1, 1e-9);
    EXPECT_NEAR(analysis.residualMicrosecs, analysis.points[0].measuredMicrosecs - analysis.points[0].fittedMicrosecs,
                1e-9);
  }
}

RunResults RunOf(const std::string& loadName, double highestLoadAverage, bool busy) {
  RunResults run = {};
  run.system.cpuCount = 15;
  LoadResult load = {};
  load.name = loadName;
  load.conditions.figures.loadAverageHighest = highestLoadAverage;
  load.conditions.figures.busy = busy;
  run.loads.push_back(load);
  return run;
}

bool HasNote(const std::vector<std::string>& notes, const std::string& text) {
  return std::any_of(notes.begin(), notes.end(),
                     [&](const std::string& note) { return note.find(text) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& notes) {
  std::string joined;
  for (const std::string& note : notes) {
    joined += note + "\n";
  }
  return joined;
}

// A fit that explains too little names its two largest shares, largest
// first, and the next experiment: a quieter machine where others shared it,
// more frames where none did.
TEST(LoadAnalysis, NoSingleLimitSaysTheLargestSharesAndWhatToMeasureNext) {
  const LoadAnalysis analysis = AnalyseLoad("load", Points({50000, 0.1, 0.0001, 0.00001}, 40), {}, 0);
  ASSERT_EQ(analysis.verdict, "no single limit");
  CostTerm largest = FIXED_COST;
  CostTerm second = DRAW_COST;
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    const CostTerm t = static_cast<CostTerm>(term);
    if (analysis.shares[t] > analysis.shares[largest]) {
      second = largest;
      largest = t;
    } else if (t != largest && analysis.shares[t] > analysis.shares[second]) {
      second = t;
    }
  }
  const struct {
    const char* pName;
    bool busy;
    const char* pNext;
  } cases[] = {
      {"busy", true, "Measure again on a quieter machine (the load average reached 17.6 of 15 CPUs)."},
      {"quiet", false, "Measure again with --repeat=3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const std::vector<std::string> notes = AnalysisNotes(analysis, RunOf("point", 17.6, c.busy));
    const std::string shares = std::string("its largest shares are ") + TermInfo(largest).pName + " " +
                               std::to_string(static_cast<int>(std::round(100 * analysis.shares[largest]))) +
                               " % and " + TermInfo(second).pName;
    EXPECT_TRUE(HasNote(notes, shares)) << shares << "\n" << Joined(notes);
    EXPECT_TRUE(HasNote(notes, c.pNext)) << Joined(notes);
  }
}

// What the table's row cannot say: pixels varied by a viewport, what the
// objects shade a covered pixel, a count that saturated, a measurement that
// --duration ended before its minimum frames and time.
TEST(LoadAnalysis, TheNotesSayWhatTheRowCannot) {
  const struct {
    const char* pName;
    void (*pChange)(std::vector<AnalysisPoint>* pPoints);
    const char* pNote;  // null: no note about the points beyond the usual
  } cases[] = {
      {"pixels by viewport",
       [](std::vector<AnalysisPoint>* pPoints) {
         (*pPoints)[1].sceneWidth = 378;
         (*pPoints)[1].sceneHeight = 213;
       },
       "pixels varied by the objects' viewport (378x213): the framebuffer is the smallest of F's steps"},
      {"overdraw",
       [](std::vector<AnalysisPoint>* pPoints) {
         for (AnalysisPoint& point : *pPoints) {
           point.fragmentsShaded = 3 * point.pixelsDrawn;
         }
       },
       "fragments shaded a frame on 829440 pixels covered (3.00 a covered pixel)"},
      {"saturated",
       [](std::vector<AnalysisPoint>* pPoints) { (*pPoints)[4].saturatedPixels = 12; },
       "point: 12 pixels shaded 255 fragments or more, the most the count holds: its fragments are a floor"},
      {"cut short",
       [](std::vector<AnalysisPoint>* pPoints) {
         (*pPoints)[3].frames = 6;
         (*pPoints)[3].seconds = 2.02;
       },
       "point: 6 frames in 2.02 s, fewer than 30 frames and 0.5 s together: --duration ended it"},
      {"enough frames",
       [](std::vector<AnalysisPoint>* pPoints) {
         for (AnalysisPoint& point : *pPoints) {
           point.frames = 500;
           point.seconds = 0.51;
         }
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    std::vector<AnalysisPoint> points = Points({500, 5, 0.001, 0.05}, 0, true, 0.4);
    c.pChange(&points);
    const std::vector<std::string> notes = AnalysisNotes(AnalyseLoad("load", points, {}, 0), RunOf("point", 1, false));
    if (c.pNote != nullptr) {
      EXPECT_TRUE(HasNote(notes, c.pNote)) << Joined(notes);
    } else {
      EXPECT_FALSE(HasNote(notes, "frames in")) << Joined(notes);
      EXPECT_FALSE(HasNote(notes, "saturated")) << Joined(notes);
    }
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
      // The smallest framebuffer: smaller viewports of it. Every larger
      // model would draw too much.
      {"10000 cubes", SettingsOf(10000, CUBE_MODEL, 320), FAST,
       {"viewport-378x213", "viewport-252x142", "model-frog", "objects-5000", "objects-2500", "objects-0", "flat",
        "multisampling"},
       0},
      // Slow: the models, shading and multisampling at the quarter of the
      // objects.
      {"10000 cubes, slow", SettingsOf(10000, CUBE_MODEL, 320), SLOW,
       {"viewport-378x213", "viewport-252x142", "model-frog-objects-2500", "objects-5000", "objects-2500",
        "objects-0", "flat-objects-2500", "multisampling-objects-2500"},
       0},
      {"16 robots, flat", SettingsOf(16, ROBOT_MODEL, 320, FLAT), FAST,
       {"viewport-378x213", "viewport-252x142", "model-trex", "model-kid", "objects-8", "objects-4", "objects-0",
        "per-pixel", "multisampling"},
       0},
      // Slow with one object: no draw variation with objects to go down to.
      {"one robot, slow", SettingsOf(1, ROBOT_MODEL, 320), SLOW,
       {"viewport-378x213", "viewport-252x142", "model-trex", "model-kid", "objects-0", "flat", "multisampling"}, 0},
      {"no objects", SettingsOf(0, CUBE_MODEL, 480), SLOW, {"fb-568x320", "flat", "multisampling"}, 1},
      // Too small for a viewport two thirds its size.
      {"a framebuffer of one pixel", SettingsOf(4, CUBE_MODEL, 1), FAST,
       {"model-frog", "model-kid", "objects-2", "objects-1", "objects-0", "flat", "multisampling"}, 1},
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
      // Only a viewport variation draws into a viewport, and it is what
      // its name says.
      const std::string suffix = variation.load.name.substr(variation.load.name.find(':') + 1);
      const std::string viewport = std::to_string(variation.load.sceneWidth) + "x" +
                                   std::to_string(variation.load.sceneHeight);
      EXPECT_EQ(suffix.rfind("viewport-", 0) == 0 ? "viewport-" + viewport : "0x0",
                suffix.rfind("viewport-", 0) == 0 ? suffix : viewport);
    }
  }
}

TEST(LoadAnalysis, TheCommandLinesLoadIsNamedFromItsSettings) {
  const struct {
    LoadSettings settings;
    bool multisampling;
    const char* pName;
  } cases[] = {
      {SettingsOf(81, CUBE_MODEL, 1080), false, "81 cubes 1920x1080"},
      {SettingsOf(1, TREX_MODEL, 180), false, "1 trex 320x180"},
      {SettingsOf(81, KID_MODEL, 1080, FLAT), false, "81 kids flat 1920x1080"},
      {SettingsOf(16, ROBOT_MODEL, 320, UNTEXTURED_GOURAUD), true, "16 robots untextured per-vertex 568x320 multisampling"},
      {SettingsOf(0, FROG_MODEL, 360), false, "0 frogs 640x360"},
  };
  for (const auto& c : cases) {
    LoadSettings settings = c.settings;
    settings.state.multisampling = c.multisampling;
    EXPECT_EQ(LoadNameOf(settings), c.pName);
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
