#pragma once

#include <cstdint>

// Counts what was asked of the GPU since the last reset. The counters wrap
// modulo 2^32.
void ResetRenderStats();
void LogDrawCall(uint32_t vertices, uint32_t triangles);
uint32_t GetVertexCount();
uint32_t GetTriangleCount();
uint32_t GetDrawCallCount();
