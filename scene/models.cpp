#include "scene/models.h"

#include "formats/mesh.h"
#include "scene/cube_model.h"
#include "scene/frog_model.h"

// The counts are the program's own, not taken from the tables' sizes; the
// checks below hold the two together.
constexpr BuiltInMesh cubeMesh = {cube_verts, 24, cube_indices, 36};
constexpr BuiltInMesh frogMesh = {frog_verts, 812, frog_indices, 1488};

namespace {

constexpr bool FitsItsTables(const BuiltInMesh& mesh, size_t vertexFloats, size_t indices) {
  return mesh.numVerts * (MESH_VERTEX_BYTES / sizeof(float)) == vertexFloats && mesh.numIndices == indices;
}
static_assert(FitsItsTables(cubeMesh, sizeof(cube_verts) / sizeof(float), sizeof(cube_indices) / sizeof(uint16_t)));
static_assert(FitsItsTables(frogMesh, sizeof(frog_verts) / sizeof(float), sizeof(frog_indices) / sizeof(uint16_t)));

// A built-in mesh holds the triangles the overlay announces; the generator's
// test holds the mesh files to theirs.
constexpr bool BuiltInMeshesHoldTheirTriangles() {
  for (const ModelDescription& model : models) {
    if (model.pBuiltInMesh != nullptr && model.pBuiltInMesh->numIndices != 3 * model.triangles) {
      return false;
    }
  }
  return true;
}
static_assert(BuiltInMeshesHoldTheirTriangles());

}  // namespace
