/*
 * Keeps the run's tally of frames issued, shown, discarded and unreported, and a queue of fates
 * for the program to take. Shown and discarded frames go both into the counts and through KeepFate
 * into the queue, which PresentFeedbackTakeFates empties from its oldest end. All of it lives in
 * one object without a lock, so calls must not overlap between threads.
 */
#include "display/presentFeedback.h"

namespace {

// Fates arrive a frame or two after their frames, and the program takes them
// after every frame it measures: this holds seconds of them.
constexpr size_t MAX_FATES_KEPT = 1024;

struct PresentFeedback {
  uint64_t framesIssued;
  uint64_t framesUnreported;
  HostPresentFigures figures;
  HostFrameFate fates[MAX_FATES_KEPT];
  size_t oldestFate;
  size_t fatesKept;
};

PresentFeedback feedback = {};

// The queue is a ring: when it is full, the oldest fate gives way to the new one. With oldestFate
// 1023 and two kept, the next goes to (1023 + 2) % 1024 = 1.
void KeepFate(const HostFrameFate& fate) {
  if (feedback.fatesKept == MAX_FATES_KEPT) {
    feedback.oldestFate = (feedback.oldestFate + 1) % MAX_FATES_KEPT;
    feedback.fatesKept -= 1;
  }
  feedback.fates[(feedback.oldestFate + feedback.fatesKept) % MAX_FATES_KEPT] = fate;
  feedback.fatesKept += 1;
}

}  // namespace

uint64_t PresentFeedbackFrameIssued() {
  feedback.framesIssued += 1;
  return feedback.framesIssued;
}

uint64_t PresentFeedbackLastFrame() {
  return feedback.framesIssued;
}

void PresentFeedbackShown(uint64_t frame, int64_t monotonicNanosecs, const ShownFlags& flags) {
  HostPresentFigures& figures = feedback.figures;
  figures.framesShown += 1;
  figures.shownWithVsync += flags.vsync ? 1 : 0;
  figures.shownWithHardwareClock += flags.hardwareClock ? 1 : 0;
  figures.shownZeroCopy += flags.zeroCopy ? 1 : 0;
  KeepFate({.frame = frame, .shown = true, .shownNanosecs = monotonicNanosecs});
}

void PresentFeedbackDiscarded(uint64_t frame) {
  feedback.figures.framesDiscarded += 1;
  KeepFate({.frame = frame, .shown = false, .shownNanosecs = 0});
}

void PresentFeedbackUnreported(uint64_t) {
  // Counted so that PresentFeedbackSettled need not wait for it; no fate is queued.
  feedback.framesUnreported += 1;
}

HostPresentFigures PresentFeedbackFigures() {
  HostPresentFigures figures = feedback.figures;
  figures.framesRendered = static_cast<uint32_t>(feedback.framesIssued);
  return figures;
}

bool PresentFeedbackSettled() {
  const HostPresentFigures& figures = feedback.figures;
  return figures.framesShown + figures.framesDiscarded + feedback.framesUnreported >= feedback.framesIssued;
}

size_t PresentFeedbackTakeFates(HostFrameFate* pFates, size_t maxFates) {
  size_t taken = 0;
  while (taken < maxFates && feedback.fatesKept > 0) {
    pFates[taken++] = feedback.fates[feedback.oldestFate];
    feedback.oldestFate = (feedback.oldestFate + 1) % MAX_FATES_KEPT;
    feedback.fatesKept -= 1;
  }
  return taken;
}
