#include "platform/signals.h"

#include <csignal>
#include <cstring>

namespace {

volatile sig_atomic_t caughtSignal = false;

}  // namespace

// Before anything else runs, so that a signal at any moment of start-up sets
// the flag instead of killing the process half-way. A reader that goes away
// (gridmark --print-overlay | head -1) raises SIGPIPE at the next write to
// standard output: it is a stop like the others, and the write then fails
// with EPIPE, so the stop itself can still say "Cleaning up" into the void.
void CatchStopSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = HandleSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGPIPE, &action, nullptr);
}

void HandleSignal(int) {
  caughtSignal = true;
}

bool StopSignalCaught() {
  return caughtSignal;
}
