// Runs the real program on a pseudo-terminal, the way a user's shell would,
// and reads the terminal's settings and what was written to it.
#pragma once

#include "programRunner.h"

#include <termios.h>

#include <string>
#include <vector>

double Now();

// The program with a pseudo-terminal as its controlling terminal and its
// standard streams (standard output may be something else). The test reads
// the terminal's settings through its own end, the way the user's shell
// would find them, and reads what was written until the program's end.
struct TerminalRun {
  int pid;
  int master;
  std::string terminalName;  // the program's end, for a look at its input queue
  bool ended;                // everything written has been read
  std::string output;
};

// Returns once the program has replaced the child, so that every signal the
// test sends reaches the program and not the test's own copy of itself. The
// program's environment is the one SetProgramEnvironment chose.
TerminalRun StartOnTerminal(const std::string& folder, const std::vector<std::string>& arguments = {},
                            int out = -1);

// Reads what the program wrote to the terminal for up to the given time, so
// that it never blocks writing there.
void Drain(TerminalRun* pRun, double seconds);

tcflag_t LocalFlags(const TerminalRun& run);

// Waits until the condition holds; false when the deadline passes or the
// program has gone without it holding.
template <typename Condition>
bool WaitUntil(TerminalRun* pRun, Condition isSatisfied) {
  const double deadline = Now() + GENEROUS_TIMEOUT_SECONDS;
  while (Now() < deadline) {
    if (isSatisfied()) {
      return true;
    }
    if (pRun->ended) {
      return false;
    }
    Drain(pRun, 0.02);
  }
  return false;
}

bool WaitForRawMode(TerminalRun* pRun);

// Types the keys and waits until the program, past its start-up, has read
// them off the terminal: from then on it is in its frame loop, drawing the
// frame that took the last of them.
bool TypeAndWaitUntilTaken(TerminalRun* pRun, const std::string& keys);

// Waits for the end and reads the terminal to its end; the exit status, or
// -1 when a signal ended the program.
int WaitForEnd(TerminalRun* pRun);

// Canonical input and echo, as the user's shell needs them.
void ExpectRestored(const TerminalRun& run, const std::string& how);
