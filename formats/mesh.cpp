/*
 * Loads a mesh as two counted arrays, vertices and then indices, and hands it over only once both
 * are complete and consistent. ReadArray returns null or a phrase naming the problem, and ReadMesh
 * passes that phrase on after freeing whatever was allocated.
 */
#include "formats/mesh.h"

#include "formats/file.h"

#include <cstdlib>

namespace {

// Reads a count and then that many elements into a new block, checking the
// file holds them before anything is allocated.
const char* ReadArray(FILE* pFile, uint32_t elementBytes, uint32_t* pCount, void** ppData) {
  if (fread(pCount, 4, 1, pFile) != 1) {
    return "the file ends before a count";
  }
  // Multiplied in 64 bits so that the check sees the true size: 134217728 vertices of 32 bytes
  // make 2^32, which would wrap to 0.
  const uint64_t byteCount = static_cast<uint64_t>(*pCount) * elementBytes;
  if (byteCount > UINT32_MAX) {
    return "a count is too large";
  }
  const long remaining = RemainingBytes(pFile);
  if (remaining < 0 || byteCount > static_cast<uint64_t>(remaining)) {
    return "the file is shorter than its counts say";
  }
  *ppData = malloc(byteCount == 0 ? 1 : byteCount);
  if (*ppData == nullptr) {
    return "not enough memory for its data";
  }
  // On a short read the block stays in *ppData, and ReadMesh frees it.
  if (fread(*ppData, 1, byteCount, pFile) != byteCount) {
    return "the file could not be read";
  }
  return nullptr;
}

bool IndicesInRange(const MeshData& mesh) {
  for (uint32_t i = 0; i < mesh.numIndices; ++i) {
    if (mesh.pIndexData[i] >= mesh.numVerts) {
      return false;
    }
  }
  return true;
}

}  // namespace

const char* ReadMesh(FILE* pFile, MeshData* pMesh) {
  void* pVertexData = nullptr;
  void* pIndexData = nullptr;
  MeshData mesh = {};
  const char* pProblem = ReadArray(pFile, MESH_VERTEX_BYTES, &mesh.numVerts, &pVertexData);
  if (pProblem == nullptr) {
    pProblem = ReadArray(pFile, sizeof(uint16_t), &mesh.numIndices, &pIndexData);
  }
  mesh.pVertexData = static_cast<float*>(pVertexData);
  mesh.pIndexData = static_cast<uint16_t*>(pIndexData);
  // Checked only after both reads succeed, since a failed ReadArray can leave a count set with no
  // block behind it.
  if (pProblem == nullptr && !IndicesInRange(mesh)) {
    pProblem = "an index is not below the vertex count";
  }
  if (pProblem != nullptr) {
    free(pVertexData);
    free(pIndexData);
    *pMesh = {};
    return pProblem;
  }
  *pMesh = mesh;
  return nullptr;
}
