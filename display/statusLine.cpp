#include "display/statusLine.h"

#include "platform/clock.h"
#include "platform/signals.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int64_t STATUS_INTERVAL_NANOSECS = 250000000;  // 4 updates a second

struct StatusLineState {
  bool toTerminal = false;
  volatile bool shown = false;  // read by a hurried stop
  timespec lastShown = {};
};

StatusLineState status;

// A hurried stop's words start on a line of their own.
void EndAtOnce() {
  if (status.shown && write(STDERR_FILENO, "\n", 1) == 1) {
    status.shown = false;
  }
}

}  // namespace

void StatusLineInit() {
  status.toTerminal = isatty(STDERR_FILENO) == 1;
  GiveBackAtHurriedStop(EndAtOnce);
}

void StatusLineShow(const char* pText) {
  if (!status.toTerminal) {
    return;
  }
  const timespec now = MonotonicNow();
  if (status.shown && NanosecsBetween(status.lastShown, now) < STATUS_INTERVAL_NANOSECS) {
    return;
  }
  fprintf(stderr, "\r%s\033[K", pText);
  status.shown = true;
  status.lastShown = now;
}

void StatusLineEnd() {
  if (status.shown) {
    fputc('\n', stderr);
    status.shown = false;
  }
}
