// The per-copy math of the scene: the general products (one rotate, one
// translate, four matrix products, in the renderer's order) against GLM
// doing the same, as a yardstick for the vector library; and what the
// renderer makes of them (scene/copyMatrices.h: the same bits) against the
// general products.

#include "math/vecmath.h"
#include "scene/copyMatrices.h"

#include <benchmark/benchmark.h>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Times the same 81 model-view and model-view-projection pairs three ways: general products, the
// renderer's own functions, and GLM. Each benchmark iteration is one whole 9 by 9 grid, with copy
// / 9 and copy % 9 giving a copy's two places, so the three times per iteration compare directly.
// The reporter collects those times by benchmark name while the benchmarks run, and main then
// divides them into two ratios. A change to the grid, the angles or the camera has to go into all
// three loops, or the ratios compare different work.
constexpr int GRID_COPIES = 81;

void BM_GridmarkPerCopy(benchmark::State& state) {
  const mat4 proj = mat4::perspective(45, 16.0f / 9.0f, 1, 1000);
  const mat4 view = mat4::lookAt(vec4(0, 0, 40, 1), vec4(0, 2.3f, 0, 1), vec4(0, 1, 0, 1));
  const vec4 axis(0, 1, 0, 1);
  float spin = 0.0f;
  for (auto _ : state) {
    for (int copy = 0; copy < GRID_COPIES; ++copy) {
      // Degrees: copy 40 has 40 / 9 = 4 and 40 % 9 = 4, so it is turned by 160 + 200 = 360 on top
      // of the spin.
      const float yaw = spin + static_cast<float>(40 * (copy / 9)) + static_cast<float>(50 * (copy % 9));
      const mat4 modelRotate = mat4::rotate(yaw, axis);
      const mat4 modelTranslate = mat4::translate(vec4(static_cast<float>(copy % 9), static_cast<float>(copy / 9), 0, 1));
      const mat4 model = modelTranslate * modelRotate;
      mat4 mv = view * model;
      // proj * view is multiplied again for each copy, as the fourth of the general products;
      // moving it out of the loop would change what is measured.
      mat4 mvp = (proj * view) * model;
      // Keeps the compiler from dropping products whose results nothing reads.
      benchmark::DoNotOptimize(mv);
      benchmark::DoNotOptimize(mvp);
    }
    spin += 0.5f;
  }
  state.SetItemsProcessed(state.iterations() * GRID_COPIES);
}
BENCHMARK(BM_GridmarkPerCopy);

void BM_RendererPerCopy(benchmark::State& state) {
  const mat4 proj = mat4::perspective(45, 16.0f / 9.0f, 1, 1000);
  const mat4 view = mat4::lookAt(vec4(0, 0, 40, 1), vec4(0, 2.3f, 0, 1), vec4(0, 1, 0, 1));
  float spin = 0.0f;
  for (auto _ : state) {
    const GridFrame frame = StartGridFrame(proj, view);
    for (int copy = 0; copy < GRID_COPIES; ++copy) {
      const int x = copy / 9;
      const int y = copy % 9;
      const float yaw = spin + static_cast<float>(40 * x) + static_cast<float>(50 * y);
      mat4 mv;
      mat4 mvp;
      // The integer is the copy's own turn in steps of 10 degrees, without the spin: x = 4, y = 4
      // gives 36, for 360. y goes before x because copy % 9 is the sideways place in the other two
      // loops.
      MakeCopyMatrices(frame, yaw, static_cast<uint32_t>(4 * x + 5 * y), static_cast<float>(y),
                       static_cast<float>(x), &mv, &mvp);
      benchmark::DoNotOptimize(mv);
      benchmark::DoNotOptimize(mvp);
    }
    spin += 0.5f;
  }
  state.SetItemsProcessed(state.iterations() * GRID_COPIES);
}
BENCHMARK(BM_RendererPerCopy);

void BM_GlmPerCopy(benchmark::State& state) {
  const glm::mat4 proj = glm::perspective(glm::radians(45.0f), 16.0f / 9.0f, 1.0f, 1000.0f);
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 40), glm::vec3(0, 2.3f, 0), glm::vec3(0, 1, 0));
  const glm::vec3 axis(0, 1, 0);
  const glm::mat4 identity(1.0f);
  float spin = 0.0f;
  for (auto _ : state) {
    for (int copy = 0; copy < GRID_COPIES; ++copy) {
      const float yaw = spin + static_cast<float>(40 * (copy / 9)) + static_cast<float>(50 * (copy % 9));
      // GLM takes radians. Rotation and translation each start from the identity, so that their
      // product is a full matrix multiplication as in the general version.
      const glm::mat4 modelRotate = glm::rotate(identity, glm::radians(yaw), axis);
      const glm::mat4 modelTranslate =
          glm::translate(identity, glm::vec3(static_cast<float>(copy % 9), static_cast<float>(copy / 9), 0));
      const glm::mat4 model = modelTranslate * modelRotate;
      glm::mat4 mv = view * model;
      glm::mat4 mvp = (proj * view) * model;
      benchmark::DoNotOptimize(mv);
      benchmark::DoNotOptimize(mvp);
    }
    spin += 0.5f;
  }
  state.SetItemsProcessed(state.iterations() * GRID_COPIES);
}
BENCHMARK(BM_GlmPerCopy);

// Keeps the console output and remembers each benchmark's time per
// iteration, so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A later run of the same name overwrites the earlier time.
      times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The keys must match the registered function names. A benchmark left out by a filter reads as 0
  // here, which the checks below turn into a skipped ratio instead of a division by zero.
  const double ours = reporter.times["BM_GridmarkPerCopy"];
  const double glm = reporter.times["BM_GlmPerCopy"];
  const double renderer = reporter.times["BM_RendererPerCopy"];
  if (ours > 0 && glm > 0) {
    printf("per-copy math, gridmark time / GLM time: %.3f (target: at most 1.0)\n", ours / glm);
  }
  if (renderer > 0 && ours > 0) {
    printf("per-copy math, the renderer's time / the general products' time: %.3f\n", renderer / ours);
  }
  benchmark::Shutdown();
  return 0;
}
