#pragma once

#include "app/records/load.h"
#include "app/records/split.h"

#include <string>
#include <vector>

// What the split times of the repeats come to.
SplitStatistics ComputeSplitStatistics(const std::vector<RepeatResult>& repeats);

// The frames whose GPU time was refused, of those judged, and why: "3 of 120
// frames (longer than the wall time since the frame before was handed over:
// 2; its end stamp came before its start: 1)"; empty where none was.
std::string RefusedGpuTimesText(const GpuTimeJudged& judged);

// What the GPU's figure is once the timer query gave way to the source
// named (display/gpuTime.h's names): "the GPU's figure is DRM busy time from
// then on", "the GPU's time is unknown from then on".
std::string AfterGivingWayText(const std::string& source);
