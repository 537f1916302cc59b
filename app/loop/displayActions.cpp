#include "app/loop/displayActions.h"

#include "app/loop/renderState.h"
#include "app/records/loadSettings.h"
#include "display/host.h"
#include "display/statusLine.h"
#include "display/surface.h"
#include "scene/font.h"
#include "scene/modelSet.h"

#include <cstdio>

void ApplyTextureFilter() {
  SetModelTextureFilter(static_cast<ModelType>(rs.modelType), rs.linearFiltering, rs.mipmapping);
}

// The model's and the font's objects go while their context is current:
// deleted after the rebuild, their names would be the new context's, where
// they may already stand for the layer's own (the stretch pass's picture).
// Everything is then read and built anew.
void ResetFramebuffer() {
  FreeModel();
  DeInitFont();
  const FramebufferSize framebuffer = ReInitDisplay(rs.fbWidth, rs.fbHeight, rs.multisampling);
  rs.fbWidth = framebuffer.width;
  rs.fbHeight = framebuffer.height;
  // A load list or --keys may ask for it before the GL was known.
  if (rs.multisampling && !HostLayerMultisampled()) {
    rs.multisampling = false;
    SayMultisamplingNotOffered();
  }
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);
  ApplyTextureFilter();
}

void SetNextFramebufferResolution() {
  if (StepFramebufferDown(&rs.fbWidth, &rs.fbHeight)) {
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

bool MultisamplingOffered() {
  HostSamples samples;
  return HostOffersMultisampling(&samples);
}

// On a line of its own, below a scripted run's progress line.
void SayMultisamplingNotOffered() {
  HostSamples samples;
  HostOffersMultisampling(&samples);
  StatusLineEnd();
  fprintf(stderr, "gridmark: %s (GL_MAX_SAMPLES %d, EGL configs of up to %d samples; %d wanted)\n",
          MULTISAMPLING_NOT_OFFERED, samples.glSamples, samples.configSamples, samples.wanted);
}
