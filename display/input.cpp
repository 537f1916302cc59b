#include "display/input.h"

#include "display/host.h"
#include "display/windowEvents.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

namespace {

// How often a frame in progress looks for keys, window events and a gone
// reader: often enough for a stop to act at once, seldom enough that the
// looking costs nothing measurable. A signal is looked at every time.
constexpr int64_t STOP_POLL_INTERVAL_NANOSECS = 20000000;

struct Input {
  timespec lastStopPoll;
};

Input input = {{0, 0}};

}  // namespace

int32_t GetKey() {
  HostPollEvents();
  const int32_t windowKey = WindowEventsTakeKey();
  if (windowKey != -1) {
    return windowKey;
  }
  return ReadKeyFromStandardInput();
}

// Closing the display's window stops the program like a signal.
bool ShouldTerminate() {
  return StopSignalCaught() || WindowEventsCloseRequested();
}

bool StopRequested(bool (*IsStopKey)(int32_t key)) {
  if (StopSignalCaught()) {
    return true;
  }
  const timespec now = MonotonicNow();
  if (NanosecsBetween(input.lastStopPoll, now) < STOP_POLL_INTERVAL_NANOSECS) {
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
