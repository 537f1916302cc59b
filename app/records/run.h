#pragma once

// What a scripted run measured, and how: the record that the results files
// are written from and read back into (app/files/), and that the figures
// (app/figures/) are derived into.

#include "app/records/analysis.h"
#include "app/records/conditions.h"
#include "app/records/load.h"
#include "app/records/present.h"
#include "app/records/rounds.h"
#include "app/records/split.h"
#include "app/records/statistics.h"
#include "app/records/stress.h"
#include "app/records/system.h"

#include <cstdint>
#include <string>
#include <vector>

struct RunResults {
  std::string gridmarkVersion;
  std::string sourceRevision;
  std::string startedAt;  // UTC, ISO 8601
  std::string loadList;   // the list's file, as given
  bool standardList;
  uint32_t loadsInList;
  bool complete;  // false when stopped before every repeat of every load
  // True in the file a run keeps current while it goes, until its end: a file
  // still saying so was left by a run that never finished (a crash, a power
  // cut), not by one that was stopped.
  bool inProgress = false;
  double durationSeconds;  // per repeat; 0 when framesPerRepeat is given
  uint32_t framesPerRepeat;
  uint32_t repeats;
  double warmUpSeconds;
  uint32_t warmUpFrames;
  SystemDescription system;
  std::vector<LoadResult> loads;  // the loads measured, in the list's order
  // The list's loads that could not be measured here, in the list's order.
  std::vector<UnavailableLoad> unavailableLoads;
  // Where the GPU times come from (display/gpuTime.h's names): at the run's
  // end, after any giving way; "unknown" in files of schema version 1.
  std::string gpuTimeSource = "unknown";
  RunGpuJudgement gpuJudgement = {.known = false, .judged = {}, .gaveWayDuring = ""};
  // --analyse: what bounds each load of the list (schema version 2 on).
  std::vector<LoadAnalysis> analyses;

  Score score;  // derived

  ConditionsSeries conditions;
  StressResult stress;
  // Whether the repeats ran in rounds (files from before ROUNDS_SCHEMA_VERSION
  // ran each load's repeats back to back), and what the rounds show.
  bool repeatsInRounds;
  Drift drift;  // derived
  RunPresent present;  // how the display presented
};
