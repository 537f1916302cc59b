// The machine's sensors, read from trees that stand for /sys, and what a
// run's samples say of its loads: the marks, the warnings, a stress run's
// verdict.

#include "app/figures/conditionsFigures.h"
#include "app/figures/runFigures.h"
#include "app/records/conditions.h"
#include "app/records/load.h"
#include "app/records/run.h"
#include "app/records/stress.h"
#include "platform/sensors.h"
#include "tests/sysfsFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double UNKNOWN = NAN;

struct Reading {
  const char* pName;
  SensorKind kind;
  const char* pGovernor;
  double value;
};

std::vector<double> ReadAll(std::vector<SensorLoss>* pLosses) {
  std::vector<double> values(SensorDescriptions().size());
  ReadSensors(values.data(), pLosses);
  return values;
}

void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

class Sensors : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeSysfsFolder();
    sys = root + "/sys";
    proc = root + "/proc";
    fs::create_directories(sys);
    WriteText(proc + "/loadavg", "0.52 0.58 0.59 1/123 4567\n");
  }
  void TearDown() override {
    CloseSensors();
    RemoveSysfsTree(root);
  }
  void Find() {
    std::vector<std::string> slow;
    FindSensors(sys.c_str(), proc.c_str(), &slow);
    EXPECT_TRUE(slow.empty());
  }
  void ExpectReadings(const std::vector<Reading>& expected) {
    const std::vector<SensorDescription>& found = SensorDescriptions();
    const std::vector<double> values = ReadAll(&losses);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].pName);
      EXPECT_EQ(found[i].name, expected[i].pName);
      EXPECT_EQ(found[i].kind, expected[i].kind);
      EXPECT_EQ(found[i].governor, expected[i].pGovernor);
      if (std::isnan(expected[i].value)) {
        EXPECT_TRUE(std::isnan(values[i])) << values[i];
      } else {
        EXPECT_NEAR(values[i], expected[i].value, 1e-9);
      }
    }
  }
  std::string root;
  std::string sys;
  std::string proc;
  std::vector<SensorLoss> losses;  // of every read
};

const std::vector<Reading> piReadings = {{"cpu-thermal", TEMPERATURE_SENSOR, "", 47.25},
                                         {"cpu0-3", CPU_CLOCK_SENSOR, "ondemand", 2400},
                                         {"v3d", DEVICE_CLOCK_SENSOR, "simple_ondemand", 960},
                                         {"under-voltage", ALARM_SENSOR, "", 0}};

// Each sensor once (a thermal zone's hwmon twin is left out), in the kinds'
// order, named as a user knows it, in its kind's unit.
TEST_F(Sensors, EachMachineShowsWhatItOffers) {
  const struct {
    const char* pMachine;
    void (*pMake)(const std::string& root);
    std::vector<Reading> readings;
  } machines[] = {
      {"Raspberry Pi 5", MakePiTree, piReadings},
      {"desktop",
       MakeDesktopTree,
       {{"acpitz 0", TEMPERATURE_SENSOR, "", 27.8},
        {"acpitz 1", TEMPERATURE_SENSOR, "", 29.8},
        {"x86_pkg_temp", TEMPERATURE_SENSOR, "", 55},
        {"coretemp Package id 0", TEMPERATURE_SENSOR, "", 55},
        {"coretemp Core 0", TEMPERATURE_SENSOR, "", 52},
        {"amdgpu edge", TEMPERATURE_SENSOR, "", 48},
        {"nvme Composite", TEMPERATURE_SENSOR, "", 38.85},
        {"cpu0", CPU_CLOCK_SENSOR, "powersave", 3400},
        {"cpu1", CPU_CLOCK_SENSOR, "powersave", 800},
        {"cpu2", CPU_CLOCK_SENSOR, "powersave", 4100},
        {"cpu3", CPU_CLOCK_SENSOR, "powersave", 1200},
        {"amdgpu PPT", POWER_SENSOR, "", 45.2}}},
      {"a machine that offers nothing (a VM)", [](const std::string&) {}, {}},
  };
  for (const auto& machine : machines) {
    SCOPED_TRACE(machine.pMachine);
    fs::remove_all(sys);
    fs::create_directories(sys);
    machine.pMake(sys);
    Find();
    ExpectReadings(machine.readings);
    EXPECT_DOUBLE_EQ(ReadLoadAverage(), 0.52);
  }
  // No /sys and no /proc: everything unknown, nothing fails.
  std::vector<std::string> slow;
  FindSensors((root + "/none").c_str(), (root + "/none").c_str(), &slow);
  EXPECT_TRUE(SensorDescriptions().empty());
  EXPECT_TRUE(std::isnan(ReadLoadAverage()));
}

