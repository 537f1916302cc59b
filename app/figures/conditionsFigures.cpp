#include "app/figures/conditionsFigures.h"

#include "app/figures/numberText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The samples a span ran in: those within it, or where none falls within it
// (a repeat shorter than a second), the last one before it.
std::vector<size_t> SamplesOf(const ConditionsSeries& series, const TimeSpan& span) {
  std::vector<size_t> samples;
  size_t before = series.seconds.size();
  for (size_t i = 0; i < series.seconds.size(); ++i) {
    const double seconds = series.seconds[i];
    if (seconds >= span.startSeconds && seconds <= span.endSeconds) {
      samples.push_back(i);
    } else if (seconds < span.startSeconds) {
      before = i;
    }
  }
  if (samples.empty() && before < series.seconds.size()) {
    samples.push_back(before);
  }
  return samples;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : ", ") + name;
  }
  return joined;
}

void AddOnce(const std::string& name, std::vector<std::string>* pNames) {
  if (std::find(pNames->begin(), pNames->end(), name) == pNames->end()) {
    pNames->push_back(name);
  }
}

}  // namespace

bool IsClock(SensorKind kind) {
  return kind == CPU_CLOCK_SENSOR || kind == DEVICE_CLOCK_SENSOR;
}

double StartReading(const SensorSeries& sensor) {
  return sensor.values.empty() ? NAN : sensor.values[0];
}

bool ClockDropped(double reading, double startReading) {
  return reading < startReading * (1 - CLOCK_DROP_PERCENT / 100);
}

bool AlarmRaised(double reading) {
  return reading == 1;
}

double LowestReadingOfKind(const ConditionsSeries& series, const ConditionsFigures& figures, SensorKind kind) {
  double lowest = NAN;
  for (size_t i = 0; i < figures.lowest.size(); ++i) {
    if (series.sensors[i].kind == kind) {
      lowest = std::fmin(lowest, figures.lowest[i]);
    }
  }
  return lowest;
}

std::string WarnedMark(const ConditionsFigures& figures) {
  return figures.warned ? "!" : " ";
}

ConditionsFigures FiguresOfSpan(const ConditionsSeries& series, const TimeSpan& span, uint32_t cpuCount) {
  return FiguresOfSpans(series, {span}, cpuCount);
}

ConditionsFigures FiguresOfSpans(const ConditionsSeries& series, const std::vector<TimeSpan>& spans,
                                 uint32_t cpuCount) {
  ConditionsFigures figures = {};
  figures.coolest = NAN;
  figures.hottest = NAN;
  figures.loadAverageHighest = NAN;
  std::set<size_t> samples;
  for (const TimeSpan& span : spans) {
    const std::vector<size_t> ofSpan = SamplesOf(series, span);
    samples.insert(ofSpan.begin(), ofSpan.end());
  }
  for (size_t s = 0; s < series.sensors.size(); ++s) {
    const SensorSeries& sensor = series.sensors[s];
    double lowest = NAN;
    double highest = NAN;
    double sum = 0;
    size_t known = 0;
    bool raised = false;
    bool dropped = false;
    for (size_t i : samples) {
      const double reading = sensor.values[i];
      if (std::isnan(reading)) {
        continue;
      }
      lowest = std::fmin(lowest, reading);
      highest = std::fmax(highest, reading);
      sum += reading;
      known += 1;
      raised = raised || (sensor.kind == ALARM_SENSOR && AlarmRaised(reading));
      dropped = dropped || (IsClock(sensor.kind) && ClockDropped(reading, StartReading(sensor)));
    }
    figures.lowest.push_back(lowest);
    figures.highest.push_back(highest);
    figures.mean.push_back(known > 0 ? sum / static_cast<double>(known) : NAN);
    if (sensor.kind == TEMPERATURE_SENSOR) {
      figures.coolest = std::fmin(figures.coolest, lowest);
      figures.hottest = std::fmax(figures.hottest, highest);
    }
    if (raised) {
      figures.alarmsRaised.push_back(s);
    }
    if (dropped) {
      figures.clocksDropped.push_back(s);
    }
  }
  for (size_t i : samples) {
    figures.loadAverageHighest = std::fmax(figures.loadAverageHighest, series.loadAverage[i]);
  }
  figures.busy = cpuCount > 0 && figures.loadAverageHighest > cpuCount;
  figures.warned = figures.busy || !figures.alarmsRaised.empty() || !figures.clocksDropped.empty();
  return figures;
}

