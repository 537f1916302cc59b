// Runs made by hand from the frame rate of each load in each round: what the
// regression gate and the files for other tools are tested with.
#pragma once

#include "app/records/load.h"
#include "app/records/run.h"

#include <string>
#include <vector>

// A load of the start settings (81 cubes at 1920x1080) measured in rounds,
// each round ten frames of equal time at the round's frame rate.
LoadResult LoadInRounds(const std::string& name, const std::vector<double>& roundFps);

// A complete run of the loads, each round running every load in turn, with
// its figures computed; the system a virtual display with llvmpipe.
RunResults RunOf(std::vector<LoadResult> loads);