// A device that goes away, or a file that reads as no value of its kind, at
// two samples in a row makes that sensor lost, unknown for good and reported
// once: a device back under the same name may be another one. At one sample
// alone (a file caught as it is rewritten) it is unknown for that sample
// only, unless the device it was read from is gone. The others read on.
TEST_F(Sensors, ASensorFailingTwiceInARowIsLostOnceAndForGood) {
  const struct {
    const char* pWhat;
    size_t sensor;
    void (*pBreak)(const std::string& sys);
    void (*pMend)(const std::string& sys);
    bool backAfterOneFailedRead;
  } cases[] = {
      {"the temperature's file removed", 0, [](const std::string& s) { fs::remove(fs::path(s) / PI_TEMPERATURE); },
       [](const std::string& s) { SetSysfsValue(s, PI_TEMPERATURE, "47250\n"); }, true},
      {"the clock reading words", 1, [](const std::string& s) { SetSysfsValue(s, PI_CPU_CLOCK, "fast\n"); },
       [](const std::string& s) { SetSysfsValue(s, PI_CPU_CLOCK, "2400000\n"); }, true},
      {"the clock reading nothing", 1, [](const std::string& s) { SetSysfsValue(s, PI_CPU_CLOCK, ""); },
       [](const std::string& s) { SetSysfsValue(s, PI_CPU_CLOCK, "2400000\n"); }, true},
      {"the alarm out of its range", 3, [](const std::string& s) { SetSysfsValue(s, PI_ALARM, "2\n"); },
       [](const std::string& s) { SetSysfsValue(s, PI_ALARM, "0\n"); }, true},
      {"the GPU's device gone and back",
       2,
       [](const std::string& s) {
         fs::remove_all(fs::path(s) / "devices/platform/axi/1002000000.v3d/devfreq/1002000000.v3d");
       },
       [](const std::string& s) {
         WriteText(s + "/devices/platform/axi/1002000000.v3d/devfreq/1002000000.v3d/cur_freq", "960000000\n");
       },
       false},
  };
  for (const auto& breakage : cases) {
    SCOPED_TRACE(breakage.pWhat);
    std::vector<Reading> broken = piReadings;
    broken[breakage.sensor].value = UNKNOWN;
    for (int failedReads = 1; failedReads <= 2; ++failedReads) {
      SCOPED_TRACE(failedReads);
      fs::remove_all(sys);
      fs::create_directories(sys);
      MakePiTree(sys);
      Find();
      ExpectReadings(piReadings);
      breakage.pBreak(sys);
      for (int read = 0; read < failedReads; ++read) {
        ExpectReadings(broken);
      }
      breakage.pMend(sys);
      const bool back = failedReads == 1 && breakage.backAfterOneFailedRead;
      for (int read = 0; read < 2; ++read) {
        ExpectReadings(back ? piReadings : broken);
      }
      if (back) {
        EXPECT_TRUE(losses.empty());
      } else {
        ASSERT_EQ(losses.size(), 1u);
        EXPECT_EQ(losses[0].sensor, breakage.sensor);
        EXPECT_EQ(losses[0].reason, SENSOR_UNREADABLE);
      }
      losses.clear();
    }
  }
  // The load average alike: one failed read is retried, two lose it.
  for (int failedReads = 1; failedReads <= 2; ++failedReads) {
    Find();
    for (int read = 0; read < failedReads; ++read) {
      WriteText(proc + "/loadavg", "busy\n");
      EXPECT_TRUE(std::isnan(ReadLoadAverage()));
    }
    WriteText(proc + "/loadavg", "0.52 0.58 0.59 1/123 4567\n");
    EXPECT_EQ(std::isnan(ReadLoadAverage()), failedReads == 2);
  }
}

