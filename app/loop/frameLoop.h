#pragma once

#include "app/loop/frameTimes.h"
#include "app/loop/overlayRows.h"
#include "app/records/present.h"

#include <cstdint>
#include <ctime>
#include <vector>

// What a run did, for the summary of a --frames run.
struct RunSummary {
  timespec processStart = {};
  timespec loopStart = {};
  timespec loopEnd = {};
  uint32_t framesDrawn = 0;
  uint32_t keysApplied = 0;
  double keySeconds = 0;
  // Each pass's time, start to start, and what the display did with the
  // frames; kept for a --frames run only.
  std::vector<double> frameMicrosecs = {};
  PresentSpan present = {};
  // Frames that spanned a pause (SIGSTOP, Ctrl-Z), and their seconds.
  uint32_t pauses = 0;
  double pausedSeconds = 0;
};

// What a pass does with its overlay besides drawing it.
struct PassOutput {
  bool printOverlay;  // every row on standard output
  bool mirrorStatus;  // the first row on the status line of a display nobody can see
};

// What a pass showed, and the CPU time its frame took.
struct PassResult {
  FrameFigures figures;
  FrameTimes times;
};

// One pass once its key is applied: the spin, the scene, the overlay and the
// present; what the overlay showed and the frame's split times go to *pPass.
// A stop asked for meanwhile cuts the pass short: nothing more is drawn,
// nothing is presented, and it returns false.
bool DrawPass(uint32_t frameTimeMicrosecs, const PassOutput& output, PassResult* pPass);

// The copies stand as at the first frame again.
void RestartSpin();

// What the frame loop takes from the command line.
struct FrameLoopSettings {
  uint32_t frames;    // --frames: the passes to run; 0: until a key or a signal stops it
  bool printOverlay;  // --print-overlay: every pass's overlay rows on standard output
};

// Runs passes until a signal, a quitting key, or the frame count of a
// benchmark run; fills in the loop's part of *pSummary. A pass cut short by
// a stop is not counted.
void RunFrameLoop(const FrameLoopSettings& settings, RunSummary* pSummary);

void PrintRunSummary(const RunSummary& summary);
