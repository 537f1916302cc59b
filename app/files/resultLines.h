#pragma once

// The result lines: one "NAME RESULT VALUE UNITS" line per load, then the
// score's, the form of Linaro's result.txt, which a LAVA test definition
// hands line by line to lava-test-case and the Phoronix Test Suite profile's
// wrapper turns into the lines its parsers read (integrations/). RESULT is
// pass, fail or skip (app/figures/regressionGate.h); VALUE the mean frame rate
// and UNITS fps, left out where nothing was measured.

#include "app/figures/regressionGate.h"

#include <string>

std::string ResultLinesText(const GateVerdict& verdict);

// A measurement as the result lines give it: a plain decimal with a '.'
// whatever the locale, to six significant digits, never with an exponent
// (LAVA takes only decimals), without trailing zeros.
std::string DecimalText(double value);
