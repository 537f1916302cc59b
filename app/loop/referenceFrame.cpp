#include "app/loop/referenceFrame.h"

#include "app/files/references.h"
#include "app/loop/keys.h"
#include "app/loop/overlayRows.h"
#include "app/loop/renderState.h"
#include "display/host.h"
#include "platform/signals.h"
#include "scene/font.h"
#include "scene/offscreenFrame.h"
#include "scene/renderStats.h"
#include "scene/renderer.h"

uint32_t FramebufferSteps(const std::string& keys) {
  const KeyCommand* pStep = FindKeyCommand(SteppingKeyByte(FRAMEBUFFER_KEY));
  uint32_t steps = 0;
  for (char key : keys) {
    steps += FindKeyCommand(static_cast<unsigned char>(key)) == pStep ? 1 : 0;
  }
  return steps;
}

namespace {

// What a multisampled layer has, and what the GL offers.
HostSamples SamplesOffered() {
  HostSamples samples = {};
  HostOffersMultisampling(&samples);
  return samples;
}

}  // namespace

// Off screen the samples must be the GL's renderbuffers', whatever the
// display's surfaces offer.
bool ReferenceMultisamplingOffered(std::string* pWhy) {
  const HostSamples samples = SamplesOffered();
  if (samples.glSamples >= samples.wanted) {
    return true;
  }
  *pWhy = "multisampling not offered (GL_MAX_SAMPLES is " + std::to_string(samples.glSamples) + "; " +
          std::to_string(samples.wanted) + " are needed)";
  return false;
}

namespace {

// A frame of the current settings at the reference's framebuffer, with the
// overlay or without, with or without objects.
bool DrawFrame(const LoadSettings& reference, size_t frame, bool overlay, bool objects, RgbImage* pImage) {
  RenderState settings = rs;
  settings.fbWidth = reference.state.fbWidth;
  settings.fbHeight = reference.state.fbHeight;
  settings.multisampling = reference.state.multisampling;
  settings.numObjects = objects ? settings.numObjects : 0;
  SetTextScreenSize(settings.fbWidth, settings.fbHeight);
  OffscreenFrameBegin(settings.fbWidth, settings.fbHeight, settings.multisampling ? SamplesOffered().wanted : 0);
  // The overlay counts this frame's scene alone, whatever was drawn before.
  ResetRenderStats();
  // A frame of many copies can take long: a stop cuts it short, and a frame
  // cut short is no picture to judge.
  const bool drawn = Render(settings, REFERENCE_SPINS[frame], StopSignalCaught);
  if (overlay) {
    QueueFixedOverlay(settings, REFERENCE_FRAME_MICROSECS);
    RenderText();
  }
  OffscreenFrameRead(pImage);
  OffscreenFrameEnd();
  SetTextScreenSize(rs.fbWidth, rs.fbHeight);
  return drawn;
}

}  // namespace

bool DrawReferenceFrame(const LoadSettings& reference, size_t frame, RgbImage* pImage) {
  return DrawFrame(reference, frame, true, true, pImage);
}

bool DrawReferenceMask(const LoadSettings& reference, size_t frame, PictureMask* pMask) {
  RgbImage scene;
  RgbImage background;
  if (!DrawFrame(reference, frame, false, true, &scene) || !DrawFrame(reference, frame, false, false, &background)) {
    return false;
  }
  *pMask = CoverageMask(scene, background);
  return true;
}
