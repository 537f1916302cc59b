#pragma once

// What the conditions sampled while a run measured (app/records/conditions.h)
// say of each load and repeat: ranges, power means, alarms, clock drops, a
// busy machine, and the warnings they call for.

#include "app/records/conditions.h"
#include "app/records/load.h"
#include "app/records/run.h"
#include "app/records/sensorKinds.h"
#include "platform/sensors.h"

#include <cstdint>
#include <string>
#include <vector>

// A clock that falls by more than this below its reading at the start of the
// run marks the loads it fell in.
constexpr double CLOCK_DROP_PERCENT = 5.0;

// A clock's reading at the start of the run: its first sample's.
double StartReading(const SensorSeries& sensor);
bool ClockDropped(double reading, double startReading);
bool AlarmRaised(double reading);
// Whether the run has a sensor of a kind with that role.
bool AnySensorOfRole(const ConditionsSeries& series, SensorRole role);

// Of a value per sensor (a sample's readings, or a stretch's lowest, highest
// or mean readings): the highest and the lowest over the sensors of a kind,
// NaN where none is known; the sensor with the lowest, or the sensors' count
// for none.
double HighestOfKind(const ConditionsSeries& series, const std::vector<double>& perSensor, SensorKind kind);
double LowestOfKind(const ConditionsSeries& series, const std::vector<double>& perSensor, SensorKind kind);
size_t LowestSensorOfKind(const ConditionsSeries& series, const std::vector<double>& perSensor, SensorKind kind);
// The highest reading of a kind at each sample.
std::vector<double> HighestOfKindEachSample(const ConditionsSeries& series, SensorKind kind);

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

// A sensor read no more: "cpu-thermal is no longer read" (too slow),
// "cpu-thermal can no longer be read", "the under-voltage alarm can no
// longer be read"; and why, in a few words.
std::string LostSensorSubject(const std::string& name, SensorKind kind, SensorLossReason reason);
std::string LossReasonText(SensorLossReason reason);

// "45.1 C", "1500 MHz", "raised"; "-" when unknown.
std::string FormatSensorValue(SensorKind kind, double value);
// The sensors' names, joined by the separator.
std::string JoinSensorNames(const ConditionsSeries& series, const std::vector<size_t>& sensors,
                            const char* pSeparator);

// A table's conditions columns, as the kinds' rows give them for it
// (&SensorKindShown::runTable and the others): their headers, and their
// cells for the figures of a stretch of the run.
using ConditionsTable = ConditionsColumn SensorKindShown::*;
std::vector<std::string> ConditionsHeaders(ConditionsTable table);
std::vector<std::string> ConditionsCells(const ConditionsSeries& series, const ConditionsFigures& figures,
                                         ConditionsTable table);
// The same for a table on the terminal: the first cell marked as WarnedMark
// says.
std::vector<std::string> MarkedConditionsCells(const ConditionsSeries& series, const ConditionsFigures& figures,
                                               ConditionsTable table);

// One sentence per kind of warning that some load drew (an alarm, a clock
// drop, a busy machine), naming the loads and the sensors.
std::vector<std::string> ConditionsWarnings(const RunResults& results);
