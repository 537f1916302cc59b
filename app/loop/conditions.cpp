#include "app/loop/conditions.h"

#include "app/figures/conditionsFigures.h"
#include "app/figures/numberText.h"
#include "display/statusLine.h"
#include "platform/clock.h"
#include "platform/sensorSampling.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Room for an hour of samples before the series grows, which it then does
// once in a long while.
constexpr size_t RESERVED_SAMPLES = 3600;
constexpr double SAMPLE_INTERVAL_SECONDS = 1;
// The end of a run asks for a sample of its own, and waits no longer for it:
// a sensor whose read blocks must not hold up the stop.
constexpr double FINAL_SAMPLE_WAIT_SECONDS = 0.1;

struct ConditionsState {
  bool off;         // --no-conditions
  bool running;     // between StartConditions and EndConditions
  bool sampledAny;  // a run was sampled, for its summary
  bool keepSeries;
  timespec start;  // the first sample's
  double lastSampleSeconds;
  uint32_t framesSinceSample;
  bool drawsNothing;  // the process draws no frames: its samples' frame rate is not known
  ConditionsSeries found;  // the sensors, without samples: what the readings below are of
  SensorSample latest;     // its values keep their room, so that a take allocates nothing
  std::vector<SensorLoss> losses;  // taken with the latest, said once
  std::vector<double> first;
  std::vector<double> lowest;
  std::vector<bool> raised;  // alarms raised in any sample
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
    shown.readings[kind.kind] = Picked(kind, conditions.latest.values);
  }
  shown.loadAverage = conditions.latest.loadAverage;
}

// Keeps the latest sample: in the series, when it is kept, and in the
// readings the overlay and the summary show.
void Record() {
  const SensorSample& latest = conditions.latest;
  for (size_t i = 0; i < latest.values.size(); ++i) {
    conditions.lowest[i] = std::fmin(conditions.lowest[i], latest.values[i]);
    conditions.raised[i] = conditions.raised[i] || (RoleOf(i) == ALARM_ROLE && AlarmRaised(latest.values[i]));
  }
  const double seconds = SecondsBetween(conditions.start, latest.takenAt);
  ConditionsSeries& series = conditions.series;
  if (conditions.keepSeries) {
    const double interval = seconds - conditions.lastSampleSeconds;
    series.framesPerSecond.push_back(!series.seconds.empty() && interval > 0 && !conditions.drawsNothing
                                         ? conditions.framesSinceSample / interval
                                         : NAN);
    series.seconds.push_back(seconds);
    series.loadAverage.push_back(latest.loadAverage);
    for (size_t i = 0; i < latest.values.size(); ++i) {
      series.sensors[i].values.push_back(latest.values[i]);
    }
  }
  conditions.lastSampleSeconds = seconds;
  conditions.framesSinceSample = 0;
  TakeShownReadings();
}

// "gridmark: cpu-thermal is no longer read, 4 s into the run: reading it
// took 2000 ms, over the 5 ms a sample may take", once for each sensor lost,
// on a line of its own; and the loss kept with the sensor's readings, at the
// sample that found it.
void SayLosses() {
  for (const SensorLoss& loss : conditions.losses) {
    const SensorSeries& sensor = conditions.found.sensors[loss.sensor];
    conditions.series.sensors[loss.sensor].losses.push_back({conditions.lastSampleSeconds, loss.reason});
    const std::string why =
        loss.reason == SENSOR_TOO_SLOW
            ? FormatNumber("reading it took %.0f ms", loss.readSeconds * 1000) +
                  FormatNumber(", over the %.0f ms a sample may take", SLOW_SENSOR_SECONDS * 1000)
            : LossReasonText(loss.reason);
    StatusLineEnd();
    fprintf(stderr, "gridmark: %s, %.0f s into the run: %s%s\n",
            LostSensorSubject(sensor.name, sensor.kind, loss.reason).c_str(), conditions.lastSampleSeconds,
            why.c_str(), RoleOf(loss.sensor) == ALARM_ROLE ? "; an alarm raised from now on would go unseen" : "");
  }
  conditions.losses.clear();
}

// Takes the latest sample when there is a new one; never waits.
void TakeLatest() {
  if (TakeLatestSample(&conditions.latest, &conditions.losses)) {
    Record();
    SayLosses();
  }
}

// Seconds since the run's first sample, on the clock the samples are timed by.
double RunSeconds() {
  return conditions.running ? SecondsBetween(conditions.start, MonotonicNow()) : 0;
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
  const double end = HighestOfKind(conditions.found, conditions.latest.values, kind);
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
  conditions.latest = StartSensorSampling(pRoot != nullptr && *pRoot != '\0' ? pRoot : "/sys", "/proc",
                                          SAMPLE_INTERVAL_SECONDS, &slow);
  for (const std::string& name : slow) {
    fprintf(stderr,
            "gridmark: %s is not read: reading it takes over %.0f ms, which would hold up every other sensor's "
            "sample\n",
            name.c_str(), SLOW_SENSOR_SECONDS * 1000);
  }
  const std::vector<SensorDescription>& sensors = SensorDescriptions();
  conditions.found = {.sampled = true, .seconds = {}, .framesPerSecond = {}, .loadAverage = {}, .sensors = {}};
  for (const SensorDescription& sensor : sensors) {
    conditions.found.sensors.push_back(
        {.name = sensor.name, .kind = sensor.kind, .governor = sensor.governor, .values = {}});
  }
  conditions.series = conditions.found;
  conditions.losses.clear();
  conditions.losses.reserve(sensors.size());
  conditions.lowest.assign(sensors.size(), NAN);
  conditions.raised.assign(sensors.size(), false);
  conditions.keepSeries = keepSeries;
  if (keepSeries) {
    ReserveSeries();
  }
  conditions.running = true;
  conditions.sampledAny = true;
  conditions.start = conditions.latest.takenAt;
  conditions.lastSampleSeconds = 0;
  conditions.framesSinceSample = 0;
  Record();
  conditions.first = conditions.latest.values;
}

void TakeConditionsWithoutFrames() {
  conditions.drawsNothing = true;
  if (conditions.running) {
    TakeLatest();
  }
}

void TickConditions() {
  conditions.framesSinceSample += 1;
  if (conditions.running) {
    TakeLatest();
  }
}

void BeginLoadConditions(LoadConditions* pConditions) {
  pConditions->span.startSeconds = RunSeconds();
}

void EndLoadConditions(LoadConditions* pConditions) {
  if (conditions.running) {
    TakeLatest();
  }
  pConditions->span.endSeconds = RunSeconds();
}

void AddRepeatSpan(LoadConditions* pConditions, const timespec& start, const timespec& end) {
  pConditions->repeatSpans.push_back(
      {.startSeconds = SecondsBetween(conditions.start, start), .endSeconds = SecondsBetween(conditions.start, end)});
}

ConditionsSeries EndConditions() {
  if (!conditions.running) {
    return {};
  }
  const uint32_t before = conditions.latest.number;
  TakeFinalSample(FINAL_SAMPLE_WAIT_SECONDS, &conditions.latest, &conditions.losses);
  if (conditions.latest.number != before) {
    Record();
    SayLosses();
  }
  StopSensorSampling();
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
