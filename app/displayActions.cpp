#include "app/displayActions.h"

#include "app/renderState.h"
#include "display/surface.h"
#include "scene/font.h"
#include "scene/modelSet.h"

#include <GLES2/gl2.h>

void ApplyTextureFilter() {
  GLint minFilter;
  GLint magFilter;
  if (rs.linearFiltering) {
    minFilter = rs.mipmapping ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    magFilter = GL_LINEAR;
  } else {
    minFilter = rs.mipmapping ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    magFilter = GL_NEAREST;
  }
  glBindTexture(GL_TEXTURE_2D, rs.modelInfo[rs.modelType].modelTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glBindTexture(GL_TEXTURE_2D, 0);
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

