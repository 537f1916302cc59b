#pragma once

#include <cstdint>

// The models the X key steps through, smallest first. Everything else (the
// model set, the overlay, results files, the benchmarks) reads the table
// below: a new model is an enumerator here and a line there.
enum ModelType {
  FIRST_MODEL_TYPE = 0,
  CUBE_MODEL = 0,
  FROG_MODEL,
  KID_MODEL,
  TREX_MODEL,
  ROBOT_MODEL,
  NUM_MODEL_TYPES
};

// A mesh compiled into the program.
struct BuiltInMesh {
  const float* pVertices;
  uint32_t numVerts;
  const uint16_t* pIndices;
  uint32_t numIndices;
};

struct ModelDescription {
  const char* pName;  // in load lists' names and results files
  const char* pPluralName;  // in the names --analyse gives loads: "81 cubes"
  // What the overlay announces; the mesh holds exactly these triangles.
  uint32_t triangles;
  const char* pOverlayLabel;
  // The mesh comes from one of these: a table in the program or a mesh file
  // in the data folder.
  const BuiltInMesh* pBuiltInMesh;
  const char* pMeshFile;
  const char* pTextureFile;
};

extern const ModelDescription models[NUM_MODEL_TYPES];
