#pragma once

// The conditions a run measures in: the machine's temperatures, clocks,
// power and alarms (platform/sensors.h) and the load average, sampled once a
// second on a thread of their own (platform/sensorSampling.h). A pass takes
// the latest sample when there is a new one and never waits for one: a
// sensor that blocks costs no frame. Scripted runs and --frames runs take
// samples throughout, interactive runs while the overlay's details are on
// (they show the latest sample in a row of their own). A sensor dropped or
// lost while sampling is named on standard error once. --no-conditions
// reads nothing.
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

// Finds the sensors, takes the run's first sample now and starts sampling.
// With keepSeries every sample is kept for the results; else the first, the
// latest and the lowest readings are.
void StartConditions(bool keepSeries);

// Once a pass: counts the frame and takes the latest sample if it is new.
void TickConditions();

// For a process that draws no frames (an A/B run's parent), now and then:
// takes the latest sample if it is new; the samples' frame rate is not known.
void TakeConditionsWithoutFrames();

// A load's span, from its start to its end, in the samples' time; its end
// takes the latest sample there is, without waiting for one.
void BeginLoadConditions(LoadConditions* pConditions);
void EndLoadConditions(LoadConditions* pConditions);
// A repeat's measured frames, from the present before its first frame to its
// last present.
void AddRepeatSpan(LoadConditions* pConditions, const timespec& start, const timespec& end);

// Asks for a last sample and takes it if it comes within a tenth of a second
// (else the latest there is), then ends the sampling; returns the series
// kept.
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
