#include "app/displayActions.h"

#include "app/renderState.h"
#include "display/surface.h"
#include "scene/font.h"
#include "scene/modelSet.h"

void ApplyTextureFilter() {
  SetModelTextureFilter(static_cast<ModelType>(rs.modelType), rs.linearFiltering, rs.mipmapping);
}

// The old context takes every GL object with it; FreeModel and DeInitFont
// then only release memory, and everything is read and built anew.
void ResetFramebuffer() {
  ReInitDisplay(&rs.fbWidth, &rs.fbHeight, rs.multisampling);
  FreeModel();
  DeInitFont();
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);
  ApplyTextureFilter();
}

void SetNextFramebufferResolution() {
  if (rs.fbHeight > 320) {
    rs.fbWidth = (2 * rs.fbWidth) / 3;
    rs.fbHeight = (2 * rs.fbHeight) / 3;
    ResetFramebuffer();
  } else {
    RestartFramebufferCycle();
  }
}

void RestartFramebufferCycle() {
  rs.fbWidth = 0;
  rs.fbHeight = 0;
  ResetFramebuffer();
}

