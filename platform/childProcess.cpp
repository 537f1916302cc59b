/*
 * Runs the program's own binary as a child and reports how it ended. A caller builds the
 * environment with EnvironmentWith, hands it to StartOwnProgram, and passes the process id it gets
 * to WaitForChild, which also collects the child's status. DescribeChildEnd puts that result into
 * words. The wait polls rather than blocks, so that a stop signal can be passed on while the child
 * runs.
 */
#include "platform/childProcess.h"

#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

// The file actions of a child: standard input from nowhere, output and
// errors into the file, the folder to work in.
bool PrepareFileActions(posix_spawn_file_actions_t* pActions, const std::string& folder,
                        const std::string& outputPath) {
  // The child carries these out in this order. The output file is opened before the folder
  // changes, so a relative path counts from the parent's folder, and errors share the already
  // opened output, keeping one write position.
  return posix_spawn_file_actions_addopen(pActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
         posix_spawn_file_actions_addopen(pActions, STDOUT_FILENO, outputPath.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600) == 0 &&
         posix_spawn_file_actions_adddup2(pActions, STDOUT_FILENO, STDERR_FILENO) == 0 &&
         posix_spawn_file_actions_addchdir_np(pActions, folder.c_str()) == 0;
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
                      const std::string& folder, const std::string& outputPath, std::string* pProblem) {
  // posix_spawn takes pointers to non-const characters, hence copies, which live until the call is
  // over.
  std::vector<std::string> argumentCopies = arguments;
  std::vector<std::string> environmentCopies = environment;
  const std::vector<char*> argv = PointersTo(argumentCopies);
  const std::vector<char*> envp = PointersTo(environmentCopies);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  pid_t pid = -1;
  int error = PrepareFileActions(&actions, folder, outputPath) ? 0 : ENOMEM;
  if (error == 0) {
    error = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  }
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    *pProblem = strerror(error);
    return -1;
  }
  return pid;
}

ChildEnd WaitForChild(pid_t pid) {
  bool stopPassedOn = false;
  int status = 0;
  for (;;) {
    // Does not block: 0 means the child still runs, and an interrupted call is simply tried again.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) {
      break;
    }
    if (StopSignalCaught() && !stopPassedOn) {
      kill(pid, SIGTERM);
      stopPassedOn = true;
    }
    // A caught signal can cut this sleep short; otherwise a stop or the child's end is noticed
    // within about 100 ms.
    const timespec pause = {0, STOP_CHECK_NANOSECS};
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(status)) {
    return {true, WEXITSTATUS(status), 0};
  }
  return {false, 0, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

std::string DescribeChildEnd(const ChildEnd& end) {
  if (end.exited) {
    return "exited with status " + std::to_string(end.exitStatus);
  }
  return "was killed by signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) + ")";
}
