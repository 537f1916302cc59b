// gridmark: draws a grid of spinning, lit, textured copies of one model, one
// draw call per copy, and shows what the GPU managed per second.

#include "app/commandLine.h"
#include "app/dataFolder.h"
#include "app/frameLoop.h"
#include "app/renderState.h"
#include "display/host.h"
#include "platform/clock.h"
#include "platform/native.h"
#include "scene/font.h"
#include "scene/modelSet.h"

#include <cstdio>

int main(int argc, char** argv) {
  RunSummary summary = {MonotonicNow(), {0, 0}, {0, 0}, 0, 0, 0.0};
  Options options;
  const int optionsStatus = ParseCommandLine(argc, argv, &options);
  if (optionsStatus >= 0) {
    return optionsStatus;
  }
  if (!ChooseDataFolder(options.pDataFolder)) {
    return 1;
  }
  if (options.displayWidth != 0) {
    HostSetDisplaySize(options.displayWidth, options.displayHeight);
  }
  if (!HostChooseBackend(options.host)) {
    return 1;
  }

  rs.fbWidth = 0;
  rs.fbHeight = 0;
  InitPlatform(&rs.fbWidth, &rs.fbHeight, false);
  SetStartValues();
  if (options.objectCountGiven) {
    rs.numObjects = options.objectCount;
  }
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);

  RunFrameLoop(options, &summary);

  EndStatusLine();
  if (options.benchmarkFrames != 0) {
    PrintRunSummary(summary);
  }
  puts("Cleaning up");
  FreeModel();
  DeInitFont();
  DeinitPlatform();
  return 0;
}
