/*
 * Turns the sensor samples of a run into figures for stretches of time, and those into table cells
 * and warning sentences. ComputeConditions picks the time spans of each load and repeat, and
 * FiguresOfSpans reduces the samples in them to lows, highs, means and lists of troubled sensors.
 * It has to run before ConditionsWarnings, which reads the figures stored in the loads. An unknown
 * reading is NaN throughout, and fmin and fmax pass over it. The per-sensor vectors and the lists
 * of sensor numbers refer to positions in series.sensors, so that order must not change in
 * between.
 */
#include "app/figures/conditionsFigures.h"

#include "app/figures/numberText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace {

// The samples a span ran in: those within it, or where none falls within it
// (a repeat shorter than a second), the last one before it.
std::vector<size_t> SamplesOf(const ConditionsSeries& series, const TimeSpan& span) {
  std::vector<size_t> samples;
  // The size of the list stands for "no sample before the span".
  size_t before = series.seconds.size();
  for (size_t i = 0; i < series.seconds.size(); ++i) {
    const double seconds = series.seconds[i];
    if (seconds >= span.startSeconds && seconds <= span.endSeconds) {
      samples.push_back(i);
    } else if (seconds < span.startSeconds) {
      // Keeps the latest index, which relies on the times ascending. With samples at 0, 1, 2 and 3
      // s, a span from 1.2 to 1.7 s holds none and gets the sample at 1 s. A span whose ends are
      // NaN fails both tests and gets no samples.
      before = i;
    }
  }
  if (samples.empty() && before < series.seconds.size()) {
    samples.push_back(before);
  }
  return samples;
}

// Whether the sensor had been lost by then: its reading unknown for good, not
// for a sample.
bool LostBy(const SensorSeries& sensor, double seconds) {
  return std::any_of(sensor.losses.begin(), sensor.losses.end(),
                     [seconds](const SensorLossRecord& loss) { return loss.seconds <= seconds; });
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : ", ") + name;
  }
  return joined;
}

// Keeps the names in the order first met, which a set would not.
void AddOnce(const std::string& name, std::vector<std::string>* pNames) {
  if (std::find(pNames->begin(), pNames->end(), name) == pNames->end()) {
    pNames->push_back(name);
  }
}

// The sensors of a kind among those listed.
std::vector<size_t> OfKind(const ConditionsSeries& series, const std::vector<size_t>& sensors, SensorKind kind) {
  std::vector<size_t> ofKind;
  std::copy_if(sensors.begin(), sensors.end(), std::back_inserter(ofKind),
               [&series, kind](size_t i) { return series.sensors[i].kind == kind; });
  return ofKind;
}

// "1200 - 1500 MHz"; one figure where both agree, unless both are asked for.
std::string RangeText(SensorKind kind, double lowest, double highest, bool bothAlways) {
  // Testing the lowest is enough: both bounds come from the same readings, so they are known or
  // unknown together.
  if (std::isnan(lowest)) {
    return "-";
  }
  if (lowest == highest && !bothAlways) {
    return FormatSensorValue(kind, lowest);
  }
  // The unit is written once, after the highest; the lowest gets the bare number format.
  return FormatNumber(shownSensorKinds[kind].pNumberFormat, lowest) + " - " + FormatSensorValue(kind, highest);
}

std::string MeansText(const ConditionsSeries& series, const ConditionsFigures& figures, SensorKind kind) {
  std::string text;
  for (size_t i = 0; i < figures.mean.size(); ++i) {
    // Sensors without a known reading in the span are left out; the dash appears only if none of
    // this kind has a mean.
    if (series.sensors[i].kind == kind && !std::isnan(figures.mean[i])) {
      text += (text.empty() ? "" : ", ") + series.sensors[i].name + " " + FormatSensorValue(kind, figures.mean[i]);
    }
  }
  return text.empty() ? "-" : text;
}

