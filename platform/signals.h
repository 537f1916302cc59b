#pragma once

// The signals that stop the program. CatchStopSignals comes first of all:
// from then on SIGINT, SIGTERM and SIGPIPE set the flag StopSignalCaught
// reports, and the frame loop ends after the frame in progress.
void CatchStopSignals();
void HandleSignal(int signum);
// Stays true once a stop signal has arrived.
bool StopSignalCaught();
