#include "scene/renderer.h"

#include "math/vecmath.h"
#include "scene/copyMatrices.h"
#include "scene/modelSet.h"
#include "scene/renderStats.h"
#include "scene/shaderLoader.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>

namespace {

constexpr GLuint POS_SIZE = 3;
constexpr GLuint NORM_SIZE = 3;
constexpr GLuint UV_SIZE = 2;
// Eight floats per vertex: position at byte 0, normal at 12, texture coordinates at 24.
constexpr GLsizei VERT_BYTES = 32;
constexpr float ROW_SCALE = 25.0f;
constexpr float COLUMN_STRETCH = 1.5f;
const vec4 Y_AXIS(0, 1, 0, 1);
const vec4 LIGHT_POSITION_WORLDSPACE(-30, 10, 20, 1);

// With a buffer bound, the GL reads its pointer arguments as byte offsets into that buffer.
const void* BufferOffset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// The frame loop's scene, or the counting pass's: the program, what the
// framebuffer is cleared to, and whether fragments add up.
struct ScenePass {
  const ShaderInfo& shader;
  vec4 clearColour;
  bool additive;
};

const vec4 SCENE_CLEAR_COLOUR(0.1f, 0.2f, 0.3f, 1.0f);
const vec4 NO_COUNT(0, 0, 0, 0);

void SetSceneState(const RenderState& settings, const ScenePass& pass, const ModelInfo& currentModel,
                   const mat4& view) {
  const ShaderInfo& currentShader = pass.shader;
  const vec4 lightPosition_viewspace = view * LIGHT_POSITION_WORLDSPACE;
  glUseProgram(static_cast<GLuint>(currentShader.shaderProgram));
  glUniform3fv(currentShader.lightLoc, 1, &lightPosition_viewspace.x);
  glUniform1i(currentShader.texSamplerLoc, 0);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, currentModel.modelTexture);
  glBindBuffer(GL_ARRAY_BUFFER, currentModel.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, currentModel.indexBuffer);

  // The overlay turns culling and the depth test off after every scene.
  if (settings.backFaceCull) {
    glEnable(GL_CULL_FACE);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (settings.depthTest) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthFunc(GL_LESS);

  glClearColor(pass.clearColour.x, pass.clearColour.y, pass.clearColour.z, pass.clearColour.w);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (pass.additive) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  }

  // A location of -1 makes these calls fail without effect, which is what a
  // shader without that attribute needs.
  const GLuint vertLoc = static_cast<GLuint>(currentShader.vertLoc);
  const GLuint normalLoc = static_cast<GLuint>(currentShader.normalLoc);
  const GLuint texcoordLoc = static_cast<GLuint>(currentShader.texcoordLoc);
  glEnableVertexAttribArray(vertLoc);
  glVertexAttribPointer(vertLoc, POS_SIZE, GL_FLOAT, GL_FALSE, VERT_BYTES, BufferOffset(0));
  glEnableVertexAttribArray(normalLoc);
  glVertexAttribPointer(normalLoc, NORM_SIZE, GL_FLOAT, GL_FALSE, VERT_BYTES, BufferOffset(POS_SIZE * 4));
  glEnableVertexAttribArray(texcoordLoc);
  glVertexAttribPointer(texcoordLoc, UV_SIZE, GL_FLOAT, GL_FALSE, VERT_BYTES,
                        BufferOffset((POS_SIZE + NORM_SIZE) * 4));
}

