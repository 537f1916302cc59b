// The program on a terminal: raw keys while it runs, the user's settings
// back afterwards however it ends, and the status line on the terminal.

#include "programRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// The program with a pseudo-terminal as its controlling terminal and all
// three standard streams. The test keeps the terminal's own end open to read
// its settings the way the user's shell would find them.
struct TerminalRun {
  int pid;
  int master;
  int terminal;
  std::string output;
};

TerminalRun StartOnTerminal(const std::string& folder) {
  TerminalRun run = {-1, -1, -1, ""};
  if (openpty(&run.master, &run.terminal, nullptr, nullptr, nullptr) != 0) {
    return run;
  }
  run.pid = fork();
  if (run.pid == 0) {
    setsid();
    const int terminal = open(ttyname(run.terminal), O_RDWR);
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    dup2(terminal, STDERR_FILENO);
    if (chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    execl(GRIDMARK_PROGRAM, GRIDMARK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  return run;
}

// Keeps the terminal drained so the program never blocks writing to it.
void Drain(TerminalRun* pRun, double seconds) {
  const double end = Now() + seconds;
  do {
    pollfd ready = {pRun->master, POLLIN, 0};
    if (poll(&ready, 1, 10) > 0) {
      char bytes[4096];
      const ssize_t count = read(pRun->master, bytes, sizeof(bytes));
      if (count > 0) {
        pRun->output.append(bytes, static_cast<size_t>(count));
      }
    }
  } while (Now() < end);
}

tcflag_t LocalFlags(const TerminalRun& run) {
  termios settings;
  tcgetattr(run.terminal, &settings);
  return settings.c_lflag;
}

bool WaitForRawMode(TerminalRun* pRun) {
  const double deadline = Now() + 120;
  while (Now() < deadline) {
    Drain(pRun, 0.05);
    if ((LocalFlags(*pRun) & ICANON) == 0) {
      return true;
    }
  }
  return false;
}

// Waits for the end; the exit status, or -1 when a signal ended it.
int WaitForEnd(TerminalRun* pRun) {
  const double deadline = Now() + 120;
  int status = 0;
  while (waitpid(pRun->pid, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      kill(pRun->pid, SIGKILL);
      waitpid(pRun->pid, &status, 0);
      break;
    }
    Drain(pRun, 0.02);
  }
  Drain(pRun, 0.1);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Close(TerminalRun* pRun) {
  close(pRun->master);
  close(pRun->terminal);
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeRunFolder(); }
  void TearDown() override { RemoveRunFolder(folder); }
  std::string folder;
};

void ExpectRestored(const TerminalRun& run, const char* how) {
  const tcflag_t flags = LocalFlags(run);
  EXPECT_NE(flags & ICANON, 0u) << how;
  EXPECT_NE(flags & ECHO, 0u) << how;
}

TEST_F(Terminal, RawWhileRunningAndRestoredAfterEsc) {
  TerminalRun run = StartOnTerminal(folder);
  ASSERT_TRUE(WaitForRawMode(&run));
  const tcflag_t flags = LocalFlags(run);
  EXPECT_EQ(flags & (ICANON | ECHO), 0u);
  EXPECT_NE(flags & ISIG, 0u) << "Ctrl-C must still raise SIGINT";

  // Several empty reads first: one that found nothing must not keep a later
  // key from being read.
  Drain(&run, 0.5);
  ASSERT_EQ(write(run.master, "\x1b", 1), 1);
  EXPECT_EQ(WaitForEnd(&run), 0);
  ExpectRestored(run, "after ESC");
  // Nothing typed is echoed, and the status line is ended before the last words.
  EXPECT_NE(run.output.find("K TRIS/FRAME"), std::string::npos);
  EXPECT_NE(run.output.find("\nCleaning up"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("TRIS/FRAMECleaning up"), std::string::npos);
  Close(&run);
}

TEST_F(Terminal, RestoredAfterSigterm) {
  TerminalRun run = StartOnTerminal(folder);
  ASSERT_TRUE(WaitForRawMode(&run));
  kill(run.pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(&run), 0);
  ExpectRestored(run, "after SIGTERM");
  Close(&run);
}

TEST_F(Terminal, CtrlCStopsInAnOrderlyWay) {
  TerminalRun run = StartOnTerminal(folder);
  ASSERT_TRUE(WaitForRawMode(&run));
  ASSERT_EQ(write(run.master, "\x03", 1), 1);
  EXPECT_EQ(WaitForEnd(&run), 0);
  EXPECT_NE(run.output.find("Cleaning up"), std::string::npos);
  ExpectRestored(run, "after Ctrl-C");
  Close(&run);
}

// A text shader that cannot be read fails a fatal check after the terminal
// went raw; the user's shell must still get its settings back.
TEST_F(Terminal, RestoredAfterAFatalCheck) {
  unlink((folder + "/text.fragmentShader").c_str());
  TerminalRun run = StartOnTerminal(folder);
  EXPECT_EQ(WaitForEnd(&run), -1);
  EXPECT_NE(run.output.find("Assertion `CompileShader(fs, fsSource)' failed."), std::string::npos) << run.output;
  ExpectRestored(run, "after a fatal check");
  Close(&run);
}

}  // namespace
