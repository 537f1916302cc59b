#pragma once

// Scripted benchmark runs. Each load of a list is set up from the start
// settings as a user would set it up (its object count, then its keys), warmed
// up, then measured for a time or a number of frames, repeat after repeat.
// The passes are the frame loop's own, overlay included, so the GPU does the
// work it does in interactive use; keys typed meanwhile still act, and ESC,
// Ctrl-D or a signal stop the run with what was measured so far.
//
// Between repeats the load is set up again from the start settings. Where
// that rebuilds the display (F, P) or changes the shader, the warm-up is
// waited for again: at least WARM_UP_SECONDS and WARM_UP_FRAMES after the
// last rebuild or shader change.

#include "app/commandLine.h"
#include "app/loadList.h"

#include <vector>

constexpr double WARM_UP_SECONDS = 2.0;
constexpr uint32_t WARM_UP_FRAMES = 30;
constexpr double DEFAULT_DURATION_SECONDS = 5.0;
constexpr uint32_t DEFAULT_REPEATS = 3;
// The standard list, in the data folder.
constexpr const char* STANDARD_LOAD_LIST = "benchmark.loads";

// Reads the load list and settles where the results will go, before anything
// is opened, so that a mistake costs no run. Returns the exit status after
// saying what is wrong, or -1 to run.
int PrepareBenchmark(const BenchmarkOptions& benchmark, uint32_t framesPerRepeat);

// Runs the loads, with the display, the model set and the text overlay up;
// then prints the table and writes the results files. Returns the exit
// status.
int RunBenchmark();

// The loads of the list a user named (from the working directory), or of
// the standard list (null); false after saying what is wrong.
bool ReadRunLoads(const char* pLoadList, std::vector<Load>* pLoads);

// Sets a load up as a user would: the start settings, its object count,
// then its keys. True when that rebuilt the display.
bool SetUpLoadSettings(const Load& load);
