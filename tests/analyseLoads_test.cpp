// --analyse end to end on loads of a known limit, each checked first by the
// one-axis figure that shows its limit plainly (from the analysis's own
// variations): the draws of 10000 cubes looking away from the camera, the
// shading of 10000 cubes overdrawing one another, the fill of 81 cubes lit
// per pixel at 1920 x 1080, the vertex work of 4 robots, the fixed cost of
// one cube on a small display. The program runs on
// two CPUs (taskset -c 0,1, two rasterizer threads), as a small board or a
// 2-core CI machine would, and one test at a time: they share those CPUs.

#include "app/records/analysis.h"
#include "tests/programRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

struct BoundLoad {
  const char* pName;
  const char* pDisplay;
  const char* pObjects;
  const char* pKeys;  // none: empty
  CostTerm bound;
  // The one-axis figure: this variation's frame time over the load's, at
  // most or at least this (where it is a floor, e.g. the frame without
  // objects of a fixed-cost load).
  const char* pVariation;
  double ratio;
  bool ratioIsCeiling;
};

// gtest names each case by it, not by its bytes.
void PrintTo(const BoundLoad& load, std::ostream* pStream) {
  *pStream << load.pName;
}

const BoundLoad boundLoads[] = {
    {"Draws", "320x180", "10000", "l", DRAW_COST, "objects-5000", 0.6, true},
    // Cubes that overdraw one another, shading 7.6 fragments a pixel they
    // cover: half of them still shade three quarters of the fragments, and
    // flat shading takes most of the frame away.
    {"Overdraw", "568x320", "10000", "", PIXEL_COST, "flat", 0.5, true},
    {"Fill", "1920x1080", "81", "", PIXEL_COST, "fb-1280x720", 0.6, true},
    {"Triangles", "568x320", "4", "xxxx", TRIANGLE_COST, "model-kid", 0.5, true},
    {"FixedCost", "320x180", "1", "", FIXED_COST, "objects-0", 0.75, false},
};

class AnalyseBoundLoad : public testing::TestWithParam<BoundLoad> {
 protected:
  void SetUp() override {
    folder = MakeRunFolder();
    SetProgramCommand({"taskset", "-c", "0,1", GRIDMARK_PROGRAM});
    SetProgramEnvironment({"LP_NUM_THREADS=2"});
  }
  void TearDown() override {
    SetProgramCommand({GRIDMARK_PROGRAM});
    SetProgramEnvironment({});
    RemoveRunFolder(folder);
  }

  // The analysis of the load, and the one-axis figure from its points.
  Json Analyse(const BoundLoad& load, double* pRatio) {
    std::vector<std::string> arguments = {std::string("--display=") + load.pDisplay, "--analyse",
                                          std::string("--objects=") + load.pObjects, "--results=bound.json"};
    if (load.pKeys[0] != '\0') {
      arguments.push_back(std::string("--keys=") + load.pKeys);
    }
    std::remove((folder + "/bound.json").c_str());
    std::remove((folder + "/bound.csv").c_str());
    std::remove((folder + "/bound.html").c_str());
    const ProgramResult result = RunWithKeys(folder, arguments, "", 600);
    EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.err;
    const Json analysis = Json::parse(ReadFile(folder + "/bound.json"))["analyses"].at(0);
    const Json& points = analysis["points"];
    *pRatio = NAN;
    for (const Json& point : points) {
      const std::string name = point["load"];
      if (name.substr(name.find(':') + 1) == load.pVariation) {
        *pRatio = point["measuredMicrosecs"].get<double>() / points[0]["measuredMicrosecs"].get<double>();
      }
    }
    return analysis;
  }

  std::string folder;
};

bool Unambiguous(const BoundLoad& load, double ratio) {
  return load.ratioIsCeiling ? ratio <= load.ratio : ratio >= load.ratio;
}

// The term of the largest share is the load's limit, and the verdict names
// it unless the fit says it explains the frame times poorly. Where the
// machine's other work blurs the one-axis figure itself, the run is made
// once more; blurred again, the case has nothing to decide on.
TEST_P(AnalyseBoundLoad, TheLargestShareIsTheLimitTheOneAxisFigureShows) {
  const BoundLoad& load = GetParam();
  double ratio = NAN;
  Json analysis = Analyse(load, &ratio);
  ASSERT_FALSE(std::isnan(ratio)) << "no variation " << load.pVariation << "\n" << analysis.dump(1);
  if (!Unambiguous(load, ratio)) {
    analysis = Analyse(load, &ratio);
  }
  if (!Unambiguous(load, ratio)) {
    GTEST_SKIP() << "the machine blurred the one-axis figure twice: " << load.pVariation << " over the load "
                 << ratio << "\n"
                 << analysis.dump(1);
  }
  const Json& shares = analysis["shares"];
  const std::string bound = TermInfo(load.bound).pName;
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    const std::string other = TermInfo(static_cast<CostTerm>(term)).pName;
    if (other != bound) {
      EXPECT_GT(shares[bound].get<double>(), shares[other].is_null() ? 0.0 : shares[other].get<double>())
          << other << "\n"
          << analysis.dump(1);
    }
  }
  const std::string verdict = analysis["verdict"];
  EXPECT_TRUE(verdict == TermInfo(load.bound).pVerdict ||
              (verdict == "no single limit" && analysis["rSquared"].get<double>() < 0.9))
      << analysis.dump(1);
}

INSTANTIATE_TEST_SUITE_P(Loads, AnalyseBoundLoad, testing::ValuesIn(boundLoads),
                         [](const testing::TestParamInfo<BoundLoad>& info) { return std::string(info.param.pName); });

}  // namespace
