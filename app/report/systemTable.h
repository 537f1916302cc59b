#pragma once

#include "app/records/run.h"

#include <string>
#include <vector>

// What each run measured and how, and on what: gridmark, the list, the
// method, the display, the GL and the machine; a column per run.
std::string SystemTable(const std::vector<const RunResults*>& runs, const std::vector<std::string>& labels);
