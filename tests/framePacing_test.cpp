// The rules that hand a long frame to the GL in parts (display/partPlan.h)
// and the sparse clock the checks between draws read (platform/sparseClock.h).
#include "display/partPlan.h"
#include "platform/sparseClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int64_t MS = 1000000;

PendingPart Part(uint64_t frame, int64_t issueMs, double ratio) {
  return {.frame = frame, .issueNanosecs = issueMs * MS, .handedOverNanosecs = 0, .renderingRatio = ratio};
}

TEST(PartPlan, PartsAreAsLongAsTheBudgetAllowsOnceTheRenderingIsKnown) {
  EXPECT_EQ(PartNanosecs(NAN), UNMEASURED_PART_NANOSECS);
  // A robot renders fifteen times longer than it issues; slower still, the
  // shortest part.
  EXPECT_EQ(PartNanosecs(15.0), RENDERING_BEHIND_NANOSECS / 15);
  EXPECT_EQ(PartNanosecs(40.0), MIN_PART_NANOSECS);
  EXPECT_EQ(PartNanosecs(1.0), RENDERING_BEHIND_NANOSECS);
  EXPECT_EQ(PartNanosecs(2.0), RENDERING_BEHIND_NANOSECS / 2);
  // Cubes render faster than they issue: the longest part, even where the
  // GL seemed to take no time at all.
  EXPECT_EQ(PartNanosecs(0.1), MAX_PART_NANOSECS);
  EXPECT_EQ(PartNanosecs(0.0), MAX_PART_NANOSECS);
}

TEST(PartPlan, RenderingStartsAtTheHandOverOrWhenThePartBeforeWasDone) {
  PendingPart part = Part(3, 20, NAN);
  part.handedOverNanosecs = 100 * MS;
  // The GL was idle: from the hand-over.
  EXPECT_DOUBLE_EQ(RenderingRatio(part, 90 * MS, 110 * MS), 0.5);
  // The part before was still rendering until 130 ms.
  EXPECT_DOUBLE_EQ(RenderingRatio(part, 130 * MS, 190 * MS), 3.0);
  // The part before was not seen when it ended (0): from the hand-over, the
  // most this part can have taken.
  EXPECT_DOUBLE_EQ(RenderingRatio(part, 0, 190 * MS), 4.5);
  // A clock that seemed to go back gives no negative time.
  EXPECT_DOUBLE_EQ(RenderingRatio(part, 0, 50 * MS), 0.0);
}

TEST(PartPlan, WhatIsWaitedFor) {
  const uint64_t frame = 7;
  struct Case {
    const char* pName;
    std::vector<PendingPart> parts;  // oldest first, the newest just handed over
    bool frameEnd;
    bool wait;
  };
  const Case cases[] = {
      {"nothing in flight", {}, false, false},
      {"the newest alone, however long", {Part(frame, 500, 20.0)}, true, false},
      {"the newest alone, unknown", {Part(frame, 15, NAN)}, false, false},
      {"an unknown part before the next goes on", {Part(frame, 15, NAN), Part(frame, 15, NAN)}, false, true},
      {"a known part before an unknown one, within the budget", {Part(frame, 100, 0.5), Part(frame, 15, NAN)},
       false, false},
      {"known parts within the budget", {Part(frame, 200, 0.5), Part(frame, 200, 0.5)}, false, false},
      {"known parts over the budget", {Part(frame, 200, 0.5), Part(frame, 200, 0.5), Part(frame, 200, 0.5)}, false,
       true},
      {"a robot's part before the next", {Part(frame, 15, 15.0), Part(frame, 15, 15.0)}, false, true},
      {"the frame before, mid-frame, within the budget", {Part(frame - 1, 200, 0.3), Part(frame, 400, 0.3)}, false,
       false},
      {"the frame before, at the frame's end: one frame in flight", {Part(frame - 1, 200, 0.3), Part(frame, 40, 0.3)},
       true, true},
      {"this frame's parts at its end, within the budget", {Part(frame, 200, 0.3), Part(frame, 40, 0.3)}, true,
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MustWaitForOldest(c.parts.data(), static_cast<uint32_t>(c.parts.size()), frame, c.frameEnd), c.wait)
        << c.pName;
  }
}

TEST(PartPlan, TheRenderingLeftCountsTheKnownParts) {
  const PendingPart parts[] = {Part(1, 100, 0.5), Part(2, 15, NAN), Part(2, 10, 3.0)};
  EXPECT_EQ(RenderingLeftNanosecs(parts, 3), 80 * MS);
  EXPECT_EQ(RenderingLeftNanosecs(parts, 0), 0);
}

TEST(SparseClock, ReadsAsOftenAsTheCallsCostAllow) {
  const int64_t interval = MS;
  const uint32_t ceiling = 64;
  struct Case {
    const char* pName;
    uint32_t calls;
    int64_t elapsed;
    uint32_t next;
  };
  const Case cases[] = {
      {"cheap calls grow by a doubling at most", 4, 1000, 8},
      {"up to the ceiling", 64, 1000, 64},
      {"no time at all is the cheapest", 40, 0, 64},
      {"calls that fit the interval", 10, 800000, 12},
      {"a read each interval stays", 16, 999999, 16},
      {"slower calls halve at once", 64, interval, 32},
      {"much slower calls halve too, never below one", 1, 50 * interval, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextCallsPerRead(c.calls, c.elapsed, interval, ceiling), c.next) << c.pName;
  }
}

TEST(SparseClock, ReadsEverySoManyCallsAndAnewAfterReadNext) {
  SparseClock clock = SPARSE_CLOCK_START;
  timespec now = {0, 0};
  // The first call reads; cheap calls then read less and less often.
  EXPECT_TRUE(SparseClockTick(&clock, 1000 * MS, 64, &now));
  std::vector<uint32_t> gaps;
  uint32_t sinceRead = 0;
  for (int call = 0; call < 400; ++call) {
    sinceRead += 1;
    if (SparseClockTick(&clock, 1000 * MS, 64, &now)) {
      gaps.push_back(sinceRead);
      sinceRead = 0;
    }
  }
  ASSERT_GE(gaps.size(), 7u);
  EXPECT_EQ(gaps[0], 1u);
  for (size_t i = 1; i < gaps.size(); ++i) {
    EXPECT_LE(gaps[i], 2 * gaps[i - 1]);
    EXPECT_LE(gaps[i], 64u);
  }
  EXPECT_EQ(gaps.back(), 64u);
  SparseClockReadNext(&clock, now);
  EXPECT_TRUE(SparseClockTick(&clock, 1000 * MS, 64, &now));
}

}  // namespace
