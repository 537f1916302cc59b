#pragma once

// A/B runs (app/run/abRun.h): two set-ups that differ in their environment,
// each side a child gridmark kept for a trial, measured in slices of time
// that alternate between the sides, pair by pair, so that what the machine
// does meanwhile falls on both alike. Their results file is of its own format
// (AB_RESULTS_FORMAT_NAME) and keeps every slice, so that the figures can be
// recomputed; from SLICES_SCHEMA_VERSION on. Files of earlier versions held
// each side as a whole run, measured in rounds of children: AbRoundsResults,
// read only, for --compare.

#include "app/records/conditions.h"
#include "app/records/loadSettings.h"
#include "app/records/run.h"
#include "app/records/split.h"
#include "app/records/system.h"
#include "app/records/validation.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The two sides of an A/B run.
enum AbSide { FIRST_AB_SIDE = 0, SIDE_A = 0, SIDE_B, NUM_AB_SIDES };

// "A", "B".
const char* AbSideName(AbSide side);

// One side's slice: after a pause, one frame drawn and not counted (its
// time runs from before the pause), then frames until the slice's seconds
// had passed. Times in seconds from the A/B run's start, on the monotonic
// clock that the parent and its children share.
struct SliceRecord {
  uint32_t pair;  // 1 to the protocol's pairs a load; the other slice of the pair is the other side's
  AbSide side;
  double startSeconds;      // the first counted frame's start
  double endSeconds;        // the last counted frame's end
  double droppedMicrosecs;  // the frame not counted
  std::vector<double> frameMicrosecs;
  FrameSplit split = {.threadCpuMicrosecs = {},
                      .processCpuMicrosecs = {},
                      .gpuMicrosecs = {},
                      .gpuBusyPercent = NAN,
                      .waitMicrosecs = {},
                      .waitCpuMicrosecs = {}};
  // False when a stop or the child's end cut it short: it is kept, but its
  // pair is in no figure.
  bool complete = true;
};

// How a side set a load up in a trial, and what it draws.
struct AbSetUp {
  bool ready = false;  // it set the load up and warmed up; else it failed, or was never asked
  double warmUpFps = NAN;
  LoadValidation validation;  // the picture check, on the first warm-up frame
  // Per counted frame, as the overlay counts them; not a number before a
  // slice was reported.
  double trianglesPerFrame = NAN;
  double verticesPerFrame = NAN;
};

// A load in one trial: both sides' set-ups and their slices, in the order
// they ran.
struct AbLoadTrial {
  uint32_t trial;  // from 1
  AbSetUp setUp[NUM_AB_SIDES];
  // Why the load was not measured in this trial ("B could not set it up: the
  // child was killed by signal 6 (Aborted)"); empty when it was.
  std::string failed;
  std::vector<SliceRecord> slices;
};

struct AbLoad {
  std::string name;
  std::string keys;  // as the list gives them
  LoadSettings settings;
  std::vector<AbLoadTrial> trials;  // the trials that reached the load, in the order they ran
};

// One child of a side: a side has one a trial, and another after a child
// that ended before its trial did (one that could not set a load up).
struct AbChildSpan {
  uint32_t trial;
  double startSeconds;
  double endSeconds;  // not a number when it never ended as far as the parent saw
  std::string end;    // "quit", "was killed by signal 9 (Killed)", "exited with status 1"
};

struct AbSideRecord {
  std::string name;                      // "A", "B"
  std::vector<std::string> environment;  // the NAME=VALUE assignments it differs from gridmark's by
  // From the first child's hello: the renderer and the GL's version that
  // this side's environment gave.
  SystemDescription system;
  // The children's own lines on standard error that are not gridmark's
  // progress (the dynamic loader's, the driver's), each once, in the order
  // first seen, as written: a printer escapes them.
  std::vector<std::string> messages;
  std::vector<AbChildSpan> children;
};

// How the slices were scheduled.
struct AbProtocol {
  uint32_t trials;         // asked for; a stopped run holds fewer
  double sliceSeconds;
  uint32_t pairsPerLoad;   // per trial
  double durationSeconds;  // each side's measured time of a load per trial
  uint64_t seed;           // of the generator that ordered the loads and the pairs
  double warmUpSeconds;
  uint32_t warmUpFrames;
};

struct AbResults {
  std::string gridmarkVersion;
  std::string sourceRevision;
  std::string startedAt;  // UTC, ISO 8601
  std::string loadList;   // the list's file, as given
  bool standardList;
  // False when stopped, or when a child ended before its trial did.
  bool complete;
  AbProtocol protocol;
  AbSideRecord sides[NUM_AB_SIDES];
  std::vector<AbLoad> loads;  // in the list's order
  // The parent's samples: one series for the run, on the run's clock.
  ConditionsSeries conditions;
};

// An A/B file of a version before SLICES_SCHEMA_VERSION: each side's rounds
// as one run, their start times on the A/B run's clock.
struct AbRoundsResults {
  std::string startedAt;  // UTC, ISO 8601
  std::string order;      // the sides' names in the order their rounds ran: "ABBAAB"
  bool complete;          // false when stopped, or when a child failed
  // Per side, A first: its name, the assignments its environment differed by,
  // and its rounds as one run.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> environments;
  std::vector<RunResults> sides;
};
