/*
 * Pools the per-frame times of the repeats it is given into one set of figures: means of CPU and
 * wait time, mean and median of GPU time, and a mean GPU busy share. A figure without data stays
 * NAN with a frame count of zero, so a reader can tell unknown from zero. The two text functions
 * stand apart from those sums and word what became of GPU times that were refused or whose source
 * changed.
 */
#include "app/figures/splitStatistics.h"

#include "app/figures/frameStatistics.h"

#include <algorithm>
#include <cmath>

SplitStatistics ComputeSplitStatistics(const std::vector<RepeatResult>& repeats) {
  SplitStatistics statistics = {.frames = 0,
                                .threadCpuMeanMicrosecs = NAN,
                                .processCpuMeanMicrosecs = NAN,
                                .gpuFrames = 0,
                                .gpuMeanMicrosecs = NAN,
                                .gpuMedianMicrosecs = NAN,
                                .gpuBusyPercent = NAN,
                                .waitFrames = 0,
                                .waitMeanMicrosecs = NAN,
                                .waitCpuMeanMicrosecs = NAN};
  // These sums run over the frames of the repeats together, so a repeat with more frames weighs
  // more in the means.
  double thread = 0;
  double process = 0;
  double wait = 0;
  double waitCpu = 0;
  std::vector<double> gpu;
  double busy = 0;
  uint32_t busyRepeats = 0;
  for (const RepeatResult& repeat : repeats) {
    const FrameSplit& split = repeat.split;
    // The two lists are read in pairs and the longer one's tail is dropped, so both means rest on
    // the same frames and share one count.
    for (size_t i = 0; i < split.threadCpuMicrosecs.size() && i < split.processCpuMicrosecs.size(); ++i) {
      thread += split.threadCpuMicrosecs[i];
      process += split.processCpuMicrosecs[i];
      statistics.frames += 1;
    }
    for (size_t i = 0; i < split.waitMicrosecs.size() && i < split.waitCpuMicrosecs.size(); ++i) {
      wait += split.waitMicrosecs[i];
      waitCpu += split.waitCpuMicrosecs[i];
      statistics.waitFrames += 1;
    }
    for (double microsecs : split.gpuMicrosecs) {
      // A frame without a finite GPU time is left out, which makes gpuFrames smaller than the
      // number of entries; one NAN would spoil the sum and the sort.
      if (std::isfinite(microsecs)) {
        gpu.push_back(microsecs);
      }
    }
    // The busy share is one figure per repeat, so repeats weigh alike whatever their length: 40 %
    // and 60 % give 50 %.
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
    // The percentile is taken from the times in ascending order, so the sort has to come first.
    std::sort(gpu.begin(), gpu.end());
    statistics.gpuMedianMicrosecs = Percentile(gpu, 50);
  }
  if (busyRepeats > 0) {
    statistics.gpuBusyPercent = busy / busyRepeats;
  }
  if (statistics.waitFrames > 0) {
    statistics.waitMeanMicrosecs = wait / statistics.waitFrames;
    statistics.waitCpuMeanMicrosecs = waitCpu / statistics.waitFrames;
  }
  return statistics;
}

std::string RefusedGpuTimesText(const GpuTimeJudged& judged) {
  std::string reasons;
  uint64_t refused = 0;
  // Reasons are listed in the order of the enumeration, and entries before the first refusal are
  // not counted as refused.
  for (int r = FIRST_GPU_TIME_REFUSAL; r < NUM_GPU_TIME_REFUSALS; ++r) {
    if (judged.refused[r] > 0) {
      reasons += (reasons.empty() ? "" : "; ") + std::string(GpuTimeRefusalReason(static_cast<GpuTimeRefusal>(r))) +
                 ": " + std::to_string(judged.refused[r]);
      refused += judged.refused[r];
    }
  }
  if (refused == 0) {
    return "";
  }
  return std::to_string(refused) + " of " + std::to_string(judged.frames) + " frames (" + reasons + ")";
}

// Any name other than that of DRM busy time, an empty one included, reads as an unknown GPU time.
std::string AfterGivingWayText(const std::string& source) {
  return source == GpuTimeSourceName(GPU_DRM_BUSY) ? "the GPU's figure is DRM busy time from then on"
                                                   : "the GPU's time is unknown from then on";
}
