#pragma once

// The signals that stop the program, and the hurried stop. CatchStopSignals
// comes first of all: from then on SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGPIPE set the flag StopSignalCaught reports, which the frame loop looks
// at between frames and the renderer every few milliseconds within one.
//
// Once a stop is under way, any of them but SIGPIPE hurries it: the handler
// itself gives back the terminal and the screen through what was registered
// with GiveBackAtHurriedStop, says "Cleaning up" if the program has not yet
// done so, and ends the process with status 0. It cannot wait for the main
// thread, which may be inside a GL call that takes minutes to return.
void CatchStopSignals();
void HandleSignal(int signum);
// Stays true once a stop signal has arrived.
bool StopSignalCaught();
// The first stop signal that arrived (SIGHUP: the terminal hung up), or 0.
int StopSignalNumber();

// How many times the process went on after being stopped (SIGSTOP, Ctrl-Z:
// SIGCONT) since the last call: a frame that spans a pause measures the
// pause, not the GPU. CatchStopSignals starts the count.
int TakeContinuedCount();

// The frame loop is over, whatever ended it: from now on a stop signal
// hurries the stop.
void StopUnderWay();

// For a process that others stop, not a person: an A/B side hears its
// parent's stop, and its parent's death as SIGTERM once for every thread the
// parent had, so a second signal is no hurry. Such a process ends on a
// deadline of its own, and a parent in a hurry kills it.
void StopsNeverHurry();

// What a hurried stop gives back, by whoever took it: each function must be
// safe in a signal handler (tcsetattr, ioctl, write; no allocation, no
// stdio, no lock). Run in the reverse order of registering, once per
// function however often registered.
void GiveBackAtHurriedStop(void (*GiveBack)());

// The line a hurried stop says on standard error instead of "gridmark:
// stopping at once": one that names what it leaves unfinished, said by
// whoever holds it (the GL's work, a child's round). A text that lives as
// long as the process.
void SayAtHurriedStop(const char* pWords);

// Between Hold and Release a hurried stop waits, so that what they enclose
// (a scripted run, whose measurements are still to be written) is not cut
// off; Release then hurries a stop that was asked for meanwhile. A hurry
// waits a second at most: the main thread may be stuck in the GL.
void HoldHurriedStop();
void ReleaseHurriedStop();
// Whether a stop was hurried while held: the holder has what is left of the
// hold to end at once.
bool HurryAsked();

// Prints "Cleaning up", the stop's last words on standard output, which a
// hurried stop then does not print again.
void SayCleaningUp();

// Whether standard output's reader has gone (a pipe whose other end was
// closed): a stop like SIGPIPE, noticed before anything is written.
bool StandardOutputReaderGone();