// What no kernel writes, a tree made by hand may hold: none of it is read,
// nothing waits on a FIFO, and no name brings control codes along.
TEST_F(Sensors, OddFilesAreLeftOutWithoutWaiting) {
  const std::string zones = sys + "/class/thermal/";
  WriteText(zones + "thermal_zone0/type", "fifo\n");
  ASSERT_EQ(mkfifo((zones + "thermal_zone0/temp").c_str(), 0600), 0);
  WriteText(zones + "thermal_zone1/type", "words\n");
  WriteText(zones + "thermal_zone1/temp", "N/A\n");
  WriteText(zones + "thermal_zone2/type", "linked\n");
  WriteText(zones + "elsewhere", "40000\n");
  fs::create_symlink("../elsewhere", zones + "thermal_zone2/temp");
  WriteText(zones + "thermal_zone3/type", "fine\n");
  WriteText(zones + "thermal_zone3/temp", "30000\n");
  WriteText(zones + "thermal_zone4/type", "scorching\n");
  WriteText(zones + "thermal_zone4/temp", "900000\n");
  WriteText(zones + "thermal_zoneX/temp", "30000\n");
  fs::create_directories(sys + "/devices/system/cpu/cpu0");
  fs::create_directory_symlink("../cpufreq/nowhere", sys + "/devices/system/cpu/cpu0/cpufreq");
  WriteText(sys + "/class/hwmon/hwmon0/name", "evil\x1b[31m\n");
  WriteText(sys + "/class/hwmon/hwmon0/temp1_input", "1000\n");
  WriteText(sys + "/class/devfreq/gpu/cur_freq", "-5\n");
  Find();
  ExpectReadings({{"fine", TEMPERATURE_SENSOR, "", 30}, {"evil?[31m temp1", TEMPERATURE_SENSOR, "", 1}});
}

// However many zones a machine has, every one is found, and the GPU's own
// sensor after them still is: none is left out unsaid.
TEST_F(Sensors, EverySensorIsFoundHoweverMany) {
  for (int zones : {63, 64, 65, 300}) {
    SCOPED_TRACE(zones);
    fs::remove_all(sys);
    for (int i = 0; i < zones; ++i) {
      const std::string zone = sys + "/class/thermal/thermal_zone" + std::to_string(i);
      WriteText(zone + "/type", "zone\n");
      WriteText(zone + "/temp", "30000\n");
    }
    WriteText(sys + "/class/hwmon/hwmon0/name", "amdgpu\n");
    WriteText(sys + "/class/hwmon/hwmon0/temp1_label", "edge\n");
    WriteText(sys + "/class/hwmon/hwmon0/temp1_input", "95000\n");
    Find();
    const std::vector<SensorDescription>& found = SensorDescriptions();
    ASSERT_EQ(found.size(), static_cast<size_t>(zones) + 1);
    EXPECT_EQ(found.back().name, "amdgpu edge");
    EXPECT_DOUBLE_EQ(ReadAll(&losses).back(), 95);
  }
}

TEST(SensorNames, CpusSharingAClockAreNamedTogether) {
  const struct {
    std::vector<unsigned> cpus;
    const char* pName;
  } cases[] = {{{0}, "cpu0"}, {{0, 1, 2, 3}, "cpu0-3"}, {{4, 5, 6, 7}, "cpu4-7"}, {{0, 2, 4}, "cpu0,2,4"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CpuListName(c.cpus), c.pName);
  }
}

// ---------------------------------------------------------------------------
// What the samples say

