// The process's signals as another process sends them: stopped and
// continued, a child of this test counts its pauses; stop signals in a row,
// a child tells whether they hurried it.

#include "platform/signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// Answers each byte down the pipe with the pauses counted so far, once its
// handlers are in place: a SIGCONT is taken in before the child reads again,
// and a stop discards one still pending, so each pause is asked after.
[[noreturn]] void CountPauses(int down, int up) {
  CatchStopSignals();
  int total = 0;
  char byte = 0;
  do {
    total += TakeContinuedCount();
    if (write(up, &total, sizeof(total)) != sizeof(total)) {
      _exit(1);
    }
  } while (read(down, &byte, 1) == 1);
  _exit(0);
}

TEST(Signals, EachPauseIsCountedOnce) {
  int down[2];
  int up[2];
  ASSERT_EQ(pipe(down), 0);
  ASSERT_EQ(pipe(up), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(down[1]);
    close(up[0]);
    CountPauses(down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  int counted = -1;
  ASSERT_EQ(read(up[0], &counted, sizeof(counted)), static_cast<ssize_t>(sizeof(counted)));
  EXPECT_EQ(counted, 0);
  for (int pause = 1; pause <= 3; ++pause) {
    kill(child, SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    kill(child, SIGCONT);
    ASSERT_EQ(write(down[1], "", 1), 1);
    ASSERT_EQ(read(up[0], &counted, sizeof(counted)), static_cast<ssize_t>(sizeof(counted)));
    EXPECT_EQ(counted, pause);
  }
  // A look without a pause since counts none.
  ASSERT_EQ(write(down[1], "", 1), 1);
  ASSERT_EQ(read(up[0], &counted, sizeof(counted)), static_cast<ssize_t>(sizeof(counted)));
  EXPECT_EQ(counted, 3);
  close(down[1]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(up[0]);
}

// A hurried stop ends the process at once with status 0; one that is not
// hurried lets it go on to its own end.
constexpr int NOT_HURRIED = 7;

TEST(Signals, OnlyASecondStopAskedForHurries) {
  struct Case {
    const char* pWhat;
    std::vector<int> signals;
    bool neverHurry;
    bool hurried;
  };
  const Case cases[] = {
      {"one stop", {SIGTERM}, false, false},
      {"a second stop", {SIGINT, SIGTERM}, false, true},
      {"the reader gone, again and again", {SIGPIPE, SIGPIPE, SIGPIPE}, false, false},
      {"the reader gone, then a stop", {SIGPIPE, SIGTERM}, false, false},
      {"the reader gone, then two stops", {SIGPIPE, SIGTERM, SIGHUP}, false, true},
      {"a stop, then the reader gone", {SIGQUIT, SIGPIPE}, false, false},
      {"an A/B side: its parent's death, once a thread", {SIGPIPE, SIGTERM, SIGTERM, SIGTERM}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const pid_t child = fork();
    if (child == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDERR_FILENO);
      dup2(quiet, STDOUT_FILENO);
      CatchStopSignals();
      if (c.neverHurry) {
        StopsNeverHurry();
      }
      for (int signum : c.signals) {
        kill(getpid(), signum);
      }
      _exit(StopSignalCaught() ? NOT_HURRIED : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.hurried ? 0 : NOT_HURRIED);
  }
}

}  // namespace
