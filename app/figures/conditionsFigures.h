#pragma once

// What the conditions sampled while a run measured (app/records/conditions.h)
// say of each load and repeat: ranges, power means, alarms, clock drops, a
// busy machine, and the warnings they call for.

#include "app/records/conditions.h"
#include "app/records/load.h"
#include "app/records/run.h"
#include "platform/sensors.h"

#include <cstdint>
#include <string>
#include <vector>

// A clock that falls by more than this below its reading at the start of the
// run marks the loads it fell in.
constexpr double CLOCK_DROP_PERCENT = 5.0;

bool IsClock(SensorKind kind);
// A clock's reading at the start of the run: its first sample's.
double StartReading(const SensorSeries& sensor);
bool ClockDropped(double reading, double startReading);
bool AlarmRaised(double reading);

// The lowest reading of a kind in the figures; NaN for none.
double LowestReadingOfKind(const ConditionsSeries& series, const ConditionsFigures& figures, SensorKind kind);
// "!" for figures that were warned of, else a space.
std::string WarnedMark(const ConditionsFigures& figures);

// The figures of the samples within the span, or, where none falls within
// it, of the last sample before it.
ConditionsFigures FiguresOfSpan(const ConditionsSeries& series, const TimeSpan& span, uint32_t cpuCount);
// The same over the samples of several spans, such as a load's repeats.
ConditionsFigures FiguresOfSpans(const ConditionsSeries& series, const std::vector<TimeSpan>& spans,
                                 uint32_t cpuCount);

// Fills in every load's and repeat's conditions figures;
// ComputeResultStatistics calls it.
void ComputeConditions(RunResults* pResults);

// "45.1 C", "-" when unknown.
std::string FormatTemperature(double celsius);
std::string FormatSensorValue(SensorKind kind, double value);

// The table's conditions column: the hottest temperature, "!" when warned.
std::string ConditionsHeader();
std::string ConditionsCell(const LoadResult& load);

// One sentence per kind of warning that some load drew (an alarm, a clock
// drop, a busy machine), naming the loads and the sensors.
std::vector<std::string> ConditionsWarnings(const RunResults& results);
