/*
 * Builds small results with fixed, made-up figures. SmallRunResults is the base: the other two run
 * fixtures change a copy of it, and SmallSliceResults borrows settings, system and conditions from
 * the one with conditions. Only the raw values are typed in for a run; ComputeResultStatistics
 * derives its statistics from them. The results tests expect exact numbers and texts that follow
 * from these values, so a change here has to be carried over there.
 */
#include "tests/resultsFixture.h"

#include "app/figures/runFigures.h"
#include "app/records/abResults.h"
#include "app/records/load.h"
#include "app/records/loadSettings.h"
#include "app/records/run.h"
#include "app/records/validation.h"

#include <cmath>

namespace {

// Everything else keeps RenderState's defaults, which the CSV test sees as 81 objects without
// multisampling.
LoadSettings StartSettings() {
  LoadSettings settings = {RenderState{}, "cube", "PER-PIXEL LIGHTING"};
  settings.state.fbWidth = 1920;
  settings.state.fbHeight = 1080;
  return settings;
}

}  // namespace

RunResults SmallRunResults() {
  RunResults results = {};
  results.gridmarkVersion = "1.0";
  results.sourceRevision = "abc1234";
  results.startedAt = "2024-05-01T10:00:00Z";
  results.loadList = "benchmark.loads";
  results.standardList = true;
  // One more than the loads recorded below, so reports can say that 2 of 3 loads have figures.
  results.loadsInList = 3;
  results.complete = false;
  results.durationSeconds = 5;
  results.repeats = 2;
  results.repeatsInRounds = true;
  results.warmUpSeconds = 2;
  results.warmUpFrames = 30;
  results.system = {"virtual", 1920, 1080, "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "OpenGL ES 3.2 Mesa 22.3.6",
                    "OpenGL ES GLSL ES 3.20", "Mesa Project", "1.5", "Linux 6.1.0 x86_64", "Some CPU @ 2.0GHz", 2,
                    "", ""};

  LoadResult cube = {};
  cube.name = "cube";
  cube.settings = StartSettings();
  cube.trianglesPerFrame = 1012;
  cube.verticesPerFrame = 2064;
  // Four frames in 82500.5 microseconds make 48.5 FPS and two in 33000 make 60.6, far enough apart
  // to set off the warning of more than 5 % scatter between repeats.
  cube.repeats = {{{16000, 17000, 16500.5, 33000}, true, "", 2.5}, {{16200, 16800}, false, "", 4.75}};
  cube.validation = {VALIDATION_PASSED, 44.8, 0.09, "cube", "", 0.01, 30.2, 37.5, ""};

  LoadResult fill = {};
  fill.name = "fill-fff";
  fill.keys = "fff";
  fill.settings = StartSettings();
  fill.settings.state.fbWidth = 568;
  fill.settings.state.fbHeight = 320;
  fill.trianglesPerFrame = 1012;
  fill.verticesPerFrame = 2064;
  // Three frames in 15000 microseconds are exactly 200 FPS; a single repeat leaves the spread
  // unknown.
  fill.repeats = {{{5000, 5100, 4900}, true, "x", 3.25}};
  fill.validation = {VALIDATION_FAILED, 21.5, 3.25, "cube", "", 0.01, 30.2, 37.5, ""};

  results.loads = {cube, fill};
  // Has to follow the assignment of the loads, whose repeats it reads.
  ComputeResultStatistics(&results);
  return results;
}

RunResults SmallRunResultsLeftMidRun() {
  RunResults results = SmallRunResults();
  // complete is already false in the base; the reader refuses a file that is both complete and in
  // progress.
  results.inProgress = true;
  results.unavailableLoads = {{"ms", "fffp", "multisampling: not offered by this GL"}};
  return results;
}

RunResults SmallRunResultsWithConditions() {
  RunResults results = SmallRunResults();
  // The lists run in parallel, one value for each of the four sample times, and so must every
  // sensor's values; NAN marks a reading that is unknown.
  results.conditions = {true, {0, 1, 2.5, 4}, {NAN, 55, 60, 58}, {0.5, 0.7, 2.5, 0.9}, {}};
  results.conditions.sensors = {{"cpu-thermal", TEMPERATURE_SENSOR, "", {45, 47.5, 51, NAN}},
                                {"cpu0-3", CPU_CLOCK_SENSOR, "ondemand", {2400, 2400, 1800, 2400}},
                                {"under-voltage", ALARM_SENSOR, "", {0, 0, 1, 0}}};
  results.loads[0].conditions.span = {0, 2.5};
  results.loads[0].conditions.repeatSpans = {{0.5, 1.2}, {1.3, 2.4}};
  // The sample at 2.5 s lies on the border and belongs to both loads' spans. None falls within
  // fill-fff's repeat from 3 to 3.9 s, so in rounds the one at 2.5 s stands for it.
  results.loads[1].conditions.span = {2.5, 4};
  results.loads[1].conditions.repeatSpans = {{3, 3.9}};
  // Computed again because the call in SmallRunResults came before there were any conditions to
  // judge.
  ComputeResultStatistics(&results);
  return results;
}

