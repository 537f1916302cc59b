#pragma once

// The rules by which a long frame is handed to the GL in parts
// (display/framePacing.h), apart from the GL and the clock.
//
// A stop finishes what the GL was given before the program ends, so what is
// queued must stay short: about RENDERING_BEHIND_NANOSECS of rendering. How
// long a part takes to render is measured, part by part, as its rendering
// time over the time its commands took to issue (its ratio): a robot renders
// some fifteen times longer than it issues, a cube a fraction of it. Until
// a part of a load has been rendered, its ratio is unknown (the first frames,
// and after every key: another model, shader or camera). Such parts are short
// and handed over one at a time, each waited for before the next is; once
// the ratio is known, parts are as long as the budget allows and several may
// be in flight, so that the GL works on one while the next is issued and the
// issuing never waits for it. On Mesa's llvmpipe every flush within a frame
// costs a heavy frame (100000 cubes) some 2 % of its rate: where the
// rendering keeps up, a frame of half a second is not cut at all.

#include <cstdint>

constexpr int64_t RENDERING_BEHIND_NANOSECS = 250000000;
// A part of unknown rendering. Long enough that the frames of usual loads
// are never cut (a cut makes the GL store and load the framebuffer once
// more); short enough that a robot's part leaves a stop far less than a
// second of rendering.
constexpr int64_t UNMEASURED_PART_NANOSECS = 15000000;
// A part of known rendering: at least as long as an unmeasured one, and at
// most half a second, so that a frame of minutes still has two points a
// second where the rendering left is looked at.
constexpr int64_t MIN_PART_NANOSECS = UNMEASURED_PART_NANOSECS;
constexpr int64_t MAX_PART_NANOSECS = 500000000;
constexpr uint32_t MAX_PENDING_PARTS = 8;

// A part handed to the GL and not yet seen finished.
struct PendingPart {
  uint64_t frame;              // the frame it belongs to
  int64_t issueNanosecs;       // how long its commands took to issue
  int64_t handedOverNanosecs;  // when it was flushed, monotonic clock
  double renderingRatio;       // its frame's ratio when it was handed over; NAN: unknown
};

// How long the next part may take to issue, for a frame of this ratio (NAN:
// unknown).
int64_t PartNanosecs(double ratio);

// The ratio of a part finished at `finishedNanosecs`: its rendering started
// when it was handed over, or when the part before was finished if that came
// later and was seen when it happened (`previousFinishedNanosecs`, 0 when
// not known so).
double RenderingRatio(const PendingPart& part, int64_t previousFinishedNanosecs, int64_t finishedNanosecs);

// The rendering the GL has left, at most, in parts whose ratio is known.
int64_t RenderingLeftNanosecs(const PendingPart* pParts, uint32_t count);

// Whether the oldest of the parts in flight (oldest first, the newest just
// handed over) must be waited for now: never the newest alone; at a frame's
// end, every part of the frames before (one frame in flight); a part of
// unknown rendering before the one after it goes on; and parts while the
// rendering left is over the budget.
bool MustWaitForOldest(const PendingPart* pParts, uint32_t count, uint64_t frame, bool frameEnd);
