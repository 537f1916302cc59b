/*
 * Keeps one record of GL buffers and a texture per model and hands the records out by reference.
 * InitModel needs a current GL context and makes buffers, then textures, then the shader programs;
 * FreeModel releases them and empties the records. Geometry compiled in and geometry read from
 * files go through the same upload. A mesh or texture that fails to load doesn't stop the start:
 * its fields stay zero.
 */
#include "scene/modelSet.h"

#include "formats/file.h"
#include "formats/ktx.h"
#include "formats/mesh.h"
#include "scene/models.h"
#include "scene/shaderLoader.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The models of the current context, indexed by ModelType.
struct ModelSet {
  ModelInfo models[NUM_MODEL_TYPES];
  std::string texturesProblem;
};

// Static storage starts every record at zero names and null arrays, so a model never loaded
// already reads as empty.
ModelSet set;

// glBufferData copies the bytes, so the GL doesn't need the arrays afterwards. Both buffers stay
// bound; InitModelBuffers unbinds them after its loop.
void UploadModel(ModelInfo* pModel, const void* pVertices, uint32_t vertexBytes, const void* pIndices,
                 uint32_t indexBytes) {
  glGenBuffers(1, &pModel->vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, pModel->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, vertexBytes, pVertices, GL_STATIC_DRAW);
  glGenBuffers(1, &pModel->indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pModel->indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, pIndices, GL_STATIC_DRAW);
}

// Straight from the program's tables: the record keeps no copy.
void UploadBuiltInModel(ModelType type, const BuiltInMesh& mesh) {
  ModelInfo* pModel = &set.models[type];
  // FreeModel passes these two to free, which ignores null; a table's address here would be freed
  // as if it were heap memory.
  pModel->pVertexData = nullptr;
  pModel->pIndexData = nullptr;
  // For the cube, 36 indices of 2 bytes make a 72-byte index buffer.
  UploadModel(pModel, mesh.pVertices, mesh.numVerts * MESH_VERTEX_BYTES, mesh.pIndices,
              mesh.numIndices * static_cast<uint32_t>(sizeof(uint16_t)));
  pModel->numIndices = mesh.numIndices;
  pModel->numVerts = mesh.numVerts;
}

// False when the file cannot be used; the record then stays empty.
bool LoadMeshModel(ModelType type) {
  const char* pFilename = models[type].pMeshFile;
  FILE* pFile = OpenDataFileOrComplain(pFilename);
  if (pFile == nullptr) {
    return false;
  }
  MeshData mesh;
  const char* pProblem = ReadMesh(pFile, &mesh);
  // Closed before the result is looked at, so the failing path leaves no file open.
  fclose(pFile);
  if (pProblem != nullptr) {
    printf("Couldn't load %s: %s\n", pFilename, pProblem);
    return false;
  }
  ModelInfo* pModel = &set.models[type];
  // The record owns the heap arrays from here on, until FreeModel.
  pModel->pVertexData = mesh.pVertexData;
  pModel->pIndexData = mesh.pIndexData;
  pModel->numVerts = mesh.numVerts;
  pModel->numIndices = mesh.numIndices;
  UploadModel(pModel, mesh.pVertexData, mesh.numVerts * MESH_VERTEX_BYTES, mesh.pIndexData,
              mesh.numIndices * static_cast<uint32_t>(sizeof(uint16_t)));
  return true;
}

void InitModelBuffers() {
  // A mesh file that fails leaves it and the mesh files after it unloaded.
  bool meshFilesGood = true;
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    const ModelDescription& model = models[type];
    if (model.pBuiltInMesh != nullptr) {
      UploadBuiltInModel(static_cast<ModelType>(type), *model.pBuiltInMesh);
    } else if (meshFilesGood) {
      // If the kid's file fails, the T-rex and the robot aren't tried, while their textures still
      // are.
      meshFilesGood = LoadMeshModel(static_cast<ModelType>(type));
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The files' own faults are printed with their names as they are read; a GL
// that cannot take the textures' format is said here, once.
void InitModelTextures() {
  bool texturesComplete = true;
  std::string glProblem;
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    // Loaded ahead of the test below, so one failure doesn't keep later textures from being tried.
    set.models[type].modelTexture = LoadKTX(models[type].pTextureFile, &glProblem);
    texturesComplete = texturesComplete && set.models[type].modelTexture != 0;
  }
  set.texturesProblem.clear();
  if (!texturesComplete) {
    set.texturesProblem = glProblem.empty() ? "a texture file is missing or damaged" : glProblem;
    printf("Failed to load the model textures%s\n", glProblem.empty() ? "." : (": " + glProblem).c_str());
  }
}

}  // namespace

void InitModel() {
  InitModelBuffers();
  InitModelTextures();
  InitShaderProgram();
}

const std::string& ModelTexturesProblem() {
  return set.texturesProblem;
}

const ModelInfo& GetModelInfo(ModelType modelType) {
  return set.models[modelType];
}

void SetModelTextureFilter(ModelType modelType, bool linearFiltering, bool mipmapping) {
  GLint minFilter;
  GLint magFilter;
  if (linearFiltering) {
    // Only minifying reads mipmaps, so the magnifying filter ignores that switch. Either mipmap
    // filter samples the single nearest level.
    minFilter = mipmapping ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    magFilter = GL_LINEAR;
  } else {
    minFilter = mipmapping ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    magFilter = GL_NEAREST;
  }
  glBindTexture(GL_TEXTURE_2D, set.models[modelType].modelTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void FreeModel() {
  DeleteShaderPrograms();
  // Zero names and null arrays are ignored by the deletes and free, so partly loaded records need
  // no special case.
  for (uint8_t type = FIRST_MODEL_TYPE; type < NUM_MODEL_TYPES; ++type) {
    ModelInfo* pModel = &set.models[type];
    glDeleteBuffers(1, &pModel->vertexBuffer);
    glDeleteBuffers(1, &pModel->indexBuffer);
    free(pModel->pVertexData);
    free(pModel->pIndexData);
    glDeleteTextures(1, &pModel->modelTexture);
    *pModel = {};
  }
}

