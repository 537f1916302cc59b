#pragma once

// The frame loop's passes as scripted runs measure them: a load set up as a
// user would, warmed up, then measured for a time or a number of frames.
// --benchmark (app/run/benchmarkRun) and an A/B run's sides
// (app/run/abSide) share them, so that a slice of an A/B run is measured
// exactly as a repeat is. The passes keep one clock: each frame's time runs
// from the previous pass's present to its own, whoever drew the previous
// pass.

#include "app/loop/loadList.h"
#include "app/records/load.h"

#include <ctime>
#include <string>

enum PassPhase { FIRST_PASS_PHASE = 0, WARMING_UP = 0, MEASURING, NUM_PASS_PHASES };

// What the frames of a repeat add up to, besides their times.
struct FrameTotals {
  double triangles = 0;
  double vertices = 0;
  uint64_t frames = 0;
};

// When a measurement ends and how long a warm-up lasts.
struct MeasureRule {
  double durationSeconds;    // 0 when framesPerRepeat counts instead
  uint32_t framesPerRepeat;  // 0 when durationSeconds counts instead
  // Ends as soon as it has ANALYSIS_MIN_FRAMES and ANALYSIS_MIN_SECONDS
  // (app/figures/loadAnalysis.h), durationSeconds being its cap.
  bool analyse;
  double warmUpSeconds;
  uint32_t warmUpFrames;
};

// Shows where the run is, after each pass: the pass's frame rate, the frames
// measured so far. Null: nothing shown.
using ShowPassProgress = void (*)(float fps, size_t framesMeasured);

// Before the first pass, with the display and the models up: the clock
// starts at this moment, nothing is stopped.
void StartPasses(const MeasureRule& rule, ShowPassProgress pShowProgress);
void SetMeasureRule(const MeasureRule& rule);
const MeasureRule& CurrentMeasureRule();

// One pass of the frame loop. Keys act as in interactive use, and are noted
// in pRepeat; while MEASURING its frame is added to pRepeat and pTotals.
// False when the run is to stop (ESC, Ctrl-D, a signal, the window closed).
bool BenchmarkPass(RepeatResult* pRepeat, FrameTotals* pTotals);

// Passes until the warm-up's seconds and frames have gone by since `since`
// (a full one; else at least one pass), counting framesDrawn frames already
// drawn in that time (a picture check).
void WarmUp(bool full, const timespec& since, uint32_t framesDrawn, RepeatResult* pRepeat);

// The measured part of a repeat, by the rule; the frames that span a pause
// left out. Everything it stores into is made beforehand: no allocation
// while frames are measured. Complete unless a stop cut it short.
void Measure(const std::string& loadName, RepeatResult* pRepeat, FrameTotals* pTotals);

// Sets the load up as a user would. True when a warm-up must follow: the
// display was rebuilt or the shader changed since the last pass drew.
bool SetUpLoad(const Load& load);

// Sets a load up as a user would: the start settings, its object count,
// then its keys; the settings are those the keys ask for, even where the GL
// cannot give them (WhyLoadNotAvailable). True when that rebuilt the display.
bool SetUpLoadSettings(const Load& load);

// Why the load just set up cannot be measured or checked here: its keys turn
// multisampling on, and the GL does not offer it, so its frames would be
// drawn without (MULTISAMPLING_NOT_OFFERED). Empty when it can be.
std::string WhyLoadNotAvailable(const Load& load);

// A stop came (BenchmarkPass returned false), or was noted from outside.
bool PassesStopped();
void StopPasses();

PassPhase CurrentPassPhase();
// When the phase began: the measured frames' first starts here.
timespec PhaseStart();
// When the last pass's frame was presented.
timespec LastPresent();

// The frame rate of the load's last warm-up or repeat: it sizes the next
// repeat's frame-time buffer.
double RecentFps();
void SetRecentFps(double fps);

// Something slow happened since the last present (a results file written):
// the next repeat must start at a fresh present.
void NoteWorkBetweenPasses();
bool WorkSinceLastPresent();

// Frames over their summed times.
double RepeatFps(const RepeatResult& repeat);
