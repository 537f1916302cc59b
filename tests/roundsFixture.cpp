/*
 * Builds benchmark runs from frame rates alone, with no measuring. Rates become equal frame times
 * for each load. The loads are then laid out on one clock, and the figures are computed from the
 * finished run. The remaining fields are fixed values, so equal rates give equal input.
 */
#include "tests/roundsFixture.h"

#include "app/figures/runFigures.h"

#include <algorithm>

LoadResult LoadInRounds(const std::string& name, const std::vector<double>& roundFps) {
  LoadResult load = {};
  load.name = name;
  load.settings = {RenderState{}, "cube", "PER-PIXEL LIGHTING"};
  load.settings.state.fbWidth = 1920;
  load.settings.state.fbHeight = 1080;
  load.trianglesPerFrame = 1012;
  load.verticesPerFrame = 2064;
  for (double fps : roundFps) {
    RepeatResult repeat = {};
    // Rates must not be zero: 100 fps gives ten frames of 10000 microseconds, so a round of 0.1 s.
    repeat.frameMicrosecs.assign(10, 1e6 / fps);
    repeat.complete = true;
    load.repeats.push_back(repeat);
  }
  return load;
}

RunResults RunOf(std::vector<LoadResult> loads) {
  RunResults results = {};
  results.gridmarkVersion = "0.1.0";
  results.sourceRevision = "abc1234";
  results.startedAt = "2024-05-01T10:00:00Z";
  results.loadList = "benchmark.loads";
  results.standardList = true;
  results.loadsInList = static_cast<uint32_t>(loads.size());
  results.complete = true;
  results.durationSeconds = 5;
  results.repeatsInRounds = true;
  results.warmUpSeconds = 2;
  results.warmUpFrames = 30;
  results.system = {"virtual", 1920, 1080, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "OpenGL ES 3.2 Mesa 22.3.6",
                    "OpenGL ES GLSL ES 3.20", "Mesa Project", "1.5", "Linux 6.1.0 x86_64", "Some CPU @ 2.0GHz", 2,
                    "", "22.3.6"};
  // Round by round, each load in turn, one after the other on the run's clock.
  double seconds = 0;
  // The longest load sets the round count; one with fewer repeats is passed over in later rounds.
  size_t rounds = 0;
  for (const LoadResult& load : loads) {
    rounds = std::max(rounds, load.repeats.size());
  }
  for (size_t round = 0; round < rounds; ++round) {
    for (LoadResult& load : loads) {
      if (round < load.repeats.size()) {
        RepeatResult& repeat = load.repeats[round];
        // With cube at 100 fps and kid at 50, cube starts at 0, kid at 0.1 and cube's second round
        // at 0.3.
        repeat.startSeconds = seconds;
        for (double microsecs : repeat.frameMicrosecs) {
          seconds += microsecs / 1e6;
        }
      }
    }
  }
  results.repeats = static_cast<uint32_t>(rounds);
  results.loads = std::move(loads);
  // Comes after the loads are moved in, with their start times set.
  ComputeResultStatistics(&results);
  return results;
}

std::vector<double> Scaled(const std::vector<double>& fps, double factor) {
  std::vector<double> scaled;
  for (double value : fps) {
    scaled.push_back(value * factor);
  }
  return scaled;
}

const std::vector<double> CUBE = {100, 102, 98};
const std::vector<double> KID = {50, 51, 49};
// Same mean as KID, 50, but ten either way instead of one.
const std::vector<double> NOISY_KID = {50, 60, 40};

RunResults CubeAndKid(const std::vector<double>& kid) {
  return RunOf({LoadInRounds("cube", CUBE), LoadInRounds("kid", kid)});
}
