#pragma once

// This program run again as a child process: the same binary (through
// /proc/self/exe, so a rebuilt or moved file makes no difference), started
// directly with an argument list and an environment of its own. No shell
// takes part, so nothing in an argument or a value is ever run as a command.

#include <sys/types.h>

#include <string>
#include <vector>

// How a child ended.
struct ChildEnd {
  bool exited;  // by itself; else killed by signal
  int exitStatus;
  int signal;
};

// The process's own environment with each NAME=VALUE assignment put in place
// of that name's entry, or added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& assignments);

// A descriptor of this process that the child gets as childFd (3 and up),
// open across its exec.
struct HandedFd {
  int parentFd;
  int childFd;
};

// Starts the program's own binary with the arguments (the first is its
// name) and the environment, working in the folder, reading standard input
// from /dev/null and writing standard output and error into outputPath,
// which it creates and must not exist, and holding the handed descriptors
// where they say and no other of this process's. The child's process id, or -1 after putting the reason
// into *pProblem.
//
// The child never outlives this process: it gets SIGTERM when this process
// dies, however it dies, and a hurried stop (platform/signals.h) kills it
// and reaps it before this process ends (up to MAX_RUNNING_CHILDREN at
// once). It has a process group of its own, so that a signal from the
// terminal reaches this process alone, which passes a stop on once
// (WaitForChild).
constexpr int MAX_RUNNING_CHILDREN = 4;
pid_t StartOwnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      const std::string& folder, const std::string& outputPath, const std::vector<HandedFd>& handed,
                      std::string* pProblem);

// Waits for the child to end. A stop signal meanwhile (platform/signals) is
// passed on to it as SIGTERM, once, and the wait goes on: a stopped gridmark
// still writes what it measured.
ChildEnd WaitForChild(pid_t pid);

// Waits at most that long for the child to end, passing nothing on: true
// with *pEnd when it ended, false while it still runs.
bool WaitForChildUntil(pid_t pid, double seconds, ChildEnd* pEnd);

// Sends the signal to the child's whole process group (what it started too).
void SignalChild(pid_t pid, int signum);

// "exited with status 1", "was killed by signal 6 (Aborted)".
std::string DescribeChildEnd(const ChildEnd& end);
