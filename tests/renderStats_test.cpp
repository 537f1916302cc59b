/*
 * Checks that the draw call, vertex and triangle counters add up between resets and wrap on
 * overflow; the tests share these counters, so each resets them first.
 */
#include "scene/renderStats.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderStats, CountsSinceTheLastReset) {
  ResetRenderStats();
  EXPECT_EQ(GetDrawCallCount(), 0u);
  EXPECT_EQ(GetVertexCount(), 0u);
  EXPECT_EQ(GetTriangleCount(), 0u);

  // A frame of 81 cubes after a frame whose overlay held 20 characters.
  LogDrawCall(120, 40);
  for (int copy = 0; copy < 81; ++copy) {
    LogDrawCall(24, 12);
  }
  EXPECT_EQ(GetDrawCallCount(), 82u);
  EXPECT_EQ(GetVertexCount(), 81u * 24 + 120);
  EXPECT_EQ(GetTriangleCount(), 81u * 12 + 40);

  ResetRenderStats();
  // A draw of nothing still counts as a call.
  LogDrawCall(0, 0);
  EXPECT_EQ(GetDrawCallCount(), 1u);
  EXPECT_EQ(GetVertexCount(), 0u);
}

TEST(RenderStats, WrapsModulo32Bits) {
  ResetRenderStats();
  LogDrawCall(4294967295u, 4294967290u);
  LogDrawCall(3, 10);
  // 4294967295 + 3 is 2^32 + 2, which leaves 2.
  EXPECT_EQ(GetVertexCount(), 2u);
  EXPECT_EQ(GetTriangleCount(), 4u);
}

}  // namespace
