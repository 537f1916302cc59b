// What writing the files for other tools costs after a run of the standard
// list's size (14 loads, 3 rounds of 5 s at 60 FPS), beside the JSON that
// every run writes: the regression gate's verdict against a baseline, the
// result lines, the JUnit XML and the Prometheus text. They are written once,
// after the last frame; the frames measured never wait for them.

#include "app/figures/regressionGate.h"
#include "app/files/junitXml.h"
#include "app/files/prometheusText.h"
#include "app/files/resultLines.h"
#include "app/files/resultsJsonWrite.h"
#include "tests/roundsFixture.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

RunResults StandardSizedRun() {
  std::vector<LoadResult> loads;
  for (int i = 0; i < 14; ++i) {
    LoadResult load = LoadInRounds("load-" + std::to_string(i), {60, 61, 59});
    for (RepeatResult& repeat : load.repeats) {
      repeat.frameMicrosecs.assign(300, repeat.frameMicrosecs.front());
    }
    loads.push_back(load);
  }
  return RunOf(loads);
}

const RunResults& Run() {
  static const RunResults run = StandardSizedRun();
  return run;
}

std::vector<std::string> ListLoads() {
  std::vector<std::string> names;
  for (const LoadResult& load : Run().loads) {
    names.push_back(load.name);
  }
  return names;
}

void BM_ResultsJson(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResultsJson(Run()));
  }
}

void BM_GateVerdict(benchmark::State& state) {
  const std::vector<std::string> names = ListLoads();
  for (auto _ : state) {
    benchmark::DoNotOptimize(JudgeRun(Run(), names, &Run(), {0.95, 0}));
  }
}

void BM_ResultLines(benchmark::State& state) {
  const GateVerdict verdict = JudgeRun(Run(), ListLoads(), &Run(), {0.95, 0});
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResultLinesText(verdict));
  }
}

void BM_JunitXml(benchmark::State& state) {
  const GateVerdict verdict = JudgeRun(Run(), ListLoads(), &Run(), {0.95, 0});
  for (auto _ : state) {
    benchmark::DoNotOptimize(JunitXml(Run(), verdict, "baseline.json"));
  }
}

void BM_PrometheusText(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(PrometheusText({{&Run(), "", 0}}));
  }
}

BENCHMARK(BM_ResultsJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GateVerdict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JunitXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrometheusText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
