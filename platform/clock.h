#pragma once

#include <cstdint>
#include <ctime>

// The monotonic clock: frame times must not jump when the wall clock is set.
inline timespec MonotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// CPU time, which only grows while a thread runs: of the calling thread, and
// of the whole process (every thread, the GL driver's too).
inline timespec ThreadCpuNow() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now;
}

inline timespec ProcessCpuNow() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now;
}

inline int64_t NanosecsBetween(const timespec& from, const timespec& to) {
  return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1000000000 + (to.tv_nsec - from.tv_nsec);
}

// Nanoseconds since the clock's start.
inline int64_t Nanosecs(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A time in nanoseconds on another clock (a display's timestamps), moved onto
// the monotonic clock the program measures with.
inline int64_t OnMonotonicClock(int64_t nanosecs, clockid_t clock) {
  if (clock == CLOCK_MONOTONIC) {
    return nanosecs;
  }
  timespec onClock;
  clock_gettime(clock, &onClock);
  return nanosecs - Nanosecs(onClock) + Nanosecs(MonotonicNow());
}

inline double SecondsBetween(const timespec& from, const timespec& to) {
  return static_cast<double>(NanosecsBetween(from, to)) / 1e9;
}

inline double SecondsSince(const timespec& from) {
  return SecondsBetween(from, MonotonicNow());
}

// Wraps like the 32-bit microsecond arithmetic the frame loop stands for
// instead of overflowing.
inline uint32_t MicrosecsBetween(const timespec& then, const timespec& now) {
  const uint32_t seconds = static_cast<uint32_t>(now.tv_sec - then.tv_sec);
  const int32_t microsecs = static_cast<int32_t>((now.tv_nsec - then.tv_nsec) / 1000);
  return seconds * 1000000u + static_cast<uint32_t>(microsecs);
}
