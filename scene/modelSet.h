#pragma once

#include "scene/models.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

// One model's geometry and texture in the current GL context. Empty (null
// arrays, zero names and counts) when its mesh file failed, and between
// FreeModel and InitModel.
struct ModelInfo {
  float* pVertexData;  // heap copies of a mesh file; null for a built-in mesh
  uint16_t* pIndexData;
  GLuint vertexBuffer;
  GLuint indexBuffer;
  GLuint modelTexture;  // 0 when its file failed
  uint32_t numIndices;
  uint32_t numVerts;
};

// The five models' buffers and textures and the five shader programs, made in
// the current GL context. A model whose mesh file fails keeps an empty record.
void InitModel();
void FreeModel();

const ModelInfo& GetModelInfo(ModelType modelType);

// Why the last InitModel left a model without its texture ("the GL does not
// offer ETC1 (...)", or that a file is missing or damaged), empty when every
// texture loaded: the likely cause of pictures that come out wrong.
const std::string& ModelTexturesProblem();

// Gives a model's texture the filters of the two switches: linear or nearest,
// with or without its mipmaps.
void SetModelTextureFilter(ModelType modelType, bool linearFiltering, bool mipmapping);
