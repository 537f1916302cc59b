#include "app/loop/referenceFrame.h"

#include "app/files/references.h"
#include "app/loop/overlayRows.h"
#include "app/loop/renderState.h"
#include "platform/signals.h"
#include "scene/font.h"
#include "scene/offscreenFrame.h"
#include "scene/renderStats.h"
#include "scene/renderer.h"

bool DrawReferenceFrame(size_t frame, RgbImage* pImage) {
  RenderState settings = rs;
  settings.fbWidth = REFERENCE_WIDTH;
  settings.fbHeight = REFERENCE_HEIGHT;
  settings.multisampling = false;
  SetTextScreenSize(REFERENCE_WIDTH, REFERENCE_HEIGHT);
  OffscreenFrameBegin(REFERENCE_WIDTH, REFERENCE_HEIGHT);
  // The overlay counts this frame's scene alone, whatever was drawn before.
  ResetRenderStats();
  // A frame of many copies can take long: a stop cuts it short, and a frame
  // cut short is no picture to judge.
  const bool drawn = Render(settings, REFERENCE_SPINS[frame], StopSignalCaught);
  QueueFixedOverlay(settings, REFERENCE_FRAME_MICROSECS);
  RenderText();
  OffscreenFrameRead(pImage);
  OffscreenFrameEnd();
  SetTextScreenSize(rs.fbWidth, rs.fbHeight);
  return drawn;
}
