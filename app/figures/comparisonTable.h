#pragma once

// The comparison of runs (app/figures/comparison.h) as a table on standard
// output.

#include "app/figures/comparison.h"
#include "app/records/run.h"

#include <cstdio>
#include <string>
#include <vector>

// Prints the table of the runs, each named by a short name ("2", or "B" of
// an A/B run) in its columns, then what the marks mean, the runs that drifted
// or ran before rounds, the loads a run lacks, the scores, and per run how
// many loads were faster or slower than in the first.
void PrintComparisonTable(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& names,
                          const std::vector<std::string>& labels, const Comparison& comparison);

// The runs numbered with their labels, then the table.
void PrintComparison(FILE* pStream, const std::vector<RunResults>& runs, const std::vector<std::string>& labels,
                     const Comparison& comparison);
