#pragma once

#include "app/records/load.h"
#include "app/records/split.h"

#include <vector>

// What the split times of the repeats come to.
SplitStatistics ComputeSplitStatistics(const std::vector<RepeatResult>& repeats);
