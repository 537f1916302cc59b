// A small run's results, made by hand: what the results tests write and read
// back, and what the results fuzzer starts from.
#pragma once

#include "app/results.h"

// Two loads, the first with two repeats (the second of them cut short), the
// second with one during which X was pressed; a system without a board model
// or Mesa version.
RunResults SmallRunResults();

// An A/B run of two sides like the run above, B's frames 10 % longer, and
// the environments each side differed by.
AbResults SmallAbResults();
