#include "terminalRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

TerminalRun StartOnTerminal(const std::string& folder, const std::vector<std::string>& arguments, int out) {
  TerminalRun run = {-1, -1, "", false, ""};
  int terminal = -1;
  int execSeen[2];
  if (openpty(&run.master, &terminal, nullptr, nullptr, nullptr) != 0 || pipe2(execSeen, O_CLOEXEC) != 0) {
    return run;
  }
  run.terminalName = ttyname(terminal);
  run.pid = fork();
  if (run.pid == 0) {
    setsid();
    const int controlling = open(run.terminalName.c_str(), O_RDWR);
    dup2(controlling, STDIN_FILENO);
    dup2(out >= 0 ? out : controlling, STDOUT_FILENO);
    dup2(controlling, STDERR_FILENO);
    close(controlling);
    close(terminal);
    // The test's end alone: closing it hangs the terminal up, as a closed
    // window or a dropped ssh session does.
    close(run.master);
    if (chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    UseProgramEnvironment();
    std::vector<char*> argv = {const_cast<char*>(GRIDMARK_PROGRAM)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(GRIDMARK_PROGRAM, argv.data());
    _exit(127);
  }
  // Only the program holds the terminal from now on, so that reading it ends
  // with the program's last words.
  close(terminal);
  close(execSeen[1]);
  char byte;
  while (read(execSeen[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(execSeen[0]);
  return run;
}

void Drain(TerminalRun* pRun, double seconds) {
  const double end = Now() + seconds;
  do {
    pollfd ready = {pRun->master, POLLIN, 0};
    if (!pRun->ended && poll(&ready, 1, 10) > 0) {
      char bytes[4096];
      const ssize_t count = read(pRun->master, bytes, sizeof(bytes));
      if (count > 0) {
        pRun->output.append(bytes, static_cast<size_t>(count));
      } else {
        pRun->ended = true;  // every holder of the terminal has closed it
      }
    }
  } while (Now() < end);
}

tcflag_t LocalFlags(const TerminalRun& run) {
  termios settings;
  tcgetattr(run.master, &settings);
  return settings.c_lflag;
}

bool WaitForRawMode(TerminalRun* pRun) {
  return WaitUntil(pRun, [pRun] { return (LocalFlags(*pRun) & ICANON) == 0; });
}

namespace {

// The text overlay's program is the last thing start-up builds.
const char LAST_START_UP_LINE[] = "Compiling text.fragmentShader";

// Bytes typed and not yet read by the program. The terminal is opened only
// for the look, so that the program stays its last holder.
int BytesWaiting(const TerminalRun& run) {
  const int terminal = open(run.terminalName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  int waiting = -1;
  if (terminal >= 0) {
    ioctl(terminal, FIONREAD, &waiting);
    close(terminal);
  }
  return waiting;
}

}  // namespace

// The terminal hands typed bytes on to the program's end a moment after
// they are written, so an empty queue alone could be one they have not yet
// reached. Start-up, which reads no key, lasts far longer than that moment:
// an empty queue once it is over means the keys were read.
bool TypeAndWaitUntilTaken(TerminalRun* pRun, const std::string& keys) {
  if (write(pRun->master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    return false;
  }
  return WaitUntil(pRun, [pRun] {
    return pRun->output.find(LAST_START_UP_LINE) != std::string::npos && BytesWaiting(*pRun) == 0;
  });
}

int WaitForEnd(TerminalRun* pRun) {
  const double deadline = Now() + GENEROUS_TIMEOUT_SECONDS;
  int status = 0;
  while (waitpid(pRun->pid, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      kill(pRun->pid, SIGKILL);
      waitpid(pRun->pid, &status, 0);
      break;
    }
    Drain(pRun, 0.02);
  }
  WaitUntil(pRun, [pRun] { return pRun->ended; });
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ExpectRestored(const TerminalRun& run, const std::string& how) {
  const tcflag_t flags = LocalFlags(run);
  EXPECT_NE(flags & ICANON, 0u) << how;
  EXPECT_NE(flags & ECHO, 0u) << how;
}
