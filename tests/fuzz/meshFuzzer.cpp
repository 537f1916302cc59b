#include "formats/mesh.h"
#include "tests/fuzz/fuzzRequire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What the renderer relies on: every index below the vertex count, and no
// arrays handed out with a refusal.
void CheckMesh(const char* pProblem, const MeshData& mesh) {
  if (pProblem != nullptr) {
    FuzzRequire(mesh.pVertexData == nullptr && mesh.pIndexData == nullptr && mesh.numVerts == 0 &&
                    mesh.numIndices == 0,
                "a refused file leaves the mesh empty");
    return;
  }
  FuzzRequire(mesh.pVertexData != nullptr && mesh.pIndexData != nullptr, "an accepted file gives both arrays");
  for (uint32_t i = 0; i < mesh.numIndices; ++i) {
    FuzzRequire(mesh.pIndexData[i] < mesh.numVerts, "every index is below the vertex count");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  // The stream must not be given a null buffer, even for no bytes.
  static uint8_t nothing = 0;
  FILE* pFile = fmemopen(size > 0 ? const_cast<uint8_t*>(pData) : &nothing, size, "rb");
  FuzzRequire(pFile != nullptr, "the input opens as a stream");
  MeshData mesh = {};
  const char* pProblem = ReadMesh(pFile, &mesh);
  fclose(pFile);
  CheckMesh(pProblem, mesh);
  free(mesh.pVertexData);
  free(mesh.pIndexData);
  return 0;
}
