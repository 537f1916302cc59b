#pragma once

#include "app/records/run.h"

#include <string>

// A row per load, for spreadsheets.
std::string ResultsCsv(const RunResults& results);
