#pragma once

#include "display/host.h"

#include <cstddef>
#include <cstdint>

// What the display said of each frame presented: shown, when and how, or
// dropped unseen. The backends that hear it from their display (a
// compositor's presentation feedback, a page flip's event) report it here as
// it arrives; the host hands it on to the program in frame order of arrival,
// and keeps the counts of the run.

// How the display showed a frame.
struct ShownFlags {
  bool vsync;          // at a vertical refresh, without tearing
  bool hardwareClock;  // timed by the display's own clock
  bool zeroCopy;       // scanned out of the program's own buffer
};

// Numbers the frame being presented, from 1.
uint64_t PresentFeedbackFrameIssued();
uint64_t PresentFeedbackLastFrame();

void PresentFeedbackShown(uint64_t frame, int64_t monotonicNanosecs, const ShownFlags& flags);
void PresentFeedbackDiscarded(uint64_t frame);
// A frame of whose fate the display will say nothing (its feedback could not
// be asked for).
void PresentFeedbackUnreported(uint64_t frame);

// The counts of the run so far; pStretch is left to the caller.
HostPresentFigures PresentFeedbackFigures();

// The fate of every frame presented is known, or will never be.
bool PresentFeedbackSettled();

size_t PresentFeedbackTakeFates(HostFrameFate* pFates, size_t maxFates);
