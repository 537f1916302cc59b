#pragma once

// Standard output as a stream whose writes remember why the first one that
// failed did: the figures a run prints are its results, and a run whose
// output was lost (a full disk, a file that cannot grow) must say so, with
// the reason, as coreutils' programs do. The C library's own stream keeps
// only that something failed.

// Before anything is written to standard output: stdout is the new stream
// from now on, line-buffered, writing to the same file descriptor.
void TakeOverStandardOutput();

// After the last words on standard output: flushes them, and gives the
// errno of the first write that failed since the take-over, or 0 when all
// of it was written (a write a stop signal cut short is the stop's).
int StandardOutputError();
