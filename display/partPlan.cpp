/*
 * Turns measured rendering times into the length of the next part and the choice to wait for the
 * oldest, keeping no state: the ratio found by RenderingRatio sizes parts in PartNanosecs and
 * weighs those in flight in RenderingLeftNanosecs.
 */
#include "display/partPlan.h"

#include <algorithm>
#include <cmath>

int64_t PartNanosecs(double ratio) {
  if (std::isnan(ratio)) {
    return UNMEASURED_PART_NANOSECS;
  }
  // The floor of 1e-3 keeps a ratio of 0 from dividing by zero. A ratio of 10 gives 25 ms; 0.1
  // gives 2.5 s, cut to half a second.
  const double fitting = static_cast<double>(RENDERING_BEHIND_NANOSECS) / std::max(ratio, 1e-3);
  return std::clamp(static_cast<int64_t>(std::min(fitting, 1e18)), MIN_PART_NANOSECS, MAX_PART_NANOSECS);
}

double RenderingRatio(const PendingPart& part, int64_t previousFinishedNanosecs, int64_t finishedNanosecs) {
  const int64_t start = std::max(part.handedOverNanosecs, previousFinishedNanosecs);
  const int64_t rendering = std::max<int64_t>(finishedNanosecs - start, 0);
  return static_cast<double>(rendering) / static_cast<double>(std::max<int64_t>(part.issueNanosecs, 1));
}

int64_t RenderingLeftNanosecs(const PendingPart* pParts, uint32_t count) {
  double left = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isnan(pParts[i].renderingRatio)) {
      left += static_cast<double>(pParts[i].issueNanosecs) * pParts[i].renderingRatio;
    }
  }
  return static_cast<int64_t>(std::min(left, 1e18));
}

bool MustWaitForOldest(const PendingPart* pParts, uint32_t count, uint64_t frame, bool frameEnd) {
  if (count <= 1) {
    return false;
  }
  if (frameEnd && pParts[0].frame < frame) {
    return true;
  }
  // The newest is left out: unmeasured, it holds up only the part after it.
  for (uint32_t i = 0; i + 1 < count; ++i) {
    if (std::isnan(pParts[i].renderingRatio)) {
      return true;
    }
  }
  return RenderingLeftNanosecs(pParts, count) > RENDERING_BEHIND_NANOSECS;
}