std::string CellText(const ConditionsSeries& series, const ConditionsFigures& figures, SensorKind kind,
                     ConditionsCellKind cell) {
  // The bounds run over the sensors of the kind together: one at 40 to 50 and another at 45 to 60
  // give 40 and 60.
  const double lowest = LowestOfKind(series, figures.lowest, kind);
  const double highest = HighestOfKind(series, figures.highest, kind);
  const std::vector<size_t> raised = OfKind(series, figures.alarmsRaised, kind);
  switch (cell) {
    case HIGHEST_CELL:
      return FormatSensorValue(kind, highest);
    case LOWEST_CELL:
      return FormatSensorValue(kind, lowest);
    case RANGE_CELL:
      return RangeText(kind, lowest, highest, false);
    case LOWEST_TO_HIGHEST_CELL:
      return RangeText(kind, lowest, highest, true);
    case MEANS_CELL:
      return MeansText(series, figures, kind);
    case RAISED_CELL:
      return raised.empty() ? "-" : "raised";
    case RAISED_NAMES_CELL:
      return raised.empty() ? "-" : JoinSensorNames(series, raised, ", ");
    default:
      return "";
  }
}

// "cpu-thermal is no longer read 6 s into the run (reading it took over 5
// ms): its readings from then on are unknown."; a lost alarm's names the
// loads it leaves unknown.
std::string LossWarning(const RunResults& results, size_t sensor, const SensorLossRecord& loss) {
  const SensorSeries& lost = results.conditions.sensors[sensor];
  const std::string subject = LostSensorSubject(lost.name, lost.kind, loss.reason) + " " +
                              FormatNumber("%.0f", loss.seconds) + " s into the run (" + LossReasonText(loss.reason) +
                              "): ";
  // Other sensors need no list of loads, because their missing readings already show as unknown. A
  // lost alarm would otherwise look like one that was not raised.
  if (shownSensorKinds[lost.kind].role != ALARM_ROLE) {
    return subject + "its readings from then on are unknown.";
  }
  std::vector<std::string> loads;
  // alarmsLost is filled by ComputeConditions, so before that call this finds no loads and the
  // sentence leaves out the "while" part.
  for (const LoadResult& load : results.loads) {
    const std::vector<size_t>& alarmsLost = load.conditions.figures.alarmsLost;
    if (std::find(alarmsLost.begin(), alarmsLost.end(), sensor) != alarmsLost.end()) {
      loads.push_back(load.name);
    }
  }
  return subject + "an alarm raised from then on" + (loads.empty() ? "" : ", while " + JoinNames(loads) + " ran,") +
         " would not show.";
}

}  // namespace

// This is the first sample of the run and can itself be NaN; ClockDropped is then false for each
// reading, as comparisons with NaN are.
double StartReading(const SensorSeries& sensor) {
  return sensor.values.empty() ? NAN : sensor.values[0];
}

bool ClockDropped(double reading, double startReading) {
  // Were CLOCK_DROP_PERCENT 10, a clock that started at 1500 would count as dropped below 1350; a
  // reading exactly at the limit does not count.
  return reading < startReading * (1 - CLOCK_DROP_PERCENT / 100);
}

bool AlarmRaised(double reading) {
  return reading == 1;
}

bool AnySensorOfRole(const ConditionsSeries& series, SensorRole role) {
  return std::any_of(series.sensors.begin(), series.sensors.end(),
                     [role](const SensorSeries& sensor) { return shownSensorKinds[sensor.kind].role == role; });
}

double HighestOfKind(const ConditionsSeries& series, const std::vector<double>& perSensor, SensorKind kind) {
  // Starting from NaN leaves the result unknown when the kind has no known reading, and the first
  // known value replaces it. A start of 0 would hide highs below zero.
  double highest = NAN;
  for (size_t i = 0; i < perSensor.size(); ++i) {
    if (series.sensors[i].kind == kind) {
      highest = std::fmax(highest, perSensor[i]);
    }
  }
  return highest;
}

double LowestOfKind(const ConditionsSeries& series, const std::vector<double>& perSensor, SensorKind kind) {
  const size_t lowest = LowestSensorOfKind(series, perSensor, kind);
  return lowest < perSensor.size() ? perSensor[lowest] : NAN;
}

// Returns the sensor's position, or the number of sensors when none of the kind has a known value,
// so callers must check before indexing. Of equal values the earlier sensor wins.
size_t LowestSensorOfKind(const ConditionsSeries& series, const std::vector<double>& perSensor, SensorKind kind) {
  size_t lowest = series.sensors.size();
  for (size_t i = 0; i < perSensor.size(); ++i) {
    if (series.sensors[i].kind == kind && !std::isnan(perSensor[i]) &&
        (lowest == series.sensors.size() || perSensor[i] < perSensor[lowest])) {
      lowest = i;
    }
  }
  return lowest;
}

