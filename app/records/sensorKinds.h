#pragma once

// How each kind of sensor is shown, one row per kind. platform/sensors.h's
// own table says what a kind is called, its unit and how its files give it;
// this one says what its readings mean and where they show: the overlay's
// row, the --frames summary line, the printed tables, the CSV's columns and
// the report's chart and tables. Everything that shows conditions reads the
// row, so a new kind is its two rows and the code that finds its sensors.

#include "platform/sensors.h"

// What a kind's readings stand for beyond their values.
enum SensorRole {
  FIRST_SENSOR_ROLE = 0,
  MEASURE_ROLE = 0,  // a reading, and no more
  HEAT_ROLE,         // its readings make a stretch's coolest and hottest
  CLOCK_ROLE,        // one that falls CLOCK_DROP_PERCENT below its first reading marks the loads it fell in
  ALARM_ROLE,        // raised at 1, which marks the loads it rose in; reads "raised" or "not raised"
  NUM_SENSOR_ROLES
};

// Which reading of a kind's sensors stands for the kind where one figure
// does.
enum SensorPick {
  FIRST_SENSOR_PICK = 0,
  NOT_PICKED = 0,
  HIGHEST_PICKED,  // the highest of them
  LOWEST_PICKED,
  FIRST_PICKED,  // the first sensor's, under its own name; none when the kind has no sensor
  NUM_SENSOR_PICKS
};

// The overlay's row: "TEMP 52.3C CPU 1500MHZ V3D 500MHZ LOAD 1.52 ALARM".
// Each picked kind shows its label (the sensor's name for FIRST_PICKED) and
// its reading in capitals, number and unit joined; the load average follows;
// then the label of each alarm kind that is raised.
struct OverlayPart {
  SensorPick pick;
  const char* pLabel;
};

// The --frames summary line: "Conditions: 47.2 C at the start, 47.2 C at
// the end; lowest clocks cpu0-3 2400 MHz, v3d 960 MHz; alarm raised:
// under-voltage", its parts in this order.
enum SummaryPart {
  FIRST_SUMMARY_PART = 0,
  NOT_SUMMARISED = 0,
  HIGHEST_AT_START_AND_END,  // the highest reading at the run's first and last samples
  LOWEST_AMONG_CLOCKS,       // in "lowest clocks": the sensor whose lowest reading is the lowest of the kind
  EACH_AMONG_CLOCKS,         // in "lowest clocks": every sensor, with its lowest reading
  NAMED_WHEN_RAISED,         // "alarm raised: " and the sensors that were
  NUM_SUMMARY_PARTS
};

// What a table's cell of a kind says of a stretch of the run.
enum ConditionsCellKind {
  FIRST_CONDITIONS_CELL_KIND = 0,
  NO_CELL = 0,
  HIGHEST_CELL,            // "47.2 C": the highest reading of the kind's sensors
  LOWEST_CELL,             // "1200 MHz"
  RANGE_CELL,              // "1200 - 1500 MHz", one figure where the two agree
  LOWEST_TO_HIGHEST_CELL,  // "45.0 - 47.2 C", both figures even where they agree
  MEANS_CELL,              // "amdgpu PPT 45.20 W, ...": each sensor's mean, named
  RAISED_CELL,             // "raised", or "-"
  RAISED_NAMES_CELL,       // the sensors that were raised, or "-"
  NUM_CONDITIONS_CELL_KINDS
};

// A kind's column in a table; none where pHeader is null.
struct ConditionsColumn {
  const char* pHeader;
  ConditionsCellKind cell;
};

// Of each load in the CSV: the lowest and the highest reading over the
// kind's sensors, and the sum of their means; no column where null.
struct CsvColumns {
  const char* pLowest;
  const char* pHighest;
  const char* pSumOfMeans;
};

// The report's chart of the conditions over the run.
enum ChartPlace {
  FIRST_CHART_PLACE = 0,
  NOT_CHARTED = 0,
  TEMPERATURE_PANEL,  // a line of the highest reading of each sample
  CLOCK_PANEL,        // a line per sensor, named beside the panel
  ALARM_BANDS,        // a band across the panels at each sample raised
  NUM_CHART_PLACES
};

struct SensorKindShown {
  SensorKind kind;  // its row in platform/sensors.h's sensorKinds
  SensorRole role;
  const char* pNumberFormat;  // a reading's number, before the unit; null for an alarm
  OverlayPart overlay;
  SummaryPart summary;
  ConditionsColumn runTable;    // the printed table of a run's loads, "!" after the first
  ConditionsColumn loopTable;   // the printed table of a stress run's loops, likewise
  CsvColumns csv;
  ChartPlace chart;
  ConditionsColumn pageLoads;  // the report's table of each load's conditions
  ConditionsColumn pageLoops;  // the report's table of a stress run's loops
};

