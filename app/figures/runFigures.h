#pragma once

// The figures derived from a run's frame times, and what they say of its
// loads.

#include "app/records/run.h"

#include <string>
#include <vector>

// Fills in the derived figures from the frame times.
void ComputeResultStatistics(RunResults* pResults);

// The load's frame rate in each repeat (each round), once its figures are in.
std::vector<double> RepeatFps(const LoadResult& load);

// The names of the loads during which keys were pressed, comma-separated.
std::string LoadsWithKeysPressed(const RunResults& results);

// "paused by a stop signal for 3.0 s; that frame is left out": what the
// repeat's pauses cost it, for a repeat that had any.
std::string PausedText(const RepeatResult& repeat);

// "cube's repeat 1 for 3.0 s, lit's repeat 2 for 0.5 s": the repeats that
// were paused, comma-separated; empty for none.
std::string PausedRepeats(const RunResults& results);

// The names of the loads the display capped, comma-separated.
std::string LoadsCappedByTheDisplay(const RunResults& results);

// Whether the display said which of the run's frames it showed.
bool RunReportsFramesShown(const RunResults& results);
