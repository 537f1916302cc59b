#pragma once

// The conditions a run measures in, sampled while it runs: the machine's
// temperatures, clocks, power and alarms (platform/sensors.h) and the load
// average. A sample is taken once a second, by the pass that finds the
// second gone by; a pass does no more for it than count itself and compare
// the time it read anyway. Scripted runs and --frames runs sample
// throughout, interactive runs while the overlay's details are on (they show
// the latest sample in a row of their own). --no-conditions reads nothing.
//
// For tests, the environment variable GRIDMARK_SYSFS_ROOT names a folder that
// stands for /sys: it changes where sensors are read from, nothing else.

#include "app/records/conditions.h"
#include "platform/sensors.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

void ChooseConditionsSampling(bool sample);

// Finds the sensors and takes the run's first sample now. With keepSeries
// every sample is kept for the results; else the first, the latest and the
// lowest readings are.
void StartConditions(bool keepSeries);

// Once a pass, with the time the pass read: counts the frame and takes a
// sample when a second has gone by since the last.
void TickConditions(const timespec& now);

// A load's span: from the last sample (the end of the load before, or the
// run's start) to a sample taken at its end (or the one taken a moment
// before).
void BeginLoadConditions(LoadConditions* pConditions);
void EndLoadConditions(LoadConditions* pConditions);
// A repeat's measured frames, from the present before its first frame to its
// last present.
void AddRepeatSpan(LoadConditions* pConditions, const timespec& start, const timespec& end);

// Takes the last sample and closes the sensors; returns the series kept.
ConditionsSeries EndConditions();

// The series kept so far, while the run goes on.
ConditionsSeries ConditionsSoFar();

// A kind's reading as its row's overlay part picks it
// (app/records/sensorKinds.h).
struct PickedReading {
  double value;              // not a number for none known
  const std::string* pName;  // the sensor's, for FIRST_PICKED; null when the kind has no sensor
};

// What the overlay's row shows of the latest sample (app/loop/overlayRows.h).
struct LatestConditions {
  uint64_t sample;  // counts the samples taken: a new count, new readings
  PickedReading readings[NUM_SENSOR_KINDS];
  double loadAverage;
};

// The latest sample; null when nothing is sampled.
const LatestConditions* LatestConditionsSample();

// The summary line of a --frames run: the hottest temperature at its start and
// at its end, the lowest clocks, any alarm raised. Nothing when nothing was
// sampled.
void PrintConditionsSummary(FILE* pStream);
