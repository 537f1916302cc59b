#pragma once

// The files for other tools (--prometheus, --result-lines, --junit) and the
// regression gate (--fail-below, --baseline, --fail-below-score), as scripted
// runs, comparisons and A/B runs write and judge them. They come after the
// results files, which stay the record: nothing measured is lost when one of
// these cannot be written. Unlike the results files, each replaces the file
// at its path, through a temporary name in the same folder that does not end
// like it, so that node_exporter, a CI job or the Phoronix Test Suite keeps
// one name and never reads half a file.
//
// The exit status: 1 when one of the files could not be written, or when a
// gate was asked and a load cannot be compared with the baseline (measured
// with other settings); else 3 when a gate was asked and a load or the score
// failed it (slower, drawn wrong, not measured); else 0. Without a gate, a
// load drawn wrong still reads fail in the result lines and the JUnit file,
// and exit status stays what it would be without the files.

#include "app/loop/loadList.h"
#include "app/records/abResults.h"
#include "app/records/run.h"
#include "app/run/commandLine.h"

#include <string>
#include <vector>

// The status of a failed gate.
constexpr int GATE_FAILED_STATUS = 3;

// Before a scripted run, with its list read: reads --baseline, and checks
// that the files' folders can be written and that no load of the list goes
// by the score's name in them, so that a mistake costs no run. False after
// saying what is wrong.
bool PrepareRunToolFiles(const BenchmarkOptions& options, const std::vector<Load>& loads);

// After the run's results files: the verdict on each load of the list and on
// the score, the files, and with a gate a line per check that did not pass.
// A run stopped before any frame has every load not measured. Returns the
// exit status.
int ReportRunToTools(const RunResults& results);

// --compare: whether the runs read suit the gate and the files asked for
// (exactly two: the baseline, then the new run); false after saying why not.
bool ComparisonSuitsToolFiles(const BenchmarkOptions& options, const std::vector<RunResults>& runs);

// --compare, after the comparison: the new run judged against the baseline
// read from baselinePath, as ReportRunToTools judges a run. Returns the exit
// status.
int ReportComparisonToTools(const BenchmarkOptions& options, const std::vector<RunResults>& runs,
                            const std::string& baselinePath);

// --ab: both sides in one Prometheus file, each series labelled with its
// side, each side a run whose repeats are its trials (AbSidesAsRuns); a side
// is complete when the A/B run was. False after saying why it could not be
// written.
bool WriteAbPrometheus(const char* pPath, const AbResults& results);
