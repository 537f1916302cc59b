#include "app/records/results.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace {


bool IsClock(SensorKind kind) {
  return kind == CPU_CLOCK_SENSOR || kind == DEVICE_CLOCK_SENSOR;
}

// A clock's reading at the start of the run: its first sample's.
double StartReading(const SensorSeries& sensor) {
  return sensor.values.empty() ? NAN : sensor.values[0];
}

bool ClockDropped(double reading, double startReading) {
  return reading < startReading * (1 - CLOCK_DROP_PERCENT / 100);
}

bool AlarmRaised(double reading) {
  return reading == 1;
}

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

// The first sample of the loops in which a sensor reads as the test says;
// its time since the first loop began, and the sensor's name.
template <typename Test>
void FindFirst(const ConditionsSeries& series, const TimeSpan& loops, Test test, double* pSeconds,
               std::string* pName) {
  *pSeconds = NAN;
  pName->clear();
  for (size_t i = 0; i < series.seconds.size(); ++i) {
    if (!(series.seconds[i] >= loops.startSeconds && series.seconds[i] <= loops.endSeconds)) {
      continue;
    }
    for (const SensorSeries& sensor : series.sensors) {
      if (test(sensor, sensor.values[i])) {
        *pSeconds = series.seconds[i] - loops.startSeconds;
        *pName = sensor.name;
        return;
      }
    }
  }
}

void ComputeStress(RunResults* pResults) {
  StressResult& stress = pResults->stress;
  const LoadResult& load = pResults->loads[0];
  std::vector<double> rates;
  for (const FrameStatistics& loop : load.repeatStatistics) {
    rates.push_back(loop.meanFps);
  }
  const auto pFastest = std::max_element(rates.begin(), rates.end());
  const auto pSlowest = std::min_element(rates.begin(), rates.end());
  stress.fastestLoop = static_cast<uint32_t>(pFastest - rates.begin() + 1);
  stress.slowestLoop = static_cast<uint32_t>(pSlowest - rates.begin() + 1);
  stress.stabilityPercent = 100 * *pSlowest / *pFastest;
  stress.passed = stress.stabilityPercent >= STABILITY_PASS_PERCENT;
  stress.fellAtLoop = 0;
  double fastestSoFar = rates[0];
  for (size_t i = 1; i < rates.size() && stress.fellAtLoop == 0; ++i) {
    if (rates[i] < fastestSoFar * STABILITY_PASS_PERCENT / 100) {
      stress.fellAtLoop = static_cast<uint32_t>(i + 1);
    }
    fastestSoFar = std::max(fastestSoFar, rates[i]);
  }
  const std::vector<TimeSpan>& spans = load.conditions.repeatSpans;
  const TimeSpan loops = spans.empty() ? TimeSpan{NAN, NAN}
                                       : TimeSpan{spans.front().startSeconds, spans.back().endSeconds};
  FindFirst(
      pResults->conditions, loops,
      [](const SensorSeries& sensor, double reading) { return sensor.kind == ALARM_SENSOR && AlarmRaised(reading); },
      &stress.firstAlarmSeconds, &stress.firstAlarmSensor);
  FindFirst(
      pResults->conditions, loops,
      [](const SensorSeries& sensor, double reading) {
        return IsClock(sensor.kind) && ClockDropped(reading, StartReading(sensor));
      },
      &stress.firstClockDropSeconds, &stress.firstClockDropSensor);
}

