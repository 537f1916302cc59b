#include "app/loop/conditions.h"

#include "app/figures/conditionsFigures.h"
#include "platform/clock.h"
#include "platform/sensors.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Room for an hour of samples before the series grows, which it then does
// once in a long while: a sample is a measured frame's work.
constexpr size_t RESERVED_SAMPLES = 3600;
// The end of a load, or of the run, is sampled unless a sample was just
// taken: another one a moment later would tell nothing new, and its frame
// rate, over a handful of frames, less.
constexpr double MIN_END_SAMPLE_SECONDS = 0.25;

struct ConditionsState {
  bool off;         // --no-conditions
  bool running;     // between StartConditions and EndConditions
  bool sampledAny;  // a run was sampled, for its summary
  bool keepSeries;
  timespec start;
  timespec nextSample;
  double lastSampleSeconds;
  uint32_t framesSinceSample;
  ConditionsSeries found;  // the sensors, without samples: what the readings below are of
  std::vector<double> latest;
  std::vector<double> first;
  std::vector<double> lowest;
  std::vector<bool> raised;  // alarms raised in any sample
  double latestLoadAverage;
  LatestConditions shown;    // what the overlay shows of the latest sample
  ConditionsSeries series;
};

ConditionsState conditions = {};

SensorRole RoleOf(size_t sensor) {
  return shownSensorKinds[conditions.found.sensors[sensor].kind].role;
}

// The first sensor of a kind; the sensors' count for none.
size_t FirstOfKind(SensorKind kind) {
  const std::vector<SensorSeries>& sensors = conditions.found.sensors;
  size_t first = 0;
  while (first < sensors.size() && sensors[first].kind != kind) {
    first += 1;
  }
  return first;
}

PickedReading Picked(const SensorKindShown& shown, const std::vector<double>& readings) {
  switch (shown.overlay.pick) {
    case HIGHEST_PICKED:
      return {HighestOfKind(conditions.found, readings, shown.kind), nullptr};
    case LOWEST_PICKED:
      return {LowestOfKind(conditions.found, readings, shown.kind), nullptr};
    case FIRST_PICKED: {
      const size_t first = FirstOfKind(shown.kind);
      return first < readings.size() ? PickedReading{readings[first], &conditions.found.sensors[first].name}
                                     : PickedReading{NAN, nullptr};
    }
    default:
      return {NAN, nullptr};
  }
}

void TakeShownReadings() {
  LatestConditions& shown = conditions.shown;
  shown.sample += 1;
  for (const SensorKindShown& kind : shownSensorKinds) {
    shown.readings[kind.kind] = Picked(kind, conditions.latest);
  }
  shown.loadAverage = conditions.latestLoadAverage;
}

void Sample(const timespec& now) {
  ReadSensors(conditions.latest.data());
  conditions.latestLoadAverage = ReadLoadAverage();
  for (size_t i = 0; i < conditions.latest.size(); ++i) {
    conditions.lowest[i] = std::fmin(conditions.lowest[i], conditions.latest[i]);
    conditions.raised[i] = conditions.raised[i] || (RoleOf(i) == ALARM_ROLE && AlarmRaised(conditions.latest[i]));
  }
  const double seconds = SecondsBetween(conditions.start, now);
  ConditionsSeries& series = conditions.series;
  if (conditions.keepSeries) {
    const double interval = seconds - conditions.lastSampleSeconds;
    series.framesPerSecond.push_back(!series.seconds.empty() && interval > 0 ? conditions.framesSinceSample / interval
                                                                              : NAN);
    series.seconds.push_back(seconds);
    series.loadAverage.push_back(conditions.latestLoadAverage);
    for (size_t i = 0; i < conditions.latest.size(); ++i) {
      series.sensors[i].values.push_back(conditions.latest[i]);
    }
  }
  conditions.lastSampleSeconds = seconds;
  conditions.framesSinceSample = 0;
  conditions.nextSample = now;
  conditions.nextSample.tv_sec += 1;
  TakeShownReadings();
}

void SampleEnd() {
  const timespec now = MonotonicNow();
  if (SecondsBetween(conditions.start, now) - conditions.lastSampleSeconds >= MIN_END_SAMPLE_SECONDS) {
    Sample(now);
  }
}

void ReserveSeries() {
  ConditionsSeries& series = conditions.series;
  series.seconds.reserve(RESERVED_SAMPLES);
  series.framesPerSecond.reserve(RESERVED_SAMPLES);
  series.loadAverage.reserve(RESERVED_SAMPLES);
  for (SensorSeries& sensor : series.sensors) {
    sensor.values.reserve(RESERVED_SAMPLES);
  }
}

// "unknown" rather than "-" in a sentence.
std::string Spoken(SensorKind kind, double value) {
  return std::isnan(value) ? "unknown" : FormatSensorValue(kind, value);
}

// "47.2 C at the start, 52.0 C at the end"; "temperature unknown".
std::string AtStartAndEnd(SensorKind kind) {
  const double start = HighestOfKind(conditions.found, conditions.first, kind);
  const double end = HighestOfKind(conditions.found, conditions.latest, kind);
  if (std::isnan(start) && std::isnan(end)) {
    return std::string(sensorKinds[kind].pName) + " unknown";
  }
  return Spoken(kind, start) + " at the start, " + Spoken(kind, end) + " at the end";
}