// Seven samples a second apart: a CPU clock that dips by 4.2 % (no mark) and
// later by 5.4 %, an alarm raised once, the load average once above the two
// CPUs, a temperature that goes unknown at the end.
ConditionsSeries SampleSeries() {
  ConditionsSeries series = {true, {0, 1, 2, 3, 4, 5, 6}, std::vector<double>(7, UNKNOWN),
                             {1, 1, 1, 2.5, 1, 1, 1}, {}};
  series.sensors = {{"cpu-thermal", TEMPERATURE_SENSOR, "", {40, 41, 43, 42, 44, 45, UNKNOWN}},
                    {"cpu0-3", CPU_CLOCK_SENSOR, "ondemand", {2400, 2400, 2300, 2400, 2270, 2400, 2400}},
                    {"v3d", DEVICE_CLOCK_SENSOR, "simple_ondemand", {960, 960, 960, 960, 960, 960, 960}},
                    {"under-voltage", ALARM_SENSOR, "", {0, 0, 0, 0, 0, 1, 0}}};
  return series;
}

TEST(ConditionsFigures, SpansAreMarkedForAlarmsClockDropsAndABusyMachine) {
  const ConditionsSeries series = SampleSeries();
  const struct {
    TimeSpan span;
    bool alarm;
    bool dropped;
    bool busy;
    double coolest;
    double hottest;
  } cases[] = {
      {{0, 2}, false, false, false, 40, 43},  // 4.2 % below the start is no drop
      {{3, 3}, false, false, true, 42, 42},
      {{4, 4.5}, false, true, false, 44, 44},
      {{5, 5}, true, false, false, 45, 45},
      {{5.2, 5.8}, true, false, false, 45, 45},  // no sample within: the last before it
      {{6, 6}, false, false, false, UNKNOWN, UNKNOWN},
      {{-2, -1}, false, false, false, UNKNOWN, UNKNOWN},  // before any sample
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.span.startSeconds) + " to " + std::to_string(c.span.endSeconds));
    const ConditionsFigures figures = FiguresOfSpan(series, c.span, 2);
    EXPECT_EQ(figures.alarmsRaised, c.alarm ? std::vector<size_t>{3} : std::vector<size_t>{});
    EXPECT_EQ(figures.clocksDropped, c.dropped ? std::vector<size_t>{1} : std::vector<size_t>{});
    EXPECT_EQ(figures.busy, c.busy);
    EXPECT_EQ(figures.warned, c.alarm || c.dropped || c.busy);
    EXPECT_TRUE(figures.coolest == c.coolest || (std::isnan(figures.coolest) && std::isnan(c.coolest)));
    EXPECT_TRUE(figures.hottest == c.hottest || (std::isnan(figures.hottest) && std::isnan(c.hottest)));
  }
  // With more CPUs than the load average, no machine was busy.
  EXPECT_FALSE(FiguresOfSpan(series, {3, 3}, 4).busy);
  // A run that sampled nothing knows nothing, and warns of nothing.
  const ConditionsFigures none = FiguresOfSpan({false, {}, {}, {}, {}}, {0, 10}, 2);
  EXPECT_FALSE(none.warned);
  EXPECT_TRUE(std::isnan(none.hottest));
}

// Each table's cells of a stretch, as the kinds' rows ask for them: a range
// that collapses where its ends agree (but the report's temperature, which
// keeps both), means named, alarms raised said or named, "-" for unknown, and
// a printed table's mark after its first cell.
TEST(ConditionsFigures, TablesSayEachKindAsItsRowAsks) {
  ConditionsSeries series = SampleSeries();
  series.sensors.push_back({"amdgpu PPT", POWER_SENSOR, "", {40, 41, 42, 43, 44, 45, 46}});
  const struct {
    TimeSpan span;
    std::vector<std::string> pageLoads;
    std::vector<std::string> loopTable;
  } cases[] = {
      {{3, 6},
       {"42.0 - 45.0 C", "2270 - 2400 MHz", "960 MHz", "amdgpu PPT 44.50 W", "under-voltage"},
       {"45.0 C!", "2270 MHz", "960 MHz", "raised"}},
      {{0, 0},
       {"40.0 - 40.0 C", "2400 MHz", "960 MHz", "amdgpu PPT 40.00 W", "-"},
       {"40.0 C ", "2400 MHz", "960 MHz", "-"}},
      {{6, 6}, {"-", "2400 MHz", "960 MHz", "amdgpu PPT 46.00 W", "-"}, {"- ", "2400 MHz", "960 MHz", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.span.startSeconds) + " to " + std::to_string(c.span.endSeconds));
    const ConditionsFigures figures = FiguresOfSpan(series, c.span, 2);
    EXPECT_EQ(ConditionsCells(series, figures, &SensorKindShown::pageLoads), c.pageLoads);
    EXPECT_EQ(MarkedConditionsCells(series, figures, &SensorKindShown::loopTable), c.loopTable);
  }
  // A run that sampled nothing has its columns all the same, each unknown.
  const ConditionsSeries none = {false, {}, {}, {}, {}};
  EXPECT_EQ(ConditionsCells(none, FiguresOfSpan(none, {0, 1}, 2), &SensorKindShown::pageLoops),
            std::vector<std::string>(ConditionsHeaders(&SensorKindShown::pageLoops).size(), "-"));
}

