#pragma once

#include "scene/models.h"
#include "scene/shaderLoader.h"

#include <GLES2/gl2.h>

#include <cstdint>

// The whole state of the benchmark: every setting a key changes, the spin,
// and the GL objects of the current context. One instance, rs; only the
// application's own modules (app/, the model set and the renderer) use it.

struct ModelInfo {
  float* pVertexData;
  uint16_t* pIndexData;
  GLuint vertexBuffer;
  GLuint indexBuffer;
  GLuint modelTexture;
  uint32_t numIndices;
  uint32_t numVerts;
};

struct RenderState {
  uint32_t fbWidth;
  uint32_t fbHeight;

  uint32_t numObjects;
  float yaw;

  bool showStats;
  bool backFaceCull;
  bool depthTest;
  bool renderLines;
  bool linearFiltering;
  bool mipmapping;
  float cameraDistance;
  float cameraYaw;
  bool cameraLookAway;
  bool multisampling;

  uint8_t shaderType;
  ShaderInfo shaderInfo[NUM_SHADER_TYPES];

  uint8_t modelType;
  ModelInfo modelInfo[NUM_MODEL_TYPES];
};

extern RenderState rs;

void SetStartValues();
