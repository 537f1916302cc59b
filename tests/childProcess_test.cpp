// This program run again as a child: this test's own binary is the child
// (StartOwnProgram runs /proc/self/exe), which, given GRIDMARK_TEST_CHILD,
// waits to be ended instead of running the tests. Parents that die are
// processes this test forks, so that the test itself lives on to look.

#include "platform/childProcess.h"
#include "platform/commandSocket.h"
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Only a hang waits this long.
constexpr double DEADLINE_SECONDS = 120;

// The descriptor a child that echoes is handed, as gridmark --ab hands its
// sides their command socket.
constexpr int HANDED_FD = 3;

// What a child that echoes writes back: each descriptor from 3 to 63 it
// has open, then the line it read from HANDED_FD.
std::string OpenDescriptors() {
  std::string open;
  for (int fd = HANDED_FD; fd < 64; ++fd) {
    open += fcntl(fd, F_GETFD) >= 0 ? std::to_string(fd) + " " : "";
  }
  return open;
}

// The child's part, before the tests would run: wait to be ended, or echo
// through its handed descriptor.
const bool childWaits = [] {
  const char* pMode = getenv("GRIDMARK_TEST_CHILD");
  if (pMode != nullptr && strcmp(pMode, "echo") == 0) {
    LineReader reader = {.fd = HANDED_FD, .buffer = {}};
    std::string line;
    const LineRead read = ReadLine(&reader, DEADLINE_SECONDS, false, &line);
    WriteLine(HANDED_FD, OpenDescriptors() + "| " + (read == LINE_READ ? line : LineReadText(read)));
    _exit(0);
  }
  if (pMode != nullptr) {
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
  pid_t StartWaitingChild(std::string* pProblem, const std::string& which = "") {
    return StartOwnProgram({"child"}, EnvironmentWith({"GRIDMARK_TEST_CHILD=1"}), folder,
                           folder + "/child-of-" + std::to_string(getpid()) + which + ".log", {}, pProblem);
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
    EXPECT_EQ(StartOwnProgram({"child"}, EnvironmentWith({"GRIDMARK_TEST_CHILD=1"}), c.workIn, c.output, {}, &problem), -1)
        << c.pWhat;
    EXPECT_EQ(problem, c.pProblem) << c.pWhat;
  }
  EXPECT_EQ(ReadWhole(folder + "/taken.log"), "earlier\n");
}

}  // namespace

// The child gets its end of a command socket as descriptor 3, and nothing
// else of the parent's: not the parent's own end, nor the other sockets it
// made (a second side's), all closed on exec.
TEST_F(ChildProcess, AChildHoldsTheDescriptorHandedToItAlone) {
  int fds[2];
  int otherSide[2];
  std::string problem;
  ASSERT_TRUE(MakeCommandSocket(fds, &problem)) << problem;
  ASSERT_TRUE(MakeCommandSocket(otherSide, &problem)) << problem;
  const pid_t child = StartOwnProgram({"child"}, EnvironmentWith({"GRIDMARK_TEST_CHILD=echo"}), folder,
                                      folder + "/echo.log", {{.parentFd = fds[1], .childFd = HANDED_FD}}, &problem);
  ASSERT_GT(child, 0) << problem;
  close(fds[1]);
  ASSERT_TRUE(WriteLine(fds[0], "hello through 3"));
  LineReader reader = {.fd = fds[0], .buffer = {}};
  std::string reply;
  EXPECT_EQ(ReadLine(&reader, DEADLINE_SECONDS, false, &reply), LINE_READ);
  EXPECT_EQ(reply, "3 | hello through 3");
  ChildEnd end = {};
  ASSERT_TRUE(WaitForChildUntil(child, DEADLINE_SECONDS, &end));
  EXPECT_TRUE(end.exited && end.exitStatus == 0) << DescribeChildEnd(end);
  for (int fd : {fds[0], otherSide[0], otherSide[1]}) {
    close(fd);
  }
}

// A wait with a deadline comes back while the child runs, and says how it
// ended once it has; a signal to the child reaches its group.
TEST_F(ChildProcess, AWaitWithADeadlineEndsWhileTheChildRuns) {
  std::string problem;
  const pid_t child = StartWaitingChild(&problem);
  ASSERT_GT(child, 0) << problem;
  ChildEnd end = {};
  EXPECT_FALSE(WaitForChildUntil(child, 0.05, &end));
  SignalChild(child, SIGKILL);
  ASSERT_TRUE(WaitForChildUntil(child, DEADLINE_SECONDS, &end));
  EXPECT_FALSE(end.exited);
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_EQ(DescribeChildEnd(end), "was killed by signal 9 (Killed)");
}

// A hurried stop ends every child running, not only the last started.
TEST_F(ChildProcess, AHurriedStopEndsEveryChild) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t parent = fork();
  if (parent == 0) {
    close(pipeEnds[0]);
    std::string problem;
    const pid_t children[2] = {StartWaitingChild(&problem, "a"), StartWaitingChild(&problem, "b")};
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], children, sizeof(children));
    CatchStopSignals();
    StopUnderWay();
    raise(SIGINT);
    _exit(1);
  }
  close(pipeEnds[1]);
  pid_t children[2] = {-1, -1};
  EXPECT_EQ(read(pipeEnds[0], children, sizeof(children)), static_cast<ssize_t>(sizeof(children)));
  close(pipeEnds[0]);
  EXPECT_EQ(KillingSignal(parent), 0);
  for (pid_t child : children) {
    ASSERT_GT(child, 0);
    EXPECT_EQ(kill(child, 0), -1) << "reaped by the parent in its hurry";
  }
}
