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

bool DrawScene(const RenderState& settings, RgbImage* pImage) {
  OffscreenFrameBegin(settings.fbWidth, settings.fbHeight);
  const bool drawn = Render(settings, COUNTED_SPIN, StopSignalCaught);
  OffscreenFrameRead(pImage);
  OffscreenFrameEnd();
  return drawn;
}

}  // namespace

double CountDrawnPixels(const RenderState& settings) {
  RenderState scene = settings;
  scene.multisampling = false;
  RenderState background = scene;
  background.numObjects = 0;
  RgbImage empty;
  RgbImage drawn;
  if (!DrawScene(background, &empty) || !DrawScene(scene, &drawn)) {
    return NAN;
  }
  double covered = 0;
  for (size_t i = 0; i < drawn.pixels.size(); i += 3) {
    covered += memcmp(&drawn.pixels[i], &empty.pixels[i], 3) != 0 ? 1 : 0;
  }
  return covered;
}
