#include "display/input.h"

#include "display/framePacing.h"
#include "display/host.h"
#include "display/windowEvents.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/sparseClock.h"

namespace {

// How often a frame in progress looks for keys, window events and a gone
// reader: often enough for a stop to act at once, seldom enough that the
// looking costs nothing measurable. A signal is looked at every time.
constexpr int64_t STOP_POLL_INTERVAL_NANOSECS = 20000000;
// The clock itself is read about this often, every so many calls (at most
// 16: a frame in progress looks twice every 8 draws, so a read comes within
// 64 draws even of robots).
constexpr int64_t STOP_CLOCK_NANOSECS = 1000000;
constexpr uint32_t MAX_CALLS_PER_CLOCK_READ = 16;

struct Input {
  timespec lastStopPoll = {};
  SparseClock clock = SPARSE_CLOCK_START;
};

Input input;

}  // namespace

int32_t GetKey() {
  HostPollEvents();
  int32_t key = WindowEventsTakeKey();
  if (key == -1) {
    key = ReadKeyFromStandardInput();
  }
  // Nearly every key changes what a frame renders.
  if (key != -1) {
    FramePacingNewLoad();
  }
  return key;
}

// Closing the display's window stops the program like a signal.
bool ShouldTerminate() {
  return StopSignalCaught() || WindowEventsCloseRequested();
}

bool StopRequested(bool (*IsStopKey)(int32_t key)) {
  if (StopSignalCaught()) {
    return true;
  }
  timespec now;
  if (!SparseClockTick(&input.clock, STOP_CLOCK_NANOSECS, MAX_CALLS_PER_CLOCK_READ, &now) ||
      NanosecsBetween(input.lastStopPoll, now) < STOP_POLL_INTERVAL_NANOSECS) {
    return false;
  }
  input.lastStopPoll = now;
  HostPollEvents();
  return WindowEventsCloseRequested() || WindowEventsKeyMatches(IsStopKey) || TypedKeyMatches(IsStopKey) ||
         StandardOutputReaderGone();
}

bool DisplaySizeChanged() {
  return WindowEventsTakeResize();
}
