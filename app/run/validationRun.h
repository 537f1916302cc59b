#pragma once

// gridmark --validate[=FILE]: each load of a list (the standard list by
// default) set up as a scripted run sets it up, its reference frames drawn
// and compared with the reference pictures of its settings. A table on
// standard output; the pictures of the frames that failed, and a page that
// shows them, in the working directory.

#include "app/run/commandLine.h"

// Reads the load list before anything is opened. Returns the exit status
// after saying what is wrong, or -1 to run.
int PrepareValidationRun(const BenchmarkOptions& benchmark);

// Checks the loads, with the display, the model set and the text overlay
// up. Exit status 0 when every load was drawn right, a multisampled one the
// GL cannot draw left aside; 1 when any was not, or could not be checked.
int RunValidation();
