#pragma once

// Stability runs (--stress): one load of a list measured loop after loop, as
// a board's cooling and power supply are tested: 20 loops by default, and a
// run passes when its slowest loop ran at STABILITY_PASS_PERCENT of its
// fastest loop's frame rate or more. The loops are a scripted run's repeats,
// save that the load is set up and warmed up once, before the first loop: the
// loops follow one another without a rebuild, so a board that heats up and
// throttles shows it in the loops' frame rates and conditions.

#include "app/run/commandLine.h"
#include "app/loop/loadList.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t DEFAULT_STRESS_LOOPS = 20;

// For a stress run, keeps only its load in *pLoads (the one --stress-load
// names, else the list's first) and makes its loops the repeats. False, after
// saying why, when the list has no load of that name. Does nothing for another
// run.
bool PrepareStressRun(const BenchmarkOptions& options, const std::string& listName, std::vector<Load>* pLoads,
                      uint32_t* pRepeats);

// The loops of this run; 0 when it is no stress run.
uint32_t StressLoops();
