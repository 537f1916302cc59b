#pragma once

// What the display did with a run's frames: how many of those rendered it
// showed and how many it dropped unseen, when it showed them, how presenting
// works and at which refresh, and whether the frame times say that the
// display, not the GPU, set the pace (a compositor or driver that forces
// vsync). A span of frames is a repeat of a scripted run's load, or a
// --frames run; the display's word on each frame comes a frame or two after
// it, so a span waits for it when it ends.

#include <cstddef>
#include <cstdint>
#include <ctime>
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

// Whether the display set a run's pace: its frame times cluster at the
// refresh interval.
enum CapVerdict {
  FIRST_CAP_VERDICT = 0,
  CAP_UNKNOWN = 0,  // the display names no refresh rate, or no frames
  NOT_CAPPED,
  CAPPED_AT_REFRESH,
  NUM_CAP_VERDICTS
};

// A run whose median and mean frame time both lie within this share of the
// refresh interval ran at one frame a refresh: capped. Not each frame's time:
// a program that waits for the refresh wakes late by a varying amount on a
// busy machine, and the frames of a capped run scatter about the interval,
// while their mean keeps to it. A GPU that happens to render at the refresh
// rate cannot be told from a capped one.
constexpr double CAP_TOLERANCE = 0.10;

CapVerdict JudgeRefreshCap(const std::vector<double>& frameMicrosecs, double refreshHz);

// The display's refresh interval, in microseconds, where the frame times say
// the display set their pace; else 0, for frames that only happen to take a
// refresh's time on a display that never makes them wait. --analyse's
// "display" verdict reads it.
double CappedRefreshMicrosecs(const std::vector<double>& frameMicrosecs);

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

LoadPresent ComputeLoadPresent(const std::vector<const PresentSpan*>& spans, const std::vector<double>& frameMicrosecs,
                               double refreshHz);

// The run's present mode and refresh as the display gives them, with the
// frames it showed so far.
RunPresent TakeRunPresent();

// "refresh 60.00 Hz (16.67 ms)", or "refresh unknown".
std::string RefreshText(double refreshHz);

// ---------------------------------------------------------------------------
// Recording a span while it runs. Storage for capacity frames is made when
// it begins: nothing is allocated while its frames are drawn.

// Starts a span with the next frame presented; start is the time of the
// present before it.
void BeginPresentSpan(PresentSpan* pSpan, size_t capacity, const timespec& start);

// Takes what the display said since the last call; after every frame.
void CollectPresentFates();

// Ends the span with the last frame presented, waiting briefly for the
// display's word on its last frames.
void EndPresentSpan();
