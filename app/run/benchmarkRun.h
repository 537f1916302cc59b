#pragma once

// Scripted benchmark runs. A run measures in rounds: each round sets up every
// load of the list in its order, from the start settings as a user would set
// it up (its object count, then its keys), warms it up, then measures it for
// a time or a number of frames. A load's repeats are its rounds, so they
// spread over the whole run. The passes are the frame loop's own, overlay
// included, so the GPU does the work it does in interactive use; keys typed
// meanwhile still act, and ESC, Ctrl-D or a signal stop the run with what was
// measured so far.
//
// Every load warms up in the first round. In later rounds, where its set-up
// rebuilds the display (F, P) or changes the shader, the warm-up is waited
// for again: at least WARM_UP_SECONDS and WARM_UP_FRAMES after the last
// rebuild or shader change.
//
// With --analyse, each load's repeats run back to back and are followed by
// its variations (app/loop/analysisVariations.h), measured as loads of their
// own, briefly: the fit compares frame times measured close together. The
// results add what bounds each load.
//
// The results' JSON is on disk from the run's start and rewritten whole after
// each load (after each analysed load with its variations), marked as written
// while the run goes, so that a crash or a power cut leaves every load
// measured until then; the CSV and the page follow at the end. The writes
// fall between loads, before the next one's first measured frame.
//
// A load that this machine cannot draw as its keys ask (multisampling that
// the GL does not offer) is not measured: the results name it and why, and
// the score is taken over the loads that ran.

#include "app/run/commandLine.h"
#include "app/loop/loadList.h"

#include <string>
#include <vector>

constexpr double WARM_UP_SECONDS = 2.0;
constexpr uint32_t WARM_UP_FRAMES = 30;
constexpr double DEFAULT_DURATION_SECONDS = 5.0;
constexpr uint32_t DEFAULT_REPEATS = 3;
// --analyse measures each load and its variations briefly: until it has
// ANALYSIS_MIN_FRAMES and ANALYSIS_MIN_SECONDS (app/figures/loadAnalysis.h),
// at most for --duration (by default ANALYSIS_DURATION_SECONDS), and at
// least one frame, after a warm-up of its own. The cap keeps an analysis of
// slow frames within half a minute, at fewer frames: a load of 100 ms
// frames gets 20 a measurement. (Warming up only after a
// rebuild or a shader change, the others after one pass, cost 16 robots
// their triangles verdict in four runs of seven on a busy machine, against
// none with the warm-up.)
constexpr double ANALYSIS_DURATION_SECONDS = 2.0;
constexpr uint32_t ANALYSIS_REPEATS = 1;
constexpr double ANALYSIS_WARM_UP_SECONDS = 0.5;
constexpr uint32_t ANALYSIS_WARM_UP_FRAMES = 2;
// The standard list, in the data folder.
constexpr const char* STANDARD_LOAD_LIST = "benchmark.loads";

// Reads the load list (or, for --analyse alone, makes the one load of the
// command line) and settles where the results will go, before anything is
// opened, so that a mistake costs no run. Returns the exit status after
// saying what is wrong, or -1 to run.
int PrepareBenchmark(const Options& options);

// Runs the loads, with the display, the model set and the text overlay up;
// then prints the table and writes the results files. Returns the exit
// status.
int RunBenchmark();

// The loads of the list a user named (from the working directory), or of
// the standard list (null); false after saying what is wrong.
bool ReadRunLoads(const char* pLoadList, std::vector<Load>* pLoads);
