#pragma once

// Conditions: what the machine was doing while a run measured (schema 2 on;
// files of version 1 hold none). app/loop/conditions.h samples them,
// app/figures/conditionsFigures.h says what the samples come to.

#include "platform/sensors.h"

#include <cstddef>
#include <string>
#include <vector>

// A sensor read no more from a sample of the run on: too slow, or gone.
struct SensorLossRecord {
  double seconds;  // of the sample that found it, since the run's start
  SensorLossReason reason;
};

// In the JSON, by reason.
inline constexpr const char* sensorLossNames[NUM_SENSOR_LOSS_REASONS] = {"too slow", "unreadable"};

// A sensor's readings over the run, one per sample; NaN where unknown.
struct SensorSeries {
  std::string name;
  SensorKind kind;
  std::string governor;  // a clock's, at the start of the run; empty if none
  std::vector<double> values;
  // Once in a run at most, an A/B side's once in each round; none in a file
  // before SENSOR_LOSS_SCHEMA_VERSION.
  std::vector<SensorLossRecord> losses = {};
};

// Sampled once a second while the run went, on the sensors' own thread.
struct ConditionsSeries {
  bool sampled;  // false: a file of version 1, or a run with --no-conditions
  std::vector<double> seconds;          // since the run's start
  std::vector<double> framesPerSecond;  // over the time since the sample before; NaN for the first
  std::vector<double> loadAverage;      // of the last minute
  std::vector<SensorSeries> sensors;
};

struct TimeSpan {
  double startSeconds;
  double endSeconds;
};

// A stretch of the run as its samples tell it (derived). Per sensor the
// lowest, highest and mean reading, NaN where unknown.
struct ConditionsFigures {
  std::vector<double> lowest;
  std::vector<double> highest;
  std::vector<double> mean;
  double coolest;  // over the sensors of a heat kind (app/records/sensorKinds.h): the temperatures
  double hottest;
  double loadAverageHighest;
  std::vector<size_t> alarmsRaised;    // alarm sensors that were up
  std::vector<size_t> alarmsLost;      // alarm sensors read no more during some of it, which might have been up
  std::vector<size_t> clocksDropped;   // clocks that fell below the start's by CLOCK_DROP_PERCENT
  bool busy;                           // the load average exceeded the CPU count
  bool warned;                         // any of the four
};

struct LoadConditions {
  TimeSpan span;                      // from the load's start to its end
  std::vector<TimeSpan> repeatSpans;  // each repeat's measured frames
  ConditionsFigures figures;                     // derived
  std::vector<ConditionsFigures> repeatFigures;  // derived
};
