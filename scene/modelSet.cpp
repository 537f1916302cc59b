#include "scene/modelSet.h"

#include "app/renderState.h"
#include "formats/file.h"
#include "formats/ktx.h"
#include "formats/mesh.h"
#include "scene/cube_model.h"
#include "scene/frog_model.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* const modelTextureFiles[NUM_MODEL_TYPES] = {"cube.ktx", "frog.ktx", "kid.ktx", "trex.ktx", "robot.ktx"};
const char* const meshFiles[NUM_MODEL_TYPES] = {nullptr, nullptr, "kid.dat", "trex.dat", "robot.dat"};

constexpr uint32_t CUBE_VERTS = 24;
constexpr uint32_t CUBE_INDICES = 36;
constexpr uint32_t FROG_VERTS = 812;
constexpr uint32_t FROG_INDICES = 1488;

void UploadModel(ModelInfo* pModel, const void* pVertices, uint32_t vertexBytes, const void* pIndices,
                 uint32_t indexBytes) {
  glGenBuffers(1, &pModel->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, pModel->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, vertexBytes, pVertices, GL_STATIC_DRAW);
  glGenBuffers(1, &pModel->indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pModel->indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, pIndices, GL_STATIC_DRAW);
}

void UploadBuiltInModel(ModelType type, const float* pVertices, uint32_t numVerts, const uint16_t* pIndices,
                        uint32_t numIndices) {
  ModelInfo* pModel = &rs.modelInfo[type];
  pModel->pVertexData = nullptr;
  pModel->pIndexData = nullptr;
  UploadModel(pModel, pVertices, numVerts * MESH_VERTEX_BYTES, pIndices, numIndices * sizeof(uint16_t));
  pModel->numIndices = numIndices;
  pModel->numVerts = numVerts;
}

// False when the file cannot be used; the record then stays empty.
bool LoadMeshModel(ModelType type) {
  const char* pFilename = meshFiles[type];
  FILE* pFile = OpenRegularFile(pFilename, "rb");
  if (pFile == nullptr) {
    printf("Couldn't open %s\n", pFilename);
    return false;
  }
  MeshData mesh;
  const char* pProblem = ReadMesh(pFile, &mesh);
  fclose(pFile);
  if (pProblem != nullptr) {
    printf("Couldn't load %s: %s\n", pFilename, pProblem);
    return false;
  }
  ModelInfo* pModel = &rs.modelInfo[type];
  pModel->pVertexData = mesh.pVertexData;
  pModel->pIndexData = mesh.pIndexData;
  pModel->numVerts = mesh.numVerts;
  pModel->numIndices = mesh.numIndices;
  UploadModel(pModel, mesh.pVertexData, mesh.numVerts * MESH_VERTEX_BYTES, mesh.pIndexData,
              mesh.numIndices * static_cast<uint32_t>(sizeof(uint16_t)));
  return true;
}

void InitModelBuffers() {
  UploadBuiltInModel(CUBE_MODEL, cube_verts, CUBE_VERTS, cube_indices, CUBE_INDICES);
  UploadBuiltInModel(FROG_MODEL, frog_verts, FROG_VERTS, frog_indices, FROG_INDICES);
  // A mesh file that fails leaves it and the files after it unloaded.
  for (uint8_t type = KID_MODEL; type < NUM_MODEL_TYPES; ++type) {
    if (!LoadMeshModel(static_cast<ModelType>(type))) {
      return;
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool InitShaderProgram() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    LoadShaderByType(static_cast<ShaderType>(type), &rs.shaderInfo[type]);
  }
  return true;
}

}  // namespace

void InitModel() {
  InitModelBuffers();
  bool texturesComplete = true;
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    rs.modelInfo[type].modelTexture = LoadKTX(modelTextureFiles[type]);
    texturesComplete = texturesComplete && rs.modelInfo[type].modelTexture != 0;
  }
  if (!texturesComplete) {
    puts("Failed to load the model textures.");
  }
  InitShaderProgram();
}

void FreeModel() {
  for (uint8_t type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    glDeleteProgram(static_cast<GLuint>(rs.shaderInfo[type].shaderProgram));
  }
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    ModelInfo* pModel = &rs.modelInfo[type];
    glDeleteBuffers(1, &pModel->vertexBuffer);
    glDeleteBuffers(1, &pModel->indexBuffer);
    free(pModel->pVertexData);
    free(pModel->pIndexData);
    glDeleteTextures(1, &pModel->modelTexture);
    *pModel = {};
  }
}

