#pragma once

// The regression gate's verdict as JUnit XML, the report CI servers (GitLab,
// Jenkins) show tests from: a test case per load (classname gridmark.load)
// and one for the score (classname gridmark), each named once in the file.
// A regression is a failure of type PerformanceRegression, a load drawn
// wrong one of type DrawnWrong, a load not measured an error of type
// NotMeasured, a load measured with other settings than the baseline's an
// error of type SettingsDiffer, a score that cannot be compared is skipped.
// The reason is both the message attribute and the element's text: some
// readers show only one of them. Each case's figures are its system-out.

#include "app/figures/regressionGate.h"

#include <string>

// baselinePath names the baseline in the file's properties; empty without.
std::string JunitXml(const RunResults& run, const GateVerdict& verdict, const std::string& baselinePath);
