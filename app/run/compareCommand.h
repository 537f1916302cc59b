#pragma once

#include <string>
#include <vector>

// gridmark --compare A.json B.json ...: reads every file (a damaged file or
// one of another schema version stops it with a message), prints the table
// and writes the comparison page into the working folder. Returns the exit
// status.
int CompareResultFiles(const std::vector<std::string>& paths);
