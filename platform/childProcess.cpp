#include "platform/childProcess.h"

#include "platform/clock.h"
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

// How often a wait looks whether a stop signal came, should the signal have
// arrived just before the wait began.
constexpr long STOP_CHECK_NANOSECS = 100 * 1000 * 1000;
// How often a wait with a deadline looks whether the child ended.
constexpr long REAP_CHECK_NANOSECS = 5 * 1000 * 1000;
// What the child reports through its pipe when it could not become the
// program: the step and the errno.
constexpr char CHILD_FAILED_STEPS[][32] = {"open /dev/null",   "open the output file", "duplicate its output",
                                           "enter the folder", "start /proc/self/exe", "take its handed descriptors"};
// More than a child is ever handed.
constexpr size_t MAX_HANDED_FDS = 8;

// The children running now, for a hurried stop to end with them; 0 for a
// free place.
volatile sig_atomic_t runningChildren[MAX_RUNNING_CHILDREN] = {};

// The pointers lead into the strings themselves, so texts must outlive them and stay unchanged.
// The closing null marks the end of the list for posix_spawn.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// A hurried stop does not wait for the child's orderly end: it ends it
// (its whole group) and reaps it. Only what a signal handler may do.
void EndChildrenAtOnce() {
  for (const volatile sig_atomic_t& running : runningChildren) {
    if (running > 0) {
      kill(-running, SIGKILL);
    }
  }
  for (const volatile sig_atomic_t& running : runningChildren) {
    if (running > 0) {
      waitpid(running, nullptr, 0);
    }
  }
}

bool NoteRunning(pid_t pid) {
  for (volatile sig_atomic_t& running : runningChildren) {
    if (running == 0) {
      running = pid;
      return true;
    }
  }
  return false;
}

void NoteEnded(pid_t pid) {
  for (volatile sig_atomic_t& running : runningChildren) {
    if (running == pid) {
      running = 0;
    }
  }
}

