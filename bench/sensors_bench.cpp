// One conditions sample's reads (every sensor and the load average) on a
// Raspberry Pi 5-like and a desktop-like tree standing for /sys, and on this
// machine's own. A sample is taken once a second on the sensors' own thread
// (platform/sensorSampling.h), so its time over a second is the share of a
// processor that sampling keeps busy; the frames wait for none of it.

#include "platform/sensors.h"
#include "tests/sysfsFixture.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void SampleEach(benchmark::State& state, const char* pSysfsRoot) {
  std::vector<std::string> slow;
  FindSensors(pSysfsRoot, "/proc", &slow);
  std::vector<double> values(SensorDescriptions().size());
  std::vector<SensorLoss> losses;
  for (auto _ : state) {
    ReadSensors(values.data(), &losses);
    benchmark::DoNotOptimize(ReadLoadAverage());
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["sensors"] = static_cast<double>(values.size());
  CloseSensors();
}

void OnTree(benchmark::State& state, void (*pMake)(const std::string& root)) {
  const std::string root = MakeSysfsFolder();
  pMake(root);
  SampleEach(state, root.c_str());
  RemoveSysfsTree(root);
}

void BM_SamplePi(benchmark::State& state) {
  OnTree(state, MakePiTree);
}

void BM_SampleDesktop(benchmark::State& state) {
  OnTree(state, MakeDesktopTree);
}

void BM_SampleThisMachine(benchmark::State& state) {
  SampleEach(state, "/sys");
}

}  // namespace

BENCHMARK(BM_SamplePi)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleDesktop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleThisMachine)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
