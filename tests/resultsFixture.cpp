#include "tests/resultsFixture.h"

namespace {

LoadSettings StartSettings() {
  LoadSettings settings = {RenderState{}, "cube", "PER-PIXEL LIGHTING"};
  settings.state.fbWidth = 1920;
  settings.state.fbHeight = 1080;
  return settings;
}

}  // namespace

RunResults SmallRunResults() {
  RunResults results = {};
  results.gridmarkVersion = "1.0";
  results.sourceRevision = "abc1234";
  results.startedAt = "2024-05-01T10:00:00Z";
  results.loadList = "benchmark.loads";
  results.standardList = true;
  results.loadsInList = 3;
  results.complete = false;
  results.durationSeconds = 5;
  results.repeats = 2;
  results.warmUpSeconds = 2;
  results.warmUpFrames = 30;
  results.system = {"virtual", 1920, 1080, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "OpenGL ES 3.2 Mesa 22.3.6",
                    "OpenGL ES GLSL ES 3.20", "Mesa Project", "1.5", "Linux 6.1.0 x86_64", "Some CPU @ 2.0GHz", 2,
                    "", ""};

  LoadResult cube = {};
  cube.name = "cube";
  cube.settings = StartSettings();
  cube.trianglesPerFrame = 1012;
  cube.verticesPerFrame = 2064;
  cube.repeats = {{{16000, 17000, 16500.5, 33000}, true, "", {}}, {{16200, 16800}, false, "", {}}};

  LoadResult fill = {};
  fill.name = "fill-fff";
  fill.keys = "fff";
  fill.settings = StartSettings();
  fill.settings.state.fbWidth = 568;
  fill.settings.state.fbHeight = 320;
  fill.trianglesPerFrame = 1012;
  fill.verticesPerFrame = 2064;
  fill.repeats = {{{5000, 5100, 4900}, true, "x", {}}};

  results.loads = {cube, fill};
  ComputeResultStatistics(&results);
  return results;
}