inline constexpr SensorKindShown shownSensorKinds[NUM_SENSOR_KINDS] = {
    {.kind = TEMPERATURE_SENSOR,
     .role = HEAT_ROLE,
     .pNumberFormat = "%.1f",
     .overlay = {HIGHEST_PICKED, "TEMP"},
     .summary = HIGHEST_AT_START_AND_END,
     .runTable = {"max temp", HIGHEST_CELL},
     .loopTable = {"max temp", HIGHEST_CELL},
     .csv = {.pLowest = "temperature_lowest_c", .pHighest = "temperature_highest_c", .pSumOfMeans = nullptr},
     .chart = TEMPERATURE_PANEL,
     .pageLoads = {"temperature", LOWEST_TO_HIGHEST_CELL},
     .pageLoops = {"hottest", HIGHEST_CELL}},
    {.kind = CPU_CLOCK_SENSOR,
     .role = CLOCK_ROLE,
     .pNumberFormat = "%.0f",
     .overlay = {LOWEST_PICKED, "CPU"},
     .summary = LOWEST_AMONG_CLOCKS,
     .runTable = {nullptr, NO_CELL},
     .loopTable = {"min CPU clock", LOWEST_CELL},
     .csv = {.pLowest = "cpu_clock_lowest_mhz", .pHighest = "cpu_clock_highest_mhz", .pSumOfMeans = nullptr},
     .chart = CLOCK_PANEL,
     .pageLoads = {"CPU clocks", RANGE_CELL},
     .pageLoops = {"CPU clocks", RANGE_CELL}},
    {.kind = DEVICE_CLOCK_SENSOR,
     .role = CLOCK_ROLE,
     .pNumberFormat = "%.0f",
     .overlay = {FIRST_PICKED, nullptr},
     .summary = EACH_AMONG_CLOCKS,
     .runTable = {nullptr, NO_CELL},
     .loopTable = {"min device clock", LOWEST_CELL},
     .csv = {.pLowest = "device_clock_lowest_mhz", .pHighest = "device_clock_highest_mhz", .pSumOfMeans = nullptr},
     .chart = CLOCK_PANEL,
     .pageLoads = {"device clocks", RANGE_CELL},
     .pageLoops = {"device clocks", RANGE_CELL}},
    {.kind = POWER_SENSOR,
     .role = MEASURE_ROLE,
     .pNumberFormat = "%.2f",
     .overlay = {NOT_PICKED, nullptr},
     .summary = NOT_SUMMARISED,
     .runTable = {nullptr, NO_CELL},
     .loopTable = {nullptr, NO_CELL},
     .csv = {.pLowest = nullptr, .pHighest = nullptr, .pSumOfMeans = "power_mean_w"},
     .chart = NOT_CHARTED,
     .pageLoads = {"power (mean)", MEANS_CELL},
     .pageLoops = {nullptr, NO_CELL}},
    {.kind = ALARM_SENSOR,
     .role = ALARM_ROLE,
     .pNumberFormat = nullptr,
     .overlay = {HIGHEST_PICKED, "ALARM"},
     .summary = NAMED_WHEN_RAISED,
     .runTable = {nullptr, NO_CELL},
     .loopTable = {"alarm", RAISED_CELL},
     .csv = {.pLowest = nullptr, .pHighest = nullptr, .pSumOfMeans = nullptr},
     .chart = ALARM_BANDS,
     .pageLoads = {"alarms raised", RAISED_NAMES_CELL},
     .pageLoops = {"alarms raised", RAISED_NAMES_CELL}},
};

constexpr bool ShownInKindOrder() {
  for (int kind = FIRST_SENSOR_KIND; kind < NUM_SENSOR_KINDS; ++kind) {
    if (shownSensorKinds[kind].kind != kind) {
      return false;
    }
  }
  return true;
}
// Like platform/sensors.h's sensorKinds, so that a row here and a row there
// are of one kind.
static_assert(ShownInKindOrder(), "each kind has its row, in the enumeration's order");

constexpr bool IsRaisedCell(ConditionsCellKind cell) {
  return cell == RAISED_CELL || cell == RAISED_NAMES_CELL;
}

// An alarm's reading is a flag, not a number: an alarm kind has no number
// format, and only an alarm kind is shown as raised.
constexpr bool RaisedOnlyOfAlarms() {
  for (const SensorKindShown& shown : shownSensorKinds) {
    const bool alarm = shown.role == ALARM_ROLE;
    const bool shownRaised = shown.summary == NAMED_WHEN_RAISED || IsRaisedCell(shown.runTable.cell) ||
                             IsRaisedCell(shown.loopTable.cell) || IsRaisedCell(shown.pageLoads.cell) ||
                             IsRaisedCell(shown.pageLoops.cell) || shown.chart == ALARM_BANDS;
    if (alarm != (shown.pNumberFormat == nullptr) || (shownRaised && !alarm)) {
      return false;
    }
  }
  return true;
}
static_assert(RaisedOnlyOfAlarms(), "an alarm kind, and only an alarm kind, has no number format and is shown raised");

constexpr bool ColumnHeld(ConditionsColumn column) {
  return (column.pHeader == nullptr) == (column.cell == NO_CELL);
}

// A column has a header and a cell, or neither; a part of the overlay its
// label, but for the first sensor's, which is named by the sensor.
constexpr bool PlacesComplete() {
  for (const SensorKindShown& shown : shownSensorKinds) {
    const bool labelled = shown.overlay.pLabel != nullptr;
    if (!ColumnHeld(shown.runTable) || !ColumnHeld(shown.loopTable) || !ColumnHeld(shown.pageLoads) ||
        !ColumnHeld(shown.pageLoops) ||
        (shown.overlay.pick != NOT_PICKED && labelled == (shown.overlay.pick == FIRST_PICKED))) {
      return false;
    }
  }
  return true;
}
static_assert(PlacesComplete(), "every column needs its header and its cell, every overlay part its label");