std::vector<double> HighestOfKindEachSample(const ConditionsSeries& series, SensorKind kind) {
  std::vector<double> highest(series.seconds.size(), NAN);
  for (const SensorSeries& sensor : series.sensors) {
    // The kind is part of the loop condition, so sensors of another kind are skipped whole. Each
    // sensor needs a value for each entry of seconds, NaN where it was unknown.
    for (size_t i = 0; sensor.kind == kind && i < highest.size(); ++i) {
      highest[i] = std::fmax(highest[i], sensor.values[i]);
    }
  }
  return highest;
}

std::string WarnedMark(const ConditionsFigures& figures) {
  return figures.warned ? "!" : " ";
}

ConditionsFigures FiguresOfSpan(const ConditionsSeries& series, const TimeSpan& span, uint32_t cpuCount) {
  return FiguresOfSpans(series, {span}, cpuCount);
}

// Pools the samples of the spans and goes through them once per sensor. With no samples the
// figures are NaN, the lists empty and warned false, so an unknown stretch raises no warning of
// its own.
ConditionsFigures FiguresOfSpans(const ConditionsSeries& series, const std::vector<TimeSpan>& spans,
                                 uint32_t cpuCount) {
  ConditionsFigures figures = {};
  // The braces above set these to 0, which fmin and fmax would take for a reading.
  figures.coolest = NAN;
  figures.hottest = NAN;
  figures.loadAverageHighest = NAN;
  // A set, so that a sample shared by two spans counts once: two short repeats that both fall back
  // on the sample at 1 s must not give it double weight in the mean.
  std::set<size_t> samples;
  for (const TimeSpan& span : spans) {
    const std::vector<size_t> ofSpan = SamplesOf(series, span);
    samples.insert(ofSpan.begin(), ofSpan.end());
  }
  for (size_t s = 0; s < series.sensors.size(); ++s) {
    const SensorSeries& sensor = series.sensors[s];
    const SensorRole role = shownSensorKinds[sensor.kind].role;
    double lowest = NAN;
    double highest = NAN;
    double sum = 0;
    size_t known = 0;
    bool raised = false;
    bool dropped = false;
    bool lost = false;
    for (size_t i : samples) {
      const double reading = sensor.values[i];
      if (std::isnan(reading)) {
        // A NaN alone is not a loss, as a single sample can fail. The alarm counts as lost only
        // from the time of a recorded loss on.
        lost = lost || (role == ALARM_ROLE && LostBy(sensor, series.seconds[i]));
        continue;
      }
      lowest = std::fmin(lowest, reading);
      highest = std::fmax(highest, reading);
      sum += reading;
      known += 1;
      raised = raised || (role == ALARM_ROLE && AlarmRaised(reading));
      dropped = dropped || (role == CLOCK_ROLE && ClockDropped(reading, StartReading(sensor)));
    }
    // Pushed for each sensor, known or not, to keep these three vectors in step with
    // series.sensors; the lists further down hold only the numbers of the sensors concerned.
    figures.lowest.push_back(lowest);
    figures.highest.push_back(highest);
    // Divides by the known readings, not by the samples: 50, NaN and 60 give 55.
    figures.mean.push_back(known > 0 ? sum / static_cast<double>(known) : NAN);
    if (role == HEAT_ROLE) {
      figures.coolest = std::fmin(figures.coolest, lowest);
      figures.hottest = std::fmax(figures.hottest, highest);
    }
    if (raised) {
      figures.alarmsRaised.push_back(s);
    }
    if (lost) {
      figures.alarmsLost.push_back(s);
    }
    if (dropped) {
      figures.clocksDropped.push_back(s);
    }
  }
  for (size_t i : samples) {
    figures.loadAverageHighest = std::fmax(figures.loadAverageHighest, series.loadAverage[i]);
  }
  // Strictly above: a load average of 4.0 on 4 CPUs is not busy. An unknown CPU count of 0 or a
  // NaN load average leaves this false.
  figures.busy = cpuCount > 0 && figures.loadAverageHighest > cpuCount;
  figures.warned = figures.busy || !figures.alarmsRaised.empty() || !figures.alarmsLost.empty() ||
                   !figures.clocksDropped.empty();
  return figures;
}

// Fills in the figures of each load and of its repeats, replacing earlier ones, so it can be
// called again on the same results.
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
      // A repeat without a recorded span gets one that matches no sample. Its figures come out
      // unknown, and repeatFigures still has one entry per repeat.
      const TimeSpan none = {.startSeconds = NAN, .endSeconds = NAN};
      const TimeSpan& span = i < conditions.repeatSpans.size() ? conditions.repeatSpans[i] : none;
      conditions.repeatFigures.push_back(FiguresOfSpan(series, span, cpus));
    }
  }
}

