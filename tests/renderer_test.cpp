// The scene renderer on a real context: what it draws at framebuffers of
// different shapes and into a viewport of its own, and what the counting
// pass finds the scene shades.

#include "app/loop/drawnPixels.h"
#include "scene/modelSet.h"
#include "scene/renderStats.h"
#include "scene/renderer.h"
#include "tests/glTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The objects into a viewport of their own, as --analyse varies the pixels
// on the smallest framebuffer: smaller, in the framebuffer's corner, the
// clear still over the whole.
TEST_F(Renderer, TheObjectsViewportHoldsThemAndTheClearTheWholeFramebuffer) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  InitModel();
  OffscreenTarget target(300, 300);
  RenderState settings;
  settings.fbWidth = 300;
  settings.fbHeight = 300;
  settings.numObjects = 1;
  Render(settings, 0, [] { return false; });
  const Extent whole = DrawnExtent(target);
  settings.sceneWidth = 200;
  settings.sceneHeight = 200;
  Render(settings, 0, [] { return false; });
  const Extent inViewport = DrawnExtent(target);
  const std::vector<uint8_t> pixels = target.Read();
  FreeModel();
  EXPECT_NEAR(inViewport.width, whole.width * 2 / 3, 2);
  EXPECT_NEAR(inViewport.height, whole.height * 2 / 3, 2);
  // The top right corner, outside the viewport: cleared, and left so.
  const uint8_t* pCorner = &pixels[(static_cast<size_t>(299) * 300 + 299) * 4];
  EXPECT_NEAR(pCorner[0], 26, 2);
  EXPECT_NEAR(pCorner[2], 77, 2);
  // The viewport was put back for what follows (the overlay).
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 300);
  EXPECT_EQ(viewport[3], 300);
}

// A closed cube covers each pixel it covers with one front face and one
// back face. Culled, only the front one is shaded; drawn whole without the
// depth test, both are; with the depth test, the back one where it came
// first. No objects shade nothing.
TEST_F(Renderer, TheCountingPassCountsTheFragmentsEachPixelShades) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  InitModel();
  const struct {
    const char* pName;
    uint32_t objects;
    bool culling;
    bool depthTest;
    double fewestPerPixel;  // fragments over pixels covered
    double mostPerPixel;
  } cases[] = {
      {"culled", 1, true, true, 1.0, 1.0},
      {"culled, no depth test", 1, true, false, 1.0, 1.0},
      {"both faces, no depth test", 1, false, false, 1.98, 2.02},
      {"both faces, depth test", 1, false, true, 1.0, 2.0},
      {"no objects", 0, true, true, NAN, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    RenderState settings;
    settings.fbWidth = 320;
    settings.fbHeight = 180;
    settings.numObjects = c.objects;
    settings.backFaceCull = c.culling;
    settings.depthTest = c.depthTest;
    // Drawn off screen without multisampling whatever the load has.
    settings.multisampling = true;
    const ScenePixels pixels = CountScenePixels(settings);
    EXPECT_EQ(pixels.saturatedPixels, 0);
    if (c.objects == 0) {
      EXPECT_EQ(pixels.pixelsCovered, 0);
      EXPECT_EQ(pixels.fragmentsShaded, 0);
      continue;
    }
    ASSERT_GT(pixels.pixelsCovered, 100);
    EXPECT_GE(pixels.fragmentsShaded / pixels.pixelsCovered, c.fewestPerPixel) << pixels.fragmentsShaded;
    EXPECT_LE(pixels.fragmentsShaded / pixels.pixelsCovered, c.mostPerPixel) << pixels.fragmentsShaded;
  }
  // A viewport of two thirds a side holds four ninths of the pixels.
  RenderState settings;
  settings.fbWidth = 320;
  settings.fbHeight = 180;
  settings.numObjects = 81;
  const ScenePixels whole = CountScenePixels(settings);
  settings.sceneWidth = 213;
  settings.sceneHeight = 120;
  const ScenePixels inViewport = CountScenePixels(settings);
  FreeModel();
  EXPECT_NEAR(inViewport.fragmentsShaded / whole.fragmentsShaded, 4.0 / 9, 0.03);
  EXPECT_NEAR(inViewport.pixelsCovered / whole.pixelsCovered, 4.0 / 9, 0.03);
}

// Cubes piled deeper than 255 layers, drawn whole without the depth test:
// the 8-bit count stops at 255 where they pile, and says how many pixels
// it stopped at.
TEST_F(Renderer, ACountPastWhatEightBitsHoldSaysWhereItSaturated) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  InitModel();
  RenderState settings;
  settings.fbWidth = 64;
  settings.fbHeight = 36;
  settings.numObjects = 40000;
  settings.backFaceCull = false;
  settings.depthTest = false;
  const ScenePixels pixels = CountScenePixels(settings);
  FreeModel();
  EXPECT_GT(pixels.saturatedPixels, 0);
  EXPECT_LE(pixels.saturatedPixels, pixels.pixelsCovered);
  EXPECT_GE(pixels.fragmentsShaded, 255 * pixels.saturatedPixels);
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
