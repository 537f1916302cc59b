#pragma once

// What the display did with a run's frames: how many of those rendered it
// showed and how many it dropped unseen, when it showed them, how presenting
// works and at which refresh, and whether the frame times say that the
// display, not the GPU, set the pace (a compositor or driver that forces
// vsync). A span of frames is a repeat of a scripted run's load, or a
// --frames run; the display's word on each frame comes a frame or two after
// it, so a span waits for it when it ends.
// app/loop/presentSpans.h records the spans, app/figures/presentFigures.h
// says what they come to.

#include <cstdint>
#include <string>
#include <vector>

// A span's frames as the display reported them.
struct PresentSpan {
  bool reported;  // the display says which frames it showed; else only rendered counts
  uint32_t framesRendered;
  uint32_t framesShown;
  uint32_t framesDiscarded;
  // When each frame shown reached the screen, from the span's start (the
  // present before its first frame), on the monotonic clock.
  std::vector<double> shownAtMicrosecs;
};

// How the run's display presents, as the results keep it.
struct RunPresent {
  bool known;        // false in files from before it was kept
  std::string mode;  // in words: "never waits; newest frame shown, older dropped"
  double refreshHz;  // 0 where the display names none
  // Frames reach the screen only at its refreshes, so the refresh can cap a
  // run (a display that flips at once, virtio-gpu's, paces nothing); true in
  // files from before it was kept, whose displays all paced.
  bool refreshPaces;
  // Where the display's word on its frames came from ("wp_presentation",
  // "page-flip events"); empty where it says nothing of them.
  std::string feedback;
  // Of the frames shown during the whole run (warm-ups too), those the
  // display marked as shown at a refresh, timed by its own clock, scanned
  // out without a copy.
  uint32_t framesShown;
  uint32_t shownWithVsync;
  uint32_t shownWithHardwareClock;
  uint32_t shownZeroCopy;
};

// Whether the display set a run's pace: its refresh paces frames, and their
// times cluster at its interval.
enum CapVerdict {
  FIRST_CAP_VERDICT = 0,
  CAP_UNKNOWN = 0,  // the display names no refresh rate, or no frames
  NOT_CAPPED,
  CAPPED_AT_REFRESH,
  NUM_CAP_VERDICTS
};

// A load's spans together, derived from the repeats' spans and frame times.
struct LoadPresent {
  bool reported;  // every span has the display's word
  uint32_t framesRendered;
  uint32_t framesShown;
  uint32_t framesDiscarded;
  double shownPerSecond;  // shown over the seconds the frames took; not a number unreported
  // Between consecutive frames shown, on the display's clock; not a number
  // where no span shows two frames.
  double medianDisplayIntervalMicrosecs;
  CapVerdict cap;
};
