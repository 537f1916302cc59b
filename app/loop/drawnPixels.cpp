/*
 * Draws the same scene off screen three times, without objects, with them and through the counting
 * pass, then walks the three images together to total fragments and covered pixels.
 */
#include "app/loop/drawnPixels.h"

#include "platform/signals.h"
#include "scene/offscreenFrame.h"
#include "scene/renderer.h"

#include <cmath>
#include <cstring>

namespace {

// Every copy is turned by its place in the grid besides the spin, so the
// copies of one frame stand at many angles whatever the spin.
constexpr float COUNTED_SPIN = 20.0f;
constexpr uint8_t MOST_COUNTED = 255;

bool DrawScene(const RenderState& settings, bool (*pRender)(const RenderState&, float, bool (*)()),
               RgbImage* pImage) {
  // The frame is read and ended even when a stop cut the drawing short, so every begin has its
  // end; the result tells the caller to discard the image.
  OffscreenFrameBegin(settings.fbWidth, settings.fbHeight);
  const bool drawn = pRender(settings, COUNTED_SPIN, StopSignalCaught);
  OffscreenFrameRead(pImage);
  OffscreenFrameEnd();
  return drawn;
}

}  // namespace

ScenePixels CountScenePixels(const RenderState& settings) {
  RenderState scene = settings;
  // Cleared before the copy below, so the empty frame differs in its object count alone.
  scene.multisampling = false;
  RenderState background = scene;
  background.numObjects = 0;
  RgbImage empty;
  RgbImage drawn;
  RgbImage counts;
  if (!DrawScene(background, Render, &empty) || !DrawScene(scene, Render, &drawn) ||
      !DrawScene(scene, RenderCountingFragments, &counts)) {
    return {.fragmentsShaded = NAN, .saturatedPixels = NAN, .pixelsCovered = NAN};
  }
  ScenePixels pixels = {.fragmentsShaded = 0, .saturatedPixels = 0, .pixelsCovered = 0};
  // Three bytes a pixel, the count in the first: a count of 4 adds 4 fragments, but at most one
  // covered pixel.
  for (size_t i = 0; i < drawn.pixels.size(); i += 3) {
    pixels.pixelsCovered += memcmp(&drawn.pixels[i], &empty.pixels[i], 3) != 0 ? 1 : 0;
    pixels.fragmentsShaded += counts.pixels[i];
    pixels.saturatedPixels += counts.pixels[i] == MOST_COUNTED ? 1 : 0;
  }
  return pixels;
}