// A run of loads with one frame per repeat at the given frame rates, spanning
// the given seconds of the samples; the repeats from completeRepeats on were
// cut short by a stop.
struct LoadSketch {
  const char* pName;
  std::vector<double> repeatFps;
  TimeSpan span;
  size_t completeRepeats = SIZE_MAX;
};

RunResults SketchedRun(const std::vector<LoadSketch>& loads, const ConditionsSeries& series, uint32_t stressLoops) {
  RunResults results = {};
  results.system.cpuCount = 2;
  results.conditions = series;
  results.stress.loops = stressLoops;
  for (const LoadSketch& sketch : loads) {
    LoadResult load = {};
    load.name = sketch.pName;
    load.conditions.span = sketch.span;
    const double step = (sketch.span.endSeconds - sketch.span.startSeconds) / sketch.repeatFps.size();
    for (size_t i = 0; i < sketch.repeatFps.size(); ++i) {
      load.repeats.push_back({{1e6 / sketch.repeatFps[i]}, i < sketch.completeRepeats, ""});
      const double start = sketch.span.startSeconds + step * i;
      load.conditions.repeatSpans.push_back({start, start + step});
    }
    results.loads.push_back(load);
  }
  ComputeResultStatistics(&results);
  return results;
}

TEST(ConditionsFigures, WarningsNameTheLoadsAndTheSensors) {
  const RunResults run = SketchedRun({{"calm", {60}, {0, 2}}, {"shared", {60}, {2, 3}}, {"hot", {60}, {3, 6}}},
                                     SampleSeries(), 0);
  const std::vector<std::string> warnings = ConditionsWarnings(run);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "an alarm was raised while hot ran (under-voltage); the board may have slowed itself down.");
  EXPECT_EQ(warnings[1],
            "a clock fell more than 5 % below its value at the start of the run while hot ran (cpu0-3 from 2400 MHz "
            "to 2270 MHz); the machine throttled, or its governor (ondemand) lowered the clock for want of work.");
  EXPECT_EQ(warnings[2],
            "the load average exceeded the 2 CPUs while shared, hot ran (up to 2.50); other work shared the machine.");
  const auto runTableCells = [&run](size_t load) {
    return MarkedConditionsCells(run.conditions, run.loads[load].conditions.figures, &SensorKindShown::runTable);
  };
  EXPECT_EQ(runTableCells(0), std::vector<std::string>{"43.0 C "});
  EXPECT_EQ(runTableCells(2), std::vector<std::string>{"45.0 C!"});
  EXPECT_TRUE(ConditionsWarnings(SketchedRun({{"calm", {60}, {0, 2}}}, SampleSeries(), 0)).empty());
}

