/*
 * Holds the shared settings and resets all but the framebuffer size.
 */
#include "app/loop/renderState.h"

RenderState rs;

void SetStartValues() {
  RenderState start;
  start.fbWidth = rs.fbWidth;
  start.fbHeight = rs.fbHeight;
  rs = start;
}