// One draw call per copy: the benchmark measures exactly that. Copies fill
// the grid column by column from -x, each column from -y upwards; odd rows
// sit half a step to the right. False when a stop cut the grid short.
bool DrawObjectGrid(const RenderState& settings, float spin, const ShaderInfo& currentShader,
                    const ModelInfo& currentModel, const mat4& proj, const mat4& view, bool (*BetweenDraws)()) {
  const uint32_t n = settings.numObjects;
  const uint32_t rowSize = GridRowSize(n);
  const float rowStep = n == 1 ? ROW_SCALE : ROW_SCALE / static_cast<float>(rowSize - 1);
  const GLenum mode = settings.renderLines ? GL_LINE_STRIP : GL_TRIANGLES;
  const GridFrame frame = StartGridFrame(proj, view);
  uint32_t numObjectsDrawn = 0;
  uint32_t drawsUntilStopCheck = STOP_CHECK_DRAWS;
  for (int32_t x = 0; static_cast<uint32_t>(x) < rowSize && numObjectsDrawn < n; ++x) {
    const float objX = n == 1 ? 0.0f : (-ROW_SCALE / 2 + static_cast<float>(x) * rowStep) * COLUMN_STRETCH;
    for (int32_t y = 0; static_cast<uint32_t>(y) < rowSize && numObjectsDrawn < n; ++y) {
      const float objXs = static_cast<float>(y % 2) * rowStep / 2 + objX;
      const float objY = n == 1 ? 0.0f : -ROW_SCALE / 2 + static_cast<float>(y) * rowStep;
      const float yaw = spin + static_cast<float>(40 * x) + static_cast<float>(50 * y);
      mat4 mv;
      mat4 mvp;
      MakeCopyMatrices(frame, yaw, static_cast<uint32_t>(4 * x + 5 * y), objXs, objY, &mv, &mvp);
      glUniformMatrix4fv(currentShader.mvLoc, 1, GL_FALSE, &mv.x.x);
      glUniformMatrix4fv(currentShader.mvpLoc, 1, GL_FALSE, &mvp.x.x);
      glDrawElements(mode, static_cast<GLsizei>(currentModel.numIndices), GL_UNSIGNED_SHORT, BufferOffset(0));
      LogDrawCall(currentModel.numVerts, currentModel.numIndices / 3);
      numObjectsDrawn += 1;
      if (--drawsUntilStopCheck == 0) {
        if (BetweenDraws()) {
          return false;
        }
        drawsUntilStopCheck = STOP_CHECK_DRAWS;
      }
    }
  }
  return true;
}

}  // namespace

// The square root of a 32-bit count is exact in double to well within one, so
// a step up at most gives the side; the square is 64-bit, so no count wraps it.
uint32_t GridRowSize(uint32_t numObjects) {
  uint64_t rowSize = static_cast<uint64_t>(std::sqrt(static_cast<double>(numObjects)));
  if (rowSize * rowSize < numObjects) {
    ++rowSize;
  }
  return rowSize == 0 ? 1 : static_cast<uint32_t>(rowSize);
}

namespace {

bool RenderPass(const RenderState& settings, float spin, const ScenePass& pass, bool (*BetweenDraws)()) {
  // The framebuffer's shape changes with a window's: a cube must stay square.
  const mat4 proj =
      mat4::perspective(45, static_cast<float>(settings.fbWidth) / static_cast<float>(settings.fbHeight), 1, 1000);
  const vec4 lookPos(0, 2.3f, settings.cameraLookAway ? 100.0f : 0.0f, 1);
  const vec4 eye = mat4::rotate(static_cast<float>(settings.cameraYaw), Y_AXIS) *
                   vec4(0, 0, static_cast<float>(settings.cameraDistance), 1);
  const mat4 view = mat4::lookAt(eye, lookPos, Y_AXIS);
  const ModelInfo& currentModel = GetModelInfo(static_cast<ModelType>(settings.modelType));

  SetSceneState(settings, pass, currentModel, view);
  const bool ownViewport = settings.sceneWidth != 0 && settings.sceneHeight != 0;
  GLint viewport[4] = {0, 0, 0, 0};
  if (ownViewport) {
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(viewport[0], viewport[1], static_cast<GLsizei>(settings.sceneWidth),
               static_cast<GLsizei>(settings.sceneHeight));
  }
  const bool drawnWhole = DrawObjectGrid(settings, spin, pass.shader, currentModel, proj, view, BetweenDraws);
  if (ownViewport) {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  if (pass.additive) {
    glDisable(GL_BLEND);
  }

  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return drawnWhole;
}

}  // namespace

bool Render(const RenderState& settings, float spin, bool (*BetweenDraws)()) {
  const ScenePass pass = {GetShaderInfo(static_cast<ShaderType>(settings.shaderType)), SCENE_CLEAR_COLOUR, false};
  return RenderPass(settings, spin, pass, BetweenDraws);
}

bool RenderCountingFragments(const RenderState& settings, float spin, bool (*BetweenDraws)()) {
  return RenderPass(settings, spin, {GetCountingShaderInfo(), NO_COUNT, true}, BetweenDraws);
}
