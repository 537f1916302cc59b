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
  std::vector<SensorKind> kinds;  // per sensor
  std::vector<std::string> names;
  std::vector<double> latest;
  std::vector<double> first;
  std::vector<double> lowest;
  std::vector<bool> raised;  // alarms raised in any sample
  double latestLoadAverage;
  size_t deviceClock;        // the device clock the overlay shows; kinds.size() for none
  LatestConditions shown;    // what the overlay shows of the latest sample
  ConditionsSeries series;
};

ConditionsState conditions = {};

// The hottest of the temperatures in the readings; NaN for none known.
double Hottest(const std::vector<double>& readings) {
  double hottest = NAN;
  for (size_t i = 0; i < readings.size(); ++i) {
    if (conditions.kinds[i] == TEMPERATURE_SENSOR) {
      hottest = std::fmax(hottest, readings[i]);
    }
  }
  return hottest;
}

// The sensor of that kind with the lowest reading; kinds.size() for none.
size_t LowestOfKind(const std::vector<double>& readings, SensorKind kind) {
  size_t lowest = conditions.kinds.size();
  for (size_t i = 0; i < readings.size(); ++i) {
    if (conditions.kinds[i] == kind && !std::isnan(readings[i]) &&
        (lowest == conditions.kinds.size() || readings[i] < readings[lowest])) {
      lowest = i;
    }
  }
  return lowest;
}

bool AlarmUp(const std::vector<double>& readings) {
  for (size_t i = 0; i < readings.size(); ++i) {
    if (conditions.kinds[i] == ALARM_SENSOR && readings[i] == 1) {
      return true;
    }
  }
  return false;
}

void TakeShownReadings() {
  const std::vector<double>& latest = conditions.latest;
  const size_t cpu = LowestOfKind(latest, CPU_CLOCK_SENSOR);
  const bool device = conditions.deviceClock < latest.size();
  LatestConditions& shown = conditions.shown;
  shown.sample += 1;
  shown.hottest = Hottest(latest);
  shown.lowestCpuClock = cpu < latest.size() ? latest[cpu] : NAN;
  shown.pDeviceClockName = device ? &conditions.names[conditions.deviceClock] : nullptr;
  shown.deviceClock = device ? latest[conditions.deviceClock] : NAN;
  shown.loadAverage = conditions.latestLoadAverage;
  shown.alarmRaised = AlarmUp(latest);
}

void Sample(const timespec& now) {
  ReadSensors(conditions.latest.data());
  conditions.latestLoadAverage = ReadLoadAverage();
  for (size_t i = 0; i < conditions.latest.size(); ++i) {
    conditions.lowest[i] = std::fmin(conditions.lowest[i], conditions.latest[i]);
    conditions.raised[i] = conditions.raised[i] || (conditions.kinds[i] == ALARM_SENSOR && conditions.latest[i] == 1);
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

// The first device clock.
void ChooseDeviceClock(const std::vector<SensorDescription>& sensors) {
  conditions.deviceClock = sensors.size();
  for (size_t i = 0; i < sensors.size(); ++i) {
    if (sensors[i].kind == DEVICE_CLOCK_SENSOR) {
      conditions.deviceClock = i;
      return;
    }
  }
}

// "unknown" rather than "-" in a sentence.
std::string SpokenTemperature(double celsius) {
  return std::isnan(celsius) ? "unknown" : FormatTemperature(celsius);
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
  conditions.kinds.clear();
  conditions.names.clear();
  conditions.series = {.sampled = true, .seconds = {}, .framesPerSecond = {}, .loadAverage = {}, .sensors = {}};
  for (const SensorDescription& sensor : sensors) {
    conditions.kinds.push_back(sensor.kind);
    conditions.names.push_back(sensor.name);
    conditions.series.sensors.push_back(
        {.name = sensor.name, .kind = sensor.kind, .governor = sensor.governor, .values = {}});
  }
  conditions.latest.assign(sensors.size(), NAN);
  conditions.lowest.assign(sensors.size(), NAN);
  conditions.raised.assign(sensors.size(), false);
  ChooseDeviceClock(sensors);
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
  const double startHottest = Hottest(conditions.first);
  const double endHottest = Hottest(conditions.latest);
  std::string line = "Conditions: ";
  line += std::isnan(startHottest) && std::isnan(endHottest)
              ? "temperature unknown"
              : SpokenTemperature(startHottest) + " at the start, " + SpokenTemperature(endHottest) + " at the end";
  // The lowest CPU clock, and every device's.
  std::string clocks;
  const std::vector<std::string>& names = conditions.names;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool shown = conditions.kinds[i] == DEVICE_CLOCK_SENSOR ||
                       (conditions.kinds[i] == CPU_CLOCK_SENSOR && i == LowestOfKind(conditions.lowest, CPU_CLOCK_SENSOR));
    if (shown && !std::isnan(conditions.lowest[i])) {
      clocks += (clocks.empty() ? "" : ", ") + names[i] + " " +
                FormatSensorValue(conditions.kinds[i], conditions.lowest[i]);
    }
  }
  line += clocks.empty() ? "; clocks unknown" : "; lowest clocks " + clocks;
  std::string alarms;
  for (size_t i = 0; i < names.size(); ++i) {
    if (conditions.raised[i]) {
      alarms += (alarms.empty() ? "" : ", ") + names[i];
    }
  }
  if (!alarms.empty()) {
    line += "; alarm raised: " + alarms;
  }
  fprintf(pStream, "%s\n", line.c_str());
}
