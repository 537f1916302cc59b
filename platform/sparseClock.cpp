/*
 * Spaces out clock reads by counting calls down to zero, then sizing the next countdown from how
 * long the last took.
 */
#include "platform/sparseClock.h"

#include "platform/clock.h"

#include <algorithm>

uint32_t NextCallsPerRead(uint32_t calls, int64_t elapsedNanosecs, int64_t intervalNanosecs,
                          uint32_t maxCallsPerRead) {
  if (elapsedNanosecs >= intervalNanosecs) {
    return std::max<uint32_t>(1, calls / 2);
  }
  // Calls too fast for the clock to tell apart count as twice as fast.
  const int64_t elapsed = std::max<int64_t>(elapsedNanosecs, 1);
  // Never below calls, as elapsed is under the interval: 8 calls in 2000 ns against 10000 give 40,
  // which the doubling limit cuts to 16.
  const int64_t fitting = static_cast<int64_t>(calls) * intervalNanosecs / elapsed;
  const int64_t next = std::min<int64_t>(fitting, static_cast<int64_t>(calls) * 2);
  return static_cast<uint32_t>(std::clamp<int64_t>(next, 1, maxCallsPerRead));
}

bool SparseClockTick(SparseClock* pClock, int64_t intervalNanosecs, uint32_t maxCallsPerRead, timespec* pNow) {
  // The count must be at least 1 here: from 0 the unsigned decrement wraps to about four billion.
  if (--pClock->callsUntilRead != 0) {
    return false;
  }
  *pNow = MonotonicNow();
  pClock->callsPerRead = NextCallsPerRead(pClock->callsPerRead, NanosecsBetween(pClock->lastRead, *pNow),
                                          intervalNanosecs, maxCallsPerRead);
  pClock->callsUntilRead = pClock->callsPerRead;
  pClock->lastRead = *pNow;
  return true;
}

void SparseClockReadNext(SparseClock* pClock, const timespec& now) {
  pClock->callsPerRead = 1;
  pClock->callsUntilRead = 1;
  // The next tick times its single call from here, so a stale time would overstate its cost.
  pClock->lastRead = now;
}
