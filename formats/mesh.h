#pragma once

#include <cstdint>
#include <cstdio>

// One model's geometry as a mesh file holds it: 8 floats per vertex
// (position, normal, texture coordinates), 16-bit indices.
struct MeshData {
  float* pVertexData;
  uint16_t* pIndexData;
  uint32_t numVerts;
  uint32_t numIndices;
};

constexpr uint32_t MESH_VERTEX_BYTES = 32;

// Reads a mesh file from its start: vertex count, vertices, index count,
// indices, little-endian. Returns null with *pMesh holding two new heap arrays,
// or the reason the file is refused with *pMesh left empty. A file is refused
// when it is shorter than its counts say, when a count cannot be allocated or
// overflows 32 bits, or when an index is not below the vertex count (the GPU
// would read outside the vertex buffer).
const char* ReadMesh(FILE* pFile, MeshData* pMesh);