AbResults SmallSliceResults() {
  const RunResults run = SmallRunResultsWithConditions();
  AbResults results = {};
  results.gridmarkVersion = "1.0";
  results.sourceRevision = "abc1234";
  results.startedAt = "2027-01-03T09:00:00Z";
  results.loadList = "two.loads";
  results.standardList = false;
  results.complete = false;
  // The seed fits neither a signed 64-bit number nor a double exactly, so it survives a file only
  // if kept as an unsigned whole number.
  results.protocol = {.trials = 2,
                      .sliceSeconds = 0.5,
                      .pairsPerLoad = 2,
                      .durationSeconds = 1,
                      .seed = 18446744073709551557u,
                      .warmUpSeconds = 2,
                      .warmUpFrames = 30};
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    AbSideRecord& record = results.sides[side];
    record.name = AbSideName(static_cast<AbSide>(side));
    record.system = run.system;
    record.children = {{.trial = 1, .startSeconds = 0, .endSeconds = 6.5, .end = "quit"},
                       {.trial = 2, .startSeconds = 6.6, .endSeconds = NAN, .end = "was killed by signal 9 (Killed)"}};
  }
  results.sides[SIDE_B].environment = {"LD_PRELOAD=/tmp/libslow_swap.so", "SLOW_SWAP_SHARE=0.03"};
  results.sides[SIDE_B].system.glRenderer = "softpipe";
  results.sides[SIDE_B].messages = {"ERROR: ld.so: object '\x1b[2J' from LD_PRELOAD cannot be preloaded: ignored."};
  // B's children end up in order of their start: one that died at 3 s, its replacement for the
  // same trial from 3.1 s, then the second trial's.
  results.sides[SIDE_B].children.insert(results.sides[SIDE_B].children.begin() + 1,
                                        {.trial = 1, .startSeconds = 3.1, .endSeconds = 6.5, .end = "quit"});
  results.sides[SIDE_B].children[0] = {
      .trial = 1, .startSeconds = 0, .endSeconds = 3, .end = "was killed by signal 6 (Aborted)"};
  AbSetUp ready = {};
  ready.ready = true;
  ready.warmUpFps = 400;
  ready.validation = {VALIDATION_PASSED, 44.8, 0.09, "cube", "", 0.01, 30.2, 37.5, ""};
  ready.trianglesPerFrame = 972;
  ready.verticesPerFrame = 1944;
  // The end is set from the slice's length, not from its frames: three frames of 2.5 ms cover only
  // 7.5 ms of the half second.
  const auto slice = [](uint32_t pair, AbSide side, double start, std::vector<double> frames) {
    SliceRecord record;
    record.pair = pair;
    record.side = side;
    record.startSeconds = start;
    record.endSeconds = start + 0.5;
    record.droppedMicrosecs = 5123;
    record.frameMicrosecs = std::move(frames);
    return record;
  };
  AbLoad cube = {.name = "cube", .keys = "", .settings = run.loads[0].settings, .trials = {}};
  AbLoad sampled = {.name = "sampled", .keys = "p", .settings = run.loads[1].settings, .trials = {}};
  AbLoadTrial cubeFirst = {.trial = 1, .setUp = {ready, ready}, .failed = "", .slices = {}};
  // The sides take turns as A, B, B, A here and as B, A, A, B in the second trial; each pair holds
  // one slice of either side.
  cubeFirst.slices = {slice(1, SIDE_A, 1.0, {2500, 2510, 2490}), slice(1, SIDE_B, 1.6, {2600, 2580}),
                      slice(2, SIDE_B, 2.2, {2590, 2620}), slice(2, SIDE_A, 2.8, {2505, 2495, 2500})};
  // The split lists hold one value per frame of the slice, three here.
  cubeFirst.slices[0].split.threadCpuMicrosecs = {800, 810, 790};
  cubeFirst.slices[0].split.processCpuMicrosecs = {2400, 2410, 2390};
  cubeFirst.slices[0].split.gpuMicrosecs = {NAN, 2000, 1990};
  cubeFirst.slices[0].split.gpuBusyPercent = 71.5;
  // A was ready but B was not, so the trial has a reason for failing and no slices.
  AbLoadTrial sampledFirst = {.trial = 1, .setUp = {ready, AbSetUp{}}, .failed = "", .slices = {}};
  sampledFirst.failed = "B could not set it up: the child was killed by signal 6 (Aborted)";
  AbLoadTrial cubeSecond = {.trial = 2, .setUp = {ready, ready}, .failed = "", .slices = {}};
  cubeSecond.slices = {slice(1, SIDE_B, 7.0, {2610, 2600}), slice(1, SIDE_A, 7.6, {2500, 2500}),
                       slice(2, SIDE_A, 8.2, {2495}), slice(2, SIDE_B, 8.8, {})};
  // The last slice, B's of pair 2, is the one without frames.
  cubeSecond.slices[3].complete = false;
  cube.trials = {cubeFirst, cubeSecond};
  sampled.trials = {sampledFirst};
  results.loads = {cube, sampled};
  results.conditions = run.conditions;
  return results;
}
