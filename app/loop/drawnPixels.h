#pragma once

// What a load's frames shade, counted off screen for --analyse: the
// fragments its objects shade, which the cost of pixels is charged to, and
// the pixels they cover. Fewer objects on the same framebuffer shade fewer
// pixels, and a fit that counted the framebuffer's would charge that fill to
// the draws; objects that overdraw one another shade many fragments a
// covered pixel, and a fit that counted the covered pixels would charge that
// shading to the draws too.

#include "scene/renderState.h"

struct ScenePixels {
  // The fragments the objects shade (the counting pass of scene/renderer.h);
  // a floor where saturatedPixels is not 0.
  double fragmentsShaded;
  // Pixels whose count reached 255, the most its 8 bits hold.
  double saturatedPixels;
  // The pixels the objects cover: the frame against the same frame without
  // objects.
  double pixelsCovered;
};

// Counted on frames of `settings` drawn off screen without multisampling or
// overlay. Every figure is not a number when a stop cut a frame short.
ScenePixels CountScenePixels(const RenderState& settings);