ChildEnd EndOf(int status) {
  if (WIFEXITED(status)) {
    return {.exited = true, .exitStatus = WEXITSTATUS(status), .signal = 0};
  }
  return {.exited = false, .exitStatus = 0, .signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// Puts the number into the pipe and ends the child; a signal handler's
// means only, as everything between fork and exec.
[[noreturn]] void FailChild(int report, int step) {
  const int failure[2] = {step, errno};
  [[maybe_unused]] const ssize_t written = write(report, failure, sizeof(failure));
  _exit(127);
}

bool MoveTo(int fd, int target) {
  return fd == target || (dup2(fd, target) == target && close(fd) == 0);
}

// Lowest descriptor for what the child keeps aside while it puts its
// handed ones in place, above any a child is handed.
constexpr int ASIDE_FD = 64;

// Each handed descriptor where it belongs, open across the exec. Copies
// above ASIDE_FD first, so that no placing overwrites one still to come.
bool PlaceHanded(const HandedFd* pHanded, size_t count, int* pAside) {
  for (size_t i = 0; i < count; ++i) {
    pAside[i] = fcntl(pHanded[i].parentFd, F_DUPFD_CLOEXEC, ASIDE_FD);
    if (pAside[i] < 0) {
      return false;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (dup2(pAside[i], pHanded[i].childFd) != pHanded[i].childFd) {
      return false;
    }
  }
  // Whatever else this process had open without close-on-exec (what its
  // own parent left it) is not the child's to hold. An older kernel
  // without the flag leaves them as they are.
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  for (size_t i = 0; i < count; ++i) {
    if (fcntl(pHanded[i].childFd, F_SETFD, 0) != 0) {
      return false;
    }
  }
  return true;
}

// In the child, between fork and exec. A process group of its own, so that
// a Ctrl-C on the terminal reaches the parent alone, which passes the stop
// on once; and a SIGTERM when the parent dies, however it dies, so that no
// child runs on without it. Standard input from nowhere, output and errors
// into the file, the folder to work in.
[[noreturn]] void BecomeChild(pid_t parent, const char* pFolder, const char* pOutputPath, char* const* pArgv,
                              char* const* pEnvp, const HandedFd* pHanded, size_t handedCount, int report) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) {
    _exit(127);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The report's pipe out of the way of the handed descriptors' places.
  const int reportAside = fcntl(report, F_DUPFD_CLOEXEC, ASIDE_FD + static_cast<int>(MAX_HANDED_FDS));
  if (reportAside < 0) {
    FailChild(report, 5);
  }
  report = reportAside;
  int aside[MAX_HANDED_FDS];
  if (!PlaceHanded(pHanded, handedCount, aside)) {
    FailChild(report, 5);
  }
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || !MoveTo(input, STDIN_FILENO)) {
    FailChild(report, 0);
  }
  const int output = open(pOutputPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (output < 0) {
    FailChild(report, 1);
  }
  if (!MoveTo(output, STDOUT_FILENO) || dup2(STDOUT_FILENO, STDERR_FILENO) != STDERR_FILENO) {
    FailChild(report, 2);
  }
  if (chdir(pFolder) != 0) {
    FailChild(report, 3);
  }
  execve("/proc/self/exe", pArgv, pEnvp);
  FailChild(report, 4);
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& assignments) {
  std::vector<std::string> environment;
  for (char** ppEntry = environ; *ppEntry != nullptr; ++ppEntry) {
    const std::string entry = *ppEntry;
    bool replaced = false;
    for (const std::string& assignment : assignments) {
      // The = is part of the comparison, so that assigning PATH does not replace an entry such as
      // PATHS=x.
      const size_t nameEnd = assignment.find('=') + 1;
      replaced = replaced || entry.compare(0, nameEnd, assignment, 0, nameEnd) == 0;
    }
    if (!replaced) {
      environment.push_back(entry);
    }
  }
  environment.insert(environment.end(), assignments.begin(), assignments.end());
  return environment;
}

pid_t StartOwnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      const std::string& folder, const std::string& outputPath, const std::vector<HandedFd>& handed,
                      std::string* pProblem) {
  if (handed.size() > MAX_HANDED_FDS) {
    *pProblem = "more descriptors to hand over than a child takes";
    return -1;
  }
  std::vector<std::string> argumentCopies = arguments;
  std::vector<std::string> environmentCopies = environment;
  const std::vector<char*> argv = PointersTo(argumentCopies);
  const std::vector<char*> envp = PointersTo(environmentCopies);
  // The child says through the pipe why it could not start; a pipe closed by
  // its exec says it did.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *pProblem = strerror(errno);
    return -1;
  }
  GiveBackAtHurriedStop(EndChildrenAtOnce);
  SayAtHurriedStop("gridmark: stopping at once; the child gridmarks are ended, what they were doing left unfinished\n");
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    BecomeChild(parent, folder.c_str(), outputPath.c_str(), argv.data(), envp.data(), handed.data(), handed.size(),
                report[1]);
  }
  const int forkError = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    *pProblem = strerror(forkError);
    return -1;
  }
  // Set here too, so that the group exists whichever process runs first.
  setpgid(pid, pid);
  if (!NoteRunning(pid)) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(report[0]);
    *pProblem = "more children at once than a hurried stop can end";
    return -1;
  }
  int failure[2] = {0, 0};
  ssize_t count;
  do {
    count = read(report[0], failure, sizeof(failure));
  } while (count < 0 && errno == EINTR);
  close(report[0]);
  if (count == sizeof(failure)) {
    waitpid(pid, nullptr, 0);
    NoteEnded(pid);
    *pProblem = std::string("cannot ") + CHILD_FAILED_STEPS[failure[0]] + ": " + strerror(failure[1]);
    return -1;
  }
  return pid;
}

ChildEnd WaitForChild(pid_t pid) {
  bool stopPassedOn = false;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) {
      break;
    }
    if (StopSignalCaught() && !stopPassedOn) {
      kill(pid, SIGTERM);
      stopPassedOn = true;
    }
    const timespec pause = {.tv_sec = 0, .tv_nsec = STOP_CHECK_NANOSECS};
    nanosleep(&pause, nullptr);
  }
  NoteEnded(pid);
  return EndOf(status);
}

bool WaitForChildUntil(pid_t pid, double seconds, ChildEnd* pEnd) {
  const timespec start = MonotonicNow();
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      NoteEnded(pid);
      *pEnd = EndOf(status);
      return true;
    }
    if (ended < 0 && errno != EINTR) {
      NoteEnded(pid);
      *pEnd = {.exited = false, .exitStatus = 0, .signal = 0};
      return true;
    }
    if (SecondsSince(start) >= seconds) {
      return false;
    }
    const timespec pause = {.tv_sec = 0, .tv_nsec = REAP_CHECK_NANOSECS};
    nanosleep(&pause, nullptr);
  }
}

void SignalChild(pid_t pid, int signum) {
  kill(-pid, signum);
}

std::string DescribeChildEnd(const ChildEnd& end) {
  if (end.exited) {
    return "exited with status " + std::to_string(end.exitStatus);
  }
  return "was killed by signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) + ")";
}
