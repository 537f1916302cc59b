// The scene renderer on a real context: what it draws at framebuffers of
// different shapes.

#include "scene/modelSet.h"
#include "scene/renderStats.h"
#include "scene/renderer.h"
#include "tests/glTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using Renderer = GlTest;

struct Extent {
  int width;
  int height;
};

// What the scene covers: every pixel that is not the clear colour.
Extent DrawnExtent(const OffscreenTarget& target) {
  const std::vector<uint8_t> pixels = target.Read();
  int left = target.width;
  int right = -1;
  int bottom = target.height;
  int top = -1;
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x) {
      const uint8_t* pPixel = &pixels[(static_cast<size_t>(y) * target.width + x) * 4];
      const bool background = std::abs(pPixel[0] - 26) <= 2 && std::abs(pPixel[1] - 51) <= 2 &&
                              std::abs(pPixel[2] - 77) <= 2;
      if (!background) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
    }
  }
  return {right - left + 1, top - bottom + 1};
}

// One cube facing the camera, drawn into a framebuffer of the given shape.
Extent CubeExtent(int width, int height) {
  OffscreenTarget target(width, height);
  RenderState settings;
  settings.fbWidth = static_cast<uint32_t>(width);
  settings.fbHeight = static_cast<uint32_t>(height);
  settings.numObjects = 1;
  Render(settings, 0, [] { return false; });
  return DrawnExtent(target);
}

// The projection follows the framebuffer's shape from frame to frame: a
// window resized to another shape draws the cube as it was, not stretched.
TEST_F(Renderer, ACubeKeepsItsShapeWhateverTheFramebuffersShape) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  InitModel();
  const Extent square = CubeExtent(200, 200);
  const Extent wide = CubeExtent(400, 200);
  const Extent tall = CubeExtent(200, 400);
  FreeModel();
  ASSERT_GT(square.width, 10);
  ASSERT_GT(square.height, 10);
  // The vertical field of view is fixed, so a cube as high in pixels is as
  // wide in pixels.
  const double squareShape = static_cast<double>(square.width) / square.height;
  for (const Extent& other : {wide, tall}) {
    EXPECT_NEAR(static_cast<double>(other.width) / other.height, squareShape, 0.05);
  }
  EXPECT_NEAR(wide.height, square.height, 2);
  EXPECT_NEAR(tall.height, 2 * square.height, 3);
}

// A stop cuts the grid short at the next look between draws: the draws
// after it are never issued, and the caller learns the frame is not whole.
TEST_F(Renderer, AStopCutsTheGridShortBetweenDraws) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  InitModel();
  OffscreenTarget target(64, 64);
  RenderState settings;
  settings.fbWidth = 64;
  settings.fbHeight = 64;
  const struct {
    const char* name;
    uint32_t numObjects;
    int looksBeforeTheStop;  // -1: no stop
    bool drawnWhole;
    uint32_t drawsIssued;
  } cases[] = {
      {"no stop", 100, -1, true, 100},
      {"a stop at the first look", 100, 0, false, STOP_CHECK_DRAWS},
      {"a stop at the third look", 100, 2, false, 3 * STOP_CHECK_DRAWS},
      {"a grid too small to be looked into", STOP_CHECK_DRAWS - 1, 0, true, STOP_CHECK_DRAWS - 1},
      // Counts whose grid side squared passes 32 bits: the first look still
      // comes after the first few draws.
      {"65535 squared", 65535u * 65535u, 0, false, STOP_CHECK_DRAWS},
      {"one more than 65535 squared", 65535u * 65535u + 1, 0, false, STOP_CHECK_DRAWS},
      {"the largest count", UINT32_MAX, 0, false, STOP_CHECK_DRAWS},
  };
  static int looksLeft = 0;
  for (const auto& c : cases) {
    settings.numObjects = c.numObjects;
    looksLeft = c.looksBeforeTheStop;
    ResetRenderStats();
    const bool drawnWhole = Render(settings, 0, [] { return looksLeft-- == 0; });
    EXPECT_EQ(drawnWhole, c.drawnWhole) << c.name;
    EXPECT_EQ(GetDrawCallCount(), c.drawsIssued) << c.name;
  }
  FreeModel();
}

TEST(GridRowSize, IsTheSmallestSideWhoseSquareHoldsTheCount) {
  const struct {
    uint32_t numObjects;
    uint32_t rowSize;
  } cases[] = {
      {0, 1},       {1, 1},
      {2, 2},       {4, 2},
      {5, 3},       {81, 9},
      {82, 10},     {1000000, 1000},
      {65535u * 65535u, 65535},
      {65535u * 65535u + 1, 65536},
      {UINT32_MAX, 65536},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GridRowSize(c.numObjects), c.rowSize) << c.numObjects;
  }
}

}  // namespace