// A sensor lost mid-run is warned of once, with when and why. A lost alarm
// marks each stretch with a reading it left unknown, as no run can be known
// free of an alarm it could not read; a reading unknown once, and the
// readings of a later round that found the alarm again, mark nothing.
TEST(ConditionsFigures, ALostAlarmMarksTheStretchesItLeftUnknown) {
  ConditionsSeries series = SampleSeries();
  series.sensors[3].values = {0, UNKNOWN, 0, UNKNOWN, UNKNOWN, UNKNOWN, 0};
  series.sensors[3].losses = {{3, SENSOR_UNREADABLE}};
  series.sensors[0].losses = {{6, SENSOR_TOO_SLOW}};
  const struct {
    TimeSpan span;
    bool alarmLost;
  } cases[] = {{{0, 2}, false}, {{3, 3}, true}, {{5, 5.5}, true}, {{6, 6}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.span.startSeconds) + " to " + std::to_string(c.span.endSeconds));
    const ConditionsFigures figures = FiguresOfSpan(series, c.span, 4);
    EXPECT_EQ(figures.alarmsLost, c.alarmLost ? std::vector<size_t>{3} : std::vector<size_t>{});
    EXPECT_EQ(figures.warned, c.alarmLost);
  }
  const RunResults run =
      SketchedRun({{"calm", {60}, {0, 2}}, {"late", {60}, {5, 5.5}}, {"again", {60}, {6, 6}}}, series, 0);
  EXPECT_EQ(ConditionsWarnings(run),
            (std::vector<std::string>{
                "cpu-thermal is no longer read 6 s into the run (reading it took over 5 ms): its readings from then "
                "on are unknown.",
                "the under-voltage alarm can no longer be read 3 s into the run (it is gone or reads as no value): an "
                "alarm raised from then on, while late ran, would not show."}));
}

TEST(Stress, StabilityIsTheSlowestCompleteLoopOverTheFastest) {
  const struct {
    std::vector<double> loopFps;
    size_t completeLoops;  // the rest were cut short
    double stabilityPercent;
    StressVerdict verdict;
    uint32_t slowestLoop;
    uint32_t fastestLoop;
    uint32_t fellAtLoop;
  } cases[] = {
      {{60, 60, 59}, 3, 98.33, PASSED, 3, 1, 0},
      {{62, 61, 58, 55}, 4, 88.71, FAILED, 4, 1, 3},  // 61 is within 97 % of 62, 58 is not
      {{50, 60, 60}, 3, 83.33, FAILED, 1, 2, 0},      // slow at first: the frame rate never fell
      // A loop cut short is fast or slow by chance: it neither sets the
      // fastest nor the slowest, nor falls.
      {{60, 59, 120}, 2, 98.33, PASSED, 2, 1, 0},
      {{60, 60, 10}, 2, 100, PASSED, 1, 1, 0},
      // Fewer than two complete loops compare nothing.
      {{60}, 1, NAN, NO_VERDICT, 0, 0, 0},
      {{60, 30}, 1, NAN, NO_VERDICT, 0, 0, 0},
      {{30}, 0, NAN, NO_VERDICT, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.loopFps) + ", complete " + std::to_string(c.completeLoops));
    const StressResult stress = SketchedRun({{"kid", c.loopFps, {0, 6}, c.completeLoops}}, SampleSeries(), 20).stress;
    EXPECT_EQ(stress.completeLoops, c.completeLoops);
    EXPECT_EQ(std::isnan(stress.stabilityPercent), std::isnan(c.stabilityPercent));
    if (!std::isnan(c.stabilityPercent)) {
      EXPECT_NEAR(stress.stabilityPercent, c.stabilityPercent, 0.01);
    }
    EXPECT_EQ(stress.verdict, c.verdict);
    EXPECT_EQ(stress.slowestLoop, c.slowestLoop);
    EXPECT_EQ(stress.fastestLoop, c.fastestLoop);
    EXPECT_EQ(stress.fellAtLoop, c.fellAtLoop);
  }
  // Counted from the first loop's start: the clock dropped at 4 s, the alarm
  // rose at 5 s.
  const StressResult stress = SketchedRun({{"kid", {60, 60, 60}, {1, 7}}}, SampleSeries(), 3).stress;
  EXPECT_DOUBLE_EQ(stress.firstClockDropSeconds, 3);
  EXPECT_EQ(stress.firstClockDropSensor, "cpu0-3");
  EXPECT_DOUBLE_EQ(stress.firstAlarmSeconds, 4);
  EXPECT_EQ(stress.firstAlarmSensor, "under-voltage");
  const StressResult calm = SketchedRun({{"kid", {60, 60}, {0, 1}}}, SampleSeries(), 2).stress;
  EXPECT_TRUE(std::isnan(calm.firstClockDropSeconds) && std::isnan(calm.firstAlarmSeconds));
}

}  // namespace