// Whether the summary line's "lowest clocks" name the sensor, with its
// lowest reading.
bool AmongLowestClocks(size_t sensor) {
  const SensorKind kind = conditions.found.sensors[sensor].kind;
  const SummaryPart part = shownSensorKinds[kind].summary;
  return !std::isnan(conditions.lowest[sensor]) &&
         (part == EACH_AMONG_CLOCKS ||
          (part == LOWEST_AMONG_CLOCKS && sensor == LowestSensorOfKind(conditions.found, conditions.lowest, kind)));
}

bool NamedAsRaised(size_t sensor) {
  return shownSensorKinds[conditions.found.sensors[sensor].kind].summary == NAMED_WHEN_RAISED &&
         conditions.raised[sensor];
}

}  // namespace

void ChooseConditionsSampling(bool sample) {
  conditions.off = !sample;
}

void StartConditions(bool keepSeries) {
  if (conditions.off) {
    return;
  }
  const char* pRoot = getenv("GRIDMARK_SYSFS_ROOT");
  std::vector<std::string> slow;
  FindSensors(pRoot != nullptr && *pRoot != '\0' ? pRoot : "/sys", "/proc", &slow);
  for (const std::string& name : slow) {
    fprintf(stderr, "gridmark: %s is not read: reading it takes over %.0f ms, which a frame would lose every second\n",
            name.c_str(), SLOW_SENSOR_SECONDS * 1000);
  }
  const std::vector<SensorDescription>& sensors = SensorDescriptions();
  conditions.found = {.sampled = true, .seconds = {}, .framesPerSecond = {}, .loadAverage = {}, .sensors = {}};
  for (const SensorDescription& sensor : sensors) {
    conditions.found.sensors.push_back(
        {.name = sensor.name, .kind = sensor.kind, .governor = sensor.governor, .values = {}});
  }
  conditions.series = conditions.found;
  conditions.latest.assign(sensors.size(), NAN);
  conditions.lowest.assign(sensors.size(), NAN);
  conditions.raised.assign(sensors.size(), false);
  conditions.keepSeries = keepSeries;
  if (keepSeries) {
    ReserveSeries();
  }
  conditions.running = true;
  conditions.sampledAny = true;
  conditions.start = MonotonicNow();
  conditions.lastSampleSeconds = 0;
  conditions.framesSinceSample = 0;
  Sample(conditions.start);
  conditions.first = conditions.latest;
}

void TickConditions(const timespec& now) {
  conditions.framesSinceSample += 1;
  if (conditions.running && NanosecsBetween(conditions.nextSample, now) >= 0) {
    Sample(now);
  }
}

void BeginLoadConditions(LoadConditions* pConditions) {
  pConditions->span.startSeconds = conditions.lastSampleSeconds;
}

void EndLoadConditions(LoadConditions* pConditions) {
  if (conditions.running) {
    SampleEnd();
  }
  pConditions->span.endSeconds = conditions.lastSampleSeconds;
}

void AddRepeatSpan(LoadConditions* pConditions, const timespec& start, const timespec& end) {
  pConditions->repeatSpans.push_back(
      {.startSeconds = SecondsBetween(conditions.start, start), .endSeconds = SecondsBetween(conditions.start, end)});
}

ConditionsSeries EndConditions() {
  if (!conditions.running) {
    return {};
  }
  SampleEnd();
  CloseSensors();
  conditions.running = false;
  ConditionsSeries series = std::move(conditions.series);
  conditions.series = {};
  return series;
}

ConditionsSeries ConditionsSoFar() {
  return conditions.running && conditions.keepSeries ? conditions.series : ConditionsSeries{};
}

const LatestConditions* LatestConditionsSample() {
  return conditions.running ? &conditions.shown : nullptr;
}

void PrintConditionsSummary(FILE* pStream) {
  if (!conditions.sampledAny) {
    return;
  }
  std::string line = "Conditions: ";
  std::string atStartAndEnd;
  for (const SensorKindShown& shown : shownSensorKinds) {
    if (shown.summary == HIGHEST_AT_START_AND_END) {
      atStartAndEnd += (atStartAndEnd.empty() ? "" : "; ") + AtStartAndEnd(shown.kind);
    }
  }
  line += atStartAndEnd;
  std::string clocks;
  std::string alarms;
  const std::vector<SensorSeries>& sensors = conditions.found.sensors;
  for (size_t i = 0; i < sensors.size(); ++i) {
    if (AmongLowestClocks(i)) {
      clocks += (clocks.empty() ? "" : ", ") + sensors[i].name + " " +
                FormatSensorValue(sensors[i].kind, conditions.lowest[i]);
    }
    if (NamedAsRaised(i)) {
      alarms += (alarms.empty() ? "" : ", ") + sensors[i].name;
    }
  }
  line += clocks.empty() ? "; clocks unknown" : "; lowest clocks " + clocks;
  if (!alarms.empty()) {
    line += "; alarm raised: " + alarms;
  }
  fprintf(pStream, "%s\n", line.c_str());
}
