#pragma once

// What a run measured of each load: its repeats' frame times, and what is
// derived from them.

#include "app/records/conditions.h"
#include "app/records/loadSettings.h"
#include "app/records/present.h"
#include "app/records/split.h"
#include "app/records/statistics.h"
#include "app/records/validation.h"

#include <cmath>
#include <string>
#include <vector>

struct RepeatResult {
  std::vector<double> frameMicrosecs;
  bool complete;  // false when the run was stopped part way through it
  // Keys typed at the terminal while the repeat ran, which changed what it
  // measured.
  std::string keysPressed;
  // Seconds from the run's start to the repeat's first measured frame; not a
  // number in files from before ROUNDS_SCHEMA_VERSION.
  double startSeconds = NAN;
  FrameSplit split = {.threadCpuMicrosecs = {},
                      .processCpuMicrosecs = {},
                      .gpuMicrosecs = {},
                      .gpuBusyPercent = NAN,
                      .waitMicrosecs = {},
                      .waitCpuMicrosecs = {}};

  // What the display did with the repeat's frames; unreported in files from
  // before it was kept.
  PresentSpan present = {};

  // Seconds the process stood stopped (SIGSTOP, Ctrl-Z) while the repeat
  // ran: each frame that spans such a pause measured the pause, and is left
  // out of frameMicrosecs and split. 0 in files from before
  // PAUSE_SCHEMA_VERSION.
  double pausedSeconds = 0;
  uint32_t pauses = 0;
};

struct LoadResult {
  std::string name;
  std::string keys;
  LoadSettings settings;
  // Per measured frame, as the overlay counts them: the frame's scene and the
  // previous frame's text.
  double trianglesPerFrame;
  double verticesPerFrame;
  std::vector<RepeatResult> repeats;
  LoadValidation validation;

  // Derived from the frame times by ComputeResultStatistics.
  FrameStatistics statistics;  // every measured frame of the load
  std::vector<FrameStatistics> repeatStatistics;
  double spreadPercent;  // of the repeats' frame rates; not a number for one repeat

  LoadPresent present;  // derived from the repeats' spans and frame times
  LoadConditions conditions;
  SplitStatistics splitStatistics;
  // The trend of the repeats' frame rates over the run, in per cent a minute;
  // not a number with fewer than two repeats or no times.
  double trendPercentPerMinute;
};

// A load of the list that could not be measured here, and why: its figures
// are absent, not zero, and the score is taken over the loads that ran.
struct UnavailableLoad {
  std::string name;
  std::string keys;
  std::string reason;  // "multisampling: not offered by this GL"
};
