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

// The frame rates of each round, times the factor.
std::vector<double> Scaled(const std::vector<double>& fps, double factor);

// Tight rounds, so that a change of a few per cent is significant; noisy
// rounds, so that 10 % is not.
extern const std::vector<double> CUBE;
extern const std::vector<double> KID;
extern const std::vector<double> NOISY_KID;

// A run of cube in CUBE's rounds and kid in those given.
RunResults CubeAndKid(const std::vector<double>& kid);