std::string LostSensorSubject(const std::string& name, SensorKind kind, SensorLossReason reason) {
  if (shownSensorKinds[kind].role == ALARM_ROLE) {
    return "the " + name + " alarm can no longer be read";
  }
  return name + (reason == SENSOR_TOO_SLOW ? " is no longer read" : " can no longer be read");
}

std::string LossReasonText(SensorLossReason reason) {
  // The limit is kept in seconds and shown in milliseconds, so 0.005 would read "5 ms".
  return reason == SENSOR_TOO_SLOW ? FormatNumber("reading it took over %.0f ms", SLOW_SENSOR_SECONDS * 1000)
                                   : "it is gone or reads as no value";
}

std::string FormatSensorValue(SensorKind kind, double value) {
  if (std::isnan(value)) {
    return "-";
  }
  // Alarms come out as words, since their value is a state and has no unit. Both tables are
  // indexed by the kind, so their rows must follow the order of SensorKind.
  if (shownSensorKinds[kind].role == ALARM_ROLE) {
    return AlarmRaised(value) ? "raised" : "not raised";
  }
  return FormatNumber(shownSensorKinds[kind].pNumberFormat, value) + " " + sensorKinds[kind].pUnit;
}

std::string JoinSensorNames(const ConditionsSeries& series, const std::vector<size_t>& sensors,
                            const char* pSeparator) {
  std::string names;
  for (size_t i : sensors) {
    names += (names.empty() ? "" : pSeparator) + series.sensors[i].name;
  }
  return names;
}

// The table argument is a pointer to a member of SensorKindShown and picks which table's column
// settings are read from each kind.
std::vector<std::string> ConditionsHeaders(ConditionsTable table) {
  std::vector<std::string> headers;
  for (const SensorKindShown& shown : shownSensorKinds) {
    if ((shown.*table).pHeader != nullptr) {
      headers.push_back((shown.*table).pHeader);
    }
  }
  return headers;
}

std::vector<std::string> ConditionsCells(const ConditionsSeries& series, const ConditionsFigures& figures,
                                         ConditionsTable table) {
  std::vector<std::string> cells;
  for (const SensorKindShown& shown : shownSensorKinds) {
    // Columns are chosen here by the cell kind but in ConditionsHeaders by the header text. A kind
    // must have both or neither in a table, or the cells shift against their headers.
    if ((shown.*table).cell != NO_CELL) {
      cells.push_back(CellText(series, figures, shown.kind, (shown.*table).cell));
    }
  }
  return cells;
}

std::vector<std::string> MarkedConditionsCells(const ConditionsSeries& series, const ConditionsFigures& figures,
                                               ConditionsTable table) {
  std::vector<std::string> cells = ConditionsCells(series, figures, table);
  if (!cells.empty()) {
    // The mark is one character wide in either case, a blank when nothing was warned of, so marked
    // and unmarked cells keep their alignment.
    cells[0] += WarnedMark(figures);
  }
  return cells;
}

// Gathers the troubles of the loads first and then writes one sentence per type of trouble, naming
// the loads it touched, so that a long run does not repeat itself. Lost sensors are the exception,
// with one sentence per recorded loss. The order is alarms, clocks, load average, losses, and a
// run without trouble gives an empty list.
std::vector<std::string> ConditionsWarnings(const RunResults& results) {
  const ConditionsSeries& series = results.conditions;
  std::vector<std::string> alarmLoads, alarms, dropLoads, dropped, governors, busyLoads;
  // One entry per sensor; it stays NaN unless the clock dropped in some load, which the loop over
  // the sensors below uses as its test.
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
      // Keeps the lowest over the loads: drops to 1200 in one load and 1000 in another are
      // reported once, as a fall to 1000.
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
      // The "performance" governor asks for the highest clock, so it cannot be what lowered it for
      // want of work. Several clocks often share a governor, hence AddOnce.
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
  // Read from the sensors and not from the loads' figures, so a loss is reported even if it
  // touched no load.
  for (size_t s = 0; s < series.sensors.size(); ++s) {
    for (const SensorLossRecord& loss : series.sensors[s].losses) {
      warnings.push_back(LossWarning(results, s, loss));
    }
  }
  return warnings;
}
