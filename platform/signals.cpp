#include "platform/signals.h"

#include "platform/check.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The terminal, the screen, the status line and a child are all a hurried
// stop gives back.
constexpr int MAX_GIVE_BACKS = 6;
// How long a hurried stop waits for what it may not cut off.
constexpr unsigned int HOLD_SECONDS = 1;

enum CleaningUpWords { FIRST_CLEANING_UP_WORDS = 0, NOT_SAID = 0, BEING_SAID, SAID, NUM_CLEANING_UP_WORDS };

const char CLEANING_UP[] = "Cleaning up\n";
const char HURRIED[] = "gridmark: stopping at once\n";

// SIGHUP comes when the terminal closes or an ssh session drops, SIGQUIT from
// Ctrl-\ : each is a request to stop like the others, not to be killed with
// nothing written.
const int stopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};

// Shared with the signal handler, so every field is one it may read and
// write at any moment.
struct StopState {
  volatile sig_atomic_t caughtSignal;
  volatile sig_atomic_t firstSignal;  // its number
  volatile sig_atomic_t underWay;
  volatile sig_atomic_t neverHurries;
  volatile sig_atomic_t held;
  volatile sig_atomic_t hurryWaiting;
  volatile sig_atomic_t cleaningUp;  // CleaningUpWords
  void (*volatile giveBacks[MAX_GIVE_BACKS])();
  volatile sig_atomic_t giveBackCount;
  const char* volatile pHurriedWords;  // null: HURRIED
  // SIGCONTs since the last look. The handler may run on any thread, so the
  // look takes and resets it in one step.
  std::atomic<int> continued;
};
static_assert(std::atomic<int>::is_always_lock_free, "a lock-free count is one a signal handler may touch");

StopState stop = {};

void WriteAll(int fd, const char* pText, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, pText, length);
    if (written <= 0) {
      return;
    }
    pText += written;
    length -= static_cast<size_t>(written);
  }
}

// Only what a signal handler may do. Words being said when the handler came
// are said again: twice on the very edge rather than not at all.
[[noreturn]] void HurriedStop() {
  for (sig_atomic_t i = stop.giveBackCount; i > 0; --i) {
    stop.giveBacks[i - 1]();
  }
  const char* pWords = stop.pHurriedWords != nullptr ? stop.pHurriedWords : HURRIED;
  WriteAll(STDERR_FILENO, pWords, strlen(pWords));
  if (stop.cleaningUp != SAID) {
    WriteAll(STDOUT_FILENO, CLEANING_UP, sizeof(CLEANING_UP) - 1);
  }
  _exit(0);
}

// A hurry waited as long as it may.
void HandleHoldOver(int) {
  HurriedStop();
}

void HandleContinue(int) {
  stop.continued.fetch_add(1);
}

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
  for (int signum : stopSignals) {
    sigaction(signum, &action, nullptr);
  }
  action.sa_handler = HandleHoldOver;
  sigaction(SIGALRM, &action, nullptr);
  // A stopped process that goes on has nothing to stop or to redo: the
  // calls it was in carry on.
  action.sa_handler = HandleContinue;
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
}

// SIGPIPE never hurries, nor makes a later signal hurry: every write after
// the reader went raises it again, the stop's own "Cleaning up" included,
// and a reader's end comes with no one asking (an A/B side's parent that
// dies closes its pipes and then sends its death's SIGTERM). A hurry that
// must wait gets an alarm, in case the main thread is stuck where it is.
void HandleSignal(int signum) {
  const bool hurries = stop.underWay && signum != SIGPIPE && !stop.neverHurries;
  if (!stop.caughtSignal) {
    stop.firstSignal = signum;
  }
  stop.caughtSignal = true;
  if (signum != SIGPIPE) {
    stop.underWay = true;
  }
  if (!hurries) {
    return;
  }
  if (stop.held) {
    stop.hurryWaiting = true;
    alarm(HOLD_SECONDS);
    return;
  }
  HurriedStop();
}

bool StopSignalCaught() {
  return stop.caughtSignal;
}

int StopSignalNumber() {
  return stop.firstSignal;
}

int TakeContinuedCount() {
  return stop.continued.exchange(0);
}

void StopUnderWay() {
  stop.underWay = true;
}

void StopsNeverHurry() {
  stop.neverHurries = true;
}

// The entry is filled in before the count takes it in, so the handler never
// calls an empty one.
void GiveBackAtHurriedStop(void (*GiveBack)()) {
  for (sig_atomic_t i = 0; i < stop.giveBackCount; ++i) {
    if (stop.giveBacks[i] == GiveBack) {
      return;
    }
  }
  FATAL_CHECK(stop.giveBackCount < MAX_GIVE_BACKS);
  stop.giveBacks[stop.giveBackCount] = GiveBack;
  stop.giveBackCount = stop.giveBackCount + 1;
}

void SayAtHurriedStop(const char* pWords) {
  stop.pHurriedWords = pWords;
}

void HoldHurriedStop() {
  stop.held = true;
}

void ReleaseHurriedStop() {
  stop.held = false;
  if (stop.hurryWaiting) {
    HurriedStop();
  }
}

bool HurryAsked() {
  return stop.hurryWaiting;
}

void SayCleaningUp() {
  stop.cleaningUp = BEING_SAID;
  fputs(CLEANING_UP, stdout);
  fflush(stdout);
  stop.cleaningUp = SAID;
}

// A pipe's writing end reports an error once nobody can read it any more;
// files and terminals never do.
bool StandardOutputReaderGone() {
  pollfd output = {.fd = STDOUT_FILENO, .events = 0, .revents = 0};
  return poll(&output, 1, 0) > 0 && (output.revents & POLLERR) != 0;
}
