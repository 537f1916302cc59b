#include "app/figures/splitStatistics.h"

#include "app/figures/frameStatistics.h"

#include <algorithm>
#include <cmath>

SplitStatistics ComputeSplitStatistics(const std::vector<RepeatResult>& repeats) {
  SplitStatistics statistics = {0, NAN, NAN, 0, NAN, NAN, NAN};
  double thread = 0;
  double process = 0;
  std::vector<double> gpu;
  double busy = 0;
  uint32_t busyRepeats = 0;
  for (const RepeatResult& repeat : repeats) {
    const FrameSplit& split = repeat.split;
    for (size_t i = 0; i < split.threadCpuMicrosecs.size() && i < split.processCpuMicrosecs.size(); ++i) {
      thread += split.threadCpuMicrosecs[i];
      process += split.processCpuMicrosecs[i];
      statistics.frames += 1;
    }
    for (double microsecs : split.gpuMicrosecs) {
      if (std::isfinite(microsecs)) {
        gpu.push_back(microsecs);
      }
    }
    if (std::isfinite(split.gpuBusyPercent)) {
      busy += split.gpuBusyPercent;
      busyRepeats += 1;
    }
  }
  if (statistics.frames > 0) {
    statistics.threadCpuMeanMicrosecs = thread / statistics.frames;
    statistics.processCpuMeanMicrosecs = process / statistics.frames;
  }
  if (!gpu.empty()) {
    statistics.gpuFrames = static_cast<uint32_t>(gpu.size());
    double sum = 0;
    for (double microsecs : gpu) {
      sum += microsecs;
    }
    statistics.gpuMeanMicrosecs = sum / static_cast<double>(gpu.size());
    std::sort(gpu.begin(), gpu.end());
    statistics.gpuMedianMicrosecs = Percentile(gpu, 50);
  }
  if (busyRepeats > 0) {
    statistics.gpuBusyPercent = busy / busyRepeats;
  }
  return statistics;
}
