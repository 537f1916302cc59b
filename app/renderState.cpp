/*
 * Defines the shared state and sets its starting settings.
 */
#include "app/renderState.h"

RenderState rs;

// Leaves the framebuffer's size, yaw, shaderInfo and modelInfo as they were.
void SetStartValues() {
  rs.numObjects = 81;
  rs.showStats = true;
  rs.backFaceCull = true;
  rs.depthTest = true;
  rs.renderLines = false;
  rs.linearFiltering = true;
  rs.mipmapping = true;
  rs.cameraDistance = 40.0f;
  rs.cameraYaw = 0.0f;
  rs.shaderType = PHONG;
  rs.cameraLookAway = false;
  rs.modelType = CUBE_MODEL;
  rs.multisampling = false;
}
