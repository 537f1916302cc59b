#pragma once

#include <cstdint>
#include <ctime>

// The monotonic clock for a path that asks the time far more often than it
// needs it (between draws, a hundred thousand times a frame): it is read
// once every few calls, as many calls as take about the interval asked for.
// The count follows the calls' cost: it halves at once when the calls grow
// slower and grows by at most a doubling a read, up to a ceiling that keeps
// the first read after a sudden slowdown (a heavier model) near in time.
struct SparseClock {
  uint32_t callsPerRead;
  uint32_t callsUntilRead;
  timespec lastRead;
};

constexpr SparseClock SPARSE_CLOCK_START = {.callsPerRead = 1, .callsUntilRead = 1, .lastRead = {}};

// Counts a call: true when this one reads the clock, with the time in *pNow.
bool SparseClockTick(SparseClock* pClock, int64_t intervalNanosecs, uint32_t maxCallsPerRead, timespec* pNow);

// The next call reads the clock, and the count starts anew from one call: for
// where the calls' cost may change (a new frame, whose model may be another).
void SparseClockReadNext(SparseClock* pClock, const timespec& now);

// How many calls the next read waits for, when `calls` calls took
// `elapsedNanosecs`.
uint32_t NextCallsPerRead(uint32_t calls, int64_t elapsedNanosecs, int64_t intervalNanosecs,
                          uint32_t maxCallsPerRead);
