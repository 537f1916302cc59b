#pragma once

// Numbers as the tables and pages write them.

#include <string>

// A number in a printf format.
std::string FormatNumber(const char* pFormat, double value);

// Frame rates and times as the table shows them; "-" for a figure never
// measured (not a number).
std::string FormatFps(double fps);
std::string FormatMillisecs(double microsecs);
std::string FormatPercent(double percent);
