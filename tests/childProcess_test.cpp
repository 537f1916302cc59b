// This program run again as a child: this test's own binary is the child
// (StartOwnProgram runs /proc/self/exe), which, given GRIDMARK_TEST_CHILD,
// waits to be ended instead of running the tests. Parents that die are
// processes this test forks, so that the test itself lives on to look.

#include "platform/childProcess.h"
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Only a hang waits this long.
constexpr double DEADLINE_SECONDS = 120;

// The child's part, before the tests would run.
const bool childWaits = [] {
  if (getenv("GRIDMARK_TEST_CHILD") != nullptr) {
    for (;;) {
      pause();
    }
  }
  return false;
}();

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ChildProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char folderTemplate[] = "/tmp/gridmark-childXXXXXX";
    folder = mkdtemp(folderTemplate);
    // Orphans come to this process, which can then see how they ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    fs::remove_all(folder);
  }
  // Its output file is named after the process that starts it.
  pid_t StartWaitingChild(std::string* pProblem) {
    return StartOwnProgram({"child"}, EnvironmentWith({"GRIDMARK_TEST_CHILD=1"}), folder,
                           folder + "/child-of-" + std::to_string(getpid()) + ".log", pProblem);
  }
  // Forks a parent that starts a waiting child, tells its process id through
  // a pipe, then does what it is given; returns the parent's process id.
  pid_t ForkParent(void (*pThen)(), pid_t* pChild) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    const pid_t parent = fork();
    if (parent == 0) {
      close(pipeEnds[0]);
      std::string problem;
      const pid_t child = StartWaitingChild(&problem);
      [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &child, sizeof(child));
      pThen();
      _exit(0);
    }
    close(pipeEnds[1]);
    *pChild = -1;
    EXPECT_EQ(read(pipeEnds[0], pChild, sizeof(*pChild)), static_cast<ssize_t>(sizeof(*pChild)));
    close(pipeEnds[0]);
    return parent;
  }
  std::string folder;
};

// How a process this one waits for ended: the signal that killed it, 0 when
// it exited, -1 when it had not ended before the deadline.
int KillingSignal(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(DEADLINE_SECONDS);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A Ctrl-C on the terminal goes to its foreground group: the child's is its
// own, so only the parent gets it and passes the stop on, once.
TEST_F(ChildProcess, AChildHasAProcessGroupOfItsOwn) {
  std::string problem;
  const pid_t child = StartWaitingChild(&problem);
  ASSERT_GT(child, 0) << problem;
  EXPECT_EQ(getpgid(child), child);
  EXPECT_NE(getpgid(child), getpgid(0));
  kill(child, SIGTERM);
  EXPECT_EQ(KillingSignal(child), SIGTERM);
}

// However the parent ends, its child does not run on: killed with SIGKILL,
// the parent takes the child along by a SIGTERM; stopped in a hurry, it
// kills the child itself and says so.
TEST_F(ChildProcess, AChildEndsWithItsParent) {
  const struct {
    const char* pWhat;
    void (*pParentThen)();
    int parentSignal;  // what ended the parent; 0 for an exit
    int childSignal;
  } cases[] = {
      {"the parent killed", [] { raise(SIGKILL); }, SIGKILL, SIGTERM},
      {"a hurried stop",
       [] {
         CatchStopSignals();
         StopUnderWay();
         raise(SIGINT);
       },
       0, SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    pid_t child = -1;
    const pid_t parent = ForkParent(c.pParentThen, &child);
    ASSERT_GT(child, 0);
    EXPECT_EQ(KillingSignal(parent), c.parentSignal);
    if (c.childSignal == SIGKILL) {
      // Reaped by the parent in its hurry: gone already.
      EXPECT_EQ(kill(child, 0), -1);
      EXPECT_EQ(errno, ESRCH);
    } else {
      EXPECT_EQ(KillingSignal(child), c.childSignal);
    }
  }
}

// A child that cannot start says which step failed, and why.
TEST_F(ChildProcess, AChildThatCannotStartSaysWhy) {
  std::ofstream(folder + "/taken.log") << "earlier\n";
  const struct {
    const char* pWhat;
    std::string workIn;
    std::string output;
    const char* pProblem;
  } cases[] = {
      {"an output file that exists", folder, folder + "/taken.log", "cannot open the output file: File exists"},
      {"a folder that does not", folder + "/none", folder + "/none.log",
       "cannot enter the folder: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(StartOwnProgram({"child"}, EnvironmentWith({"GRIDMARK_TEST_CHILD=1"}), c.workIn, c.output, &problem), -1)
        << c.pWhat;
    EXPECT_EQ(problem, c.pProblem) << c.pWhat;
  }
  EXPECT_EQ(ReadWhole(folder + "/taken.log"), "earlier\n");
}

}  // namespace
