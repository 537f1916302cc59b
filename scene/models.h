#pragma once

#include <cstdint>

// The models the X key steps through, smallest first. Everything else (the
// model set, the overlay, results files, the benchmarks, the data generator)
// reads the table below: a new model is an enumerator here and a line there.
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

// The meshes compiled into the program, defined with their tables in
// scene/models.cpp, which holds their counts to the tables and the table's
// triangles to them.
extern const BuiltInMesh cubeMesh;
extern const BuiltInMesh frogMesh;

// Here rather than in scene/models.cpp so that the data generator, which
// builds the mesh files and the frog's table, builds them to these
// triangles.
inline constexpr ModelDescription models[NUM_MODEL_TYPES] = {
    // name   plural     triangles  overlay label  built-in mesh  mesh file    texture file
    {"cube",  "cubes",   12,        "12 TRIS",     &cubeMesh,     nullptr,     "cube.ktx"},
    {"frog",  "frogs",   496,       "496 TRIS",    &frogMesh,     nullptr,     "frog.ktx"},
    {"kid",   "kids",    5682,      "5682 TRIS",   nullptr,       "kid.dat",   "kid.ktx"},
    {"trex",  "trexes",  18940,     "18940 TRIS",  nullptr,       "trex.dat",  "trex.ktx"},
    {"robot", "robots",  55593,     "55593 TRIS",  nullptr,       "robot.dat", "robot.ktx"},
};
