#pragma once

#include "scene/models.h"
#include "scene/shaderLoader.h"

#include <cstdint>

// The settings the keys change: what the scene is drawn with and how the
// display is built for it, each at its start value. The application keeps
// the one instance (app/loop/renderState.h) and is the only one to change
// it; the scene reads it as an argument.
struct RenderState {
  // 0 asks for the display's own size, which replaces it when the display opens.
  uint32_t fbWidth = 0;
  uint32_t fbHeight = 0;

  // The objects' viewport, from the framebuffer's corner, where it is not the
  // whole framebuffer (0 x 0): how --analyse varies the pixels where F
  // cannot step the framebuffer lower. The clear and the overlay keep the
  // whole. No key sets it.
  uint32_t sceneWidth = 0;
  uint32_t sceneHeight = 0;

  uint32_t numObjects = 81;

  bool showStats = true;
  bool backFaceCull = true;
  bool depthTest = true;
  bool renderLines = false;
  bool linearFiltering = true;
  bool mipmapping = true;
  // Whole numbers: the camera's steps never leave them.
  int32_t cameraDistance = 40;
  int32_t cameraYaw = 0;
  bool cameraLookAway = false;
  bool multisampling = false;

  uint8_t shaderType = PHONG;
  uint8_t modelType = CUBE_MODEL;

  // Every setting alike: the scene and the overlay's rows of settings come
  // out the same.
  bool operator==(const RenderState&) const = default;
};