void ComputeConditions(RunResults* pResults) {
  const ConditionsSeries& series = pResults->conditions;
  const uint32_t cpus = pResults->system.cpuCount;
  for (LoadResult& load : pResults->loads) {
    LoadConditions& conditions = load.conditions;
    // In rounds a load's repeats are apart, and the other loads ran between them.
    conditions.figures = pResults->repeatsInRounds && !conditions.repeatSpans.empty()
                             ? FiguresOfSpans(series, conditions.repeatSpans, cpus)
                             : FiguresOfSpan(series, conditions.span, cpus);
    conditions.repeatFigures.clear();
    for (size_t i = 0; i < load.repeats.size(); ++i) {
      const TimeSpan none = {.startSeconds = NAN, .endSeconds = NAN};
      const TimeSpan& span = i < conditions.repeatSpans.size() ? conditions.repeatSpans[i] : none;
      conditions.repeatFigures.push_back(FiguresOfSpan(series, span, cpus));
    }
  }
}

std::string FormatTemperature(double celsius) {
  return std::isnan(celsius) ? "-" : FormatNumber("%.1f C", celsius);
}

std::string FormatSensorValue(SensorKind kind, double value) {
  if (std::isnan(value)) {
    return "-";
  }
  switch (kind) {
    case TEMPERATURE_SENSOR:
      return FormatTemperature(value);
    case CPU_CLOCK_SENSOR:
    case DEVICE_CLOCK_SENSOR:
      return FormatNumber("%.0f MHz", value);
    case POWER_SENSOR:
      return FormatNumber("%.2f W", value);
    case ALARM_SENSOR:
      return AlarmRaised(value) ? "raised" : "not raised";
    default:
      return "-";
  }
}

std::string ConditionsHeader() {
  return "max temp";
}

std::string ConditionsCell(const LoadResult& load) {
  const ConditionsFigures& figures = load.conditions.figures;
  return FormatTemperature(figures.hottest) + WarnedMark(figures);
}

std::vector<std::string> ConditionsWarnings(const RunResults& results) {
  const ConditionsSeries& series = results.conditions;
  std::vector<std::string> alarmLoads, alarms, dropLoads, dropped, governors, busyLoads;
  std::vector<double> droppedLowest(series.sensors.size(), NAN);
  double busiest = NAN;
  for (const LoadResult& load : results.loads) {
    const ConditionsFigures& figures = load.conditions.figures;
    if (!figures.alarmsRaised.empty()) {
      alarmLoads.push_back(load.name);
    }
    for (size_t s : figures.alarmsRaised) {
      AddOnce(series.sensors[s].name, &alarms);
    }
    if (!figures.clocksDropped.empty()) {
      dropLoads.push_back(load.name);
    }
    for (size_t s : figures.clocksDropped) {
      droppedLowest[s] = std::fmin(droppedLowest[s], figures.lowest[s]);
    }
    if (figures.busy) {
      busyLoads.push_back(load.name);
      busiest = std::fmax(busiest, figures.loadAverageHighest);
    }
  }
  for (size_t s = 0; s < series.sensors.size(); ++s) {
    const SensorSeries& sensor = series.sensors[s];
    if (!std::isnan(droppedLowest[s])) {
      dropped.push_back(sensor.name + " from " + FormatSensorValue(sensor.kind, StartReading(sensor)) + " to " +
                        FormatSensorValue(sensor.kind, droppedLowest[s]));
      if (!sensor.governor.empty() && sensor.governor != "performance") {
        AddOnce(sensor.governor, &governors);
      }
    }
  }
  std::vector<std::string> warnings;
  if (!alarmLoads.empty()) {
    warnings.push_back("an alarm was raised while " + JoinNames(alarmLoads) + " ran (" + JoinNames(alarms) +
                       "); the board may have slowed itself down.");
  }
  if (!dropLoads.empty()) {
    warnings.push_back(
        "a clock fell more than " + FormatNumber("%.0f", CLOCK_DROP_PERCENT) +
        " % below its value at the start of the run while " + JoinNames(dropLoads) + " ran (" + JoinNames(dropped) + "); the machine throttled" +
        (governors.empty() ? "" : ", or its governor (" + JoinNames(governors) + ") lowered the clock for want of work") +
        ".");
  }
  if (!busyLoads.empty()) {
    warnings.push_back("the load average exceeded the " + std::to_string(results.system.cpuCount) + " CPUs while " +
                       JoinNames(busyLoads) + " ran (up to " + FormatNumber("%.2f", busiest) +
                       "); other work shared the machine.");
  }
  return warnings;
}
