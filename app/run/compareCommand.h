#pragma once

#include "app/run/commandLine.h"

#include <string>
#include <vector>

// gridmark --compare A.json B.json ...: reads every file (a damaged file or
// one of another schema version stops it with a message), prints the table
// and writes the comparison page into the working folder; then, where the
// options ask for them, judges the second run against the first and writes
// the files for other tools (app/run/toolFiles.h). Returns the exit status.
int CompareResultFiles(const std::vector<std::string>& paths, const BenchmarkOptions& options);
