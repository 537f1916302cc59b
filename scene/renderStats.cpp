/*
 * Keeps three running totals: LogDrawCall adds one call and its vertices and triangles, the
 * getters read them without clearing, and ResetRenderStats starts a new count.
 */
#include "scene/renderStats.h"

namespace {

struct RenderStats {
  uint32_t drawCalls;
  uint32_t vertices;
  uint32_t triangles;
};

RenderStats stats;

}  // namespace

void ResetRenderStats() {
  stats.vertices = 0;
  stats.triangles = 0;
  stats.drawCalls = 0;
}

void LogDrawCall(uint32_t vertices, uint32_t triangles) {
  stats.vertices += vertices;
  stats.triangles += triangles;
  stats.drawCalls += 1;
}

uint32_t GetVertexCount() {
  return stats.vertices;
}

uint32_t GetTriangleCount() {
  return stats.triangles;
}

uint32_t GetDrawCallCount() {
  return stats.drawCalls;
}