// The lowest reading of a kind in the figures; NaN for none.
double LowestOfKind(const ConditionsSeries& series, const ConditionsFigures& figures, SensorKind kind) {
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

}  // namespace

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
      const TimeSpan none = {NAN, NAN};
      const TimeSpan& span = i < conditions.repeatSpans.size() ? conditions.repeatSpans[i] : none;
      conditions.repeatFigures.push_back(FiguresOfSpan(series, span, cpus));
    }
  }
  if (pResults->stress.loops > 0 && !pResults->loads.empty() && !pResults->loads[0].repeats.empty()) {
    ComputeStress(pResults);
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

std::string StressVerdictText(const RunResults& results) {
  const StressResult& stress = results.stress;
  const std::string passing = FormatNumber("%.0f", STABILITY_PASS_PERCENT) + " %";
  const std::string text = "Stability " + FormatNumber("%.1f", stress.stabilityPercent) +
                           " % (the slowest loop's frame rate over the fastest's): ";
  const std::string loops =
      " (slowest loop " + std::to_string(stress.slowestLoop) + ", fastest " + std::to_string(stress.fastestLoop) + ")";
  if (stress.passed) {
    return text + "PASS, at least " + passing + loops;
  }
  if (stress.fellAtLoop == 0) {
    return text + "FAIL, below " + passing + loops + ": the first loops were the slow ones";
  }
  return text + "FAIL, below " + passing + loops + ": loop " + std::to_string(stress.fellAtLoop) + " fell below " +
         passing + " of the fastest loop before it";
}

std::string StressThrottlingText(const RunResults& results) {
  const StressResult& stress = results.stress;
  const ConditionsSeries& series = results.conditions;
  if (!series.sampled) {
    return "Conditions were not sampled.";
  }
  const auto sensed = [&series](bool (*pOfKind)(SensorKind)) {
    return std::any_of(series.sensors.begin(), series.sensors.end(),
                       [pOfKind](const SensorSeries& sensor) { return pOfKind(sensor.kind); });
  };
  const auto first = [](const char* pWhat, double seconds, const std::string& sensor) {
    return std::isnan(seconds) ? std::string("no ") + pWhat
                               : std::string("first ") + pWhat + " after " + FormatNumber("%.1f s", seconds) + " (" +
                                     sensor + ")";
  };
  const std::string alarm = sensed([](SensorKind kind) { return kind == ALARM_SENSOR; })
                                ? first("alarm", stress.firstAlarmSeconds, stress.firstAlarmSensor)
                                : "no alarm sensor";
  const std::string clock = sensed(IsClock) ? first("clock drop", stress.firstClockDropSeconds,
                                                    stress.firstClockDropSensor)
                                            : "no clock sensor";
  std::string text = alarm + ", " + clock + " during the loops.";
  text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
  return text;
}

void PrintStressSummary(FILE* pStream, const RunResults& results) {
  if (results.stress.loops == 0 || results.loads.empty() || results.loads[0].repeats.empty()) {
    return;
  }
  const LoadResult& load = results.loads[0];
  const std::string each = results.framesPerRepeat != 0 ? std::to_string(results.framesPerRepeat) + " frames"
                                                        : FormatNumber("%g s", results.durationSeconds);
  fprintf(pStream, "\nStress: %s, %zu of %u loops of %s, without a rebuild between them\n", load.name.c_str(),
          load.repeats.size(), results.stress.loops, each.c_str());
  std::vector<std::vector<std::string>> rows = {
      {"loop", "FPS", "max temp", "min CPU clock", "min device clock", "alarm", "load avg"}};
  const ConditionsSeries& series = results.conditions;
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    const ConditionsFigures& figures = load.conditions.repeatFigures[i];
    rows.push_back({std::to_string(i + 1), FormatFps(load.repeatStatistics[i].meanFps),
                    FormatTemperature(figures.hottest) + WarnedMark(figures),
                    FormatSensorValue(CPU_CLOCK_SENSOR, LowestOfKind(series, figures, CPU_CLOCK_SENSOR)),
                    FormatSensorValue(DEVICE_CLOCK_SENSOR, LowestOfKind(series, figures, DEVICE_CLOCK_SENSOR)),
                    figures.alarmsRaised.empty() ? "-" : "raised",
                    std::isnan(figures.loadAverageHighest) ? "-" : FormatNumber("%.2f", figures.loadAverageHighest)});
  }
  PrintAlignedTable(pStream, rows);
  fprintf(pStream, "\n%s\n%s\n", StressVerdictText(results).c_str(), StressThrottlingText(results).c_str());
}
