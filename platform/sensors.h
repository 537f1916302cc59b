#pragma once

// The machine's sensors, where its kernel offers them: every thermal zone's
// temperature, each CPU's clock (cpufreq, one sensor for CPUs that share
// it), devfreq clocks (GPUs and other devices), hwmon temperatures and
// power, the Raspberry Pi's under-voltage alarm; and the load average.
//
// Each sensor is found once, then read by its file's name in its device's
// folder, which stays open. A read opens, reads and closes the file: sysfs
// makes the value anew at every open, a device that goes away makes the open
// fail, and a device that comes back under the same name (hwmon numbers are
// handed out again) lives in another folder than the one held, so it is never
// taken for the old one. A sensor whose file cannot be read, or reads as
// anything but a number in its kind's range, at two samples in a row is lost:
// unknown from then on. One failed read alone (a file caught half-written)
// is unknown for that sample only.
//
// Every sensor the tree offers is found, however many: they are read off the
// rendering thread (platform/sensorSampling.h), so their number costs no
// frame.

#include <cstddef>
#include <string>
#include <vector>

enum SensorKind {
  FIRST_SENSOR_KIND = 0,
  TEMPERATURE_SENSOR = 0,
  CPU_CLOCK_SENSOR,
  DEVICE_CLOCK_SENSOR,  // devfreq: a GPU's clock, a memory controller's
  POWER_SENSOR,
  ALARM_SENSOR,  // 1 while raised, else 0
  NUM_SENSOR_KINDS
};

// What a kind is called in results files, its unit there, and how its files
// give it: the file's number times scale is the value in the unit, and a value
// outside lowest to highest is no reading. How a kind is shown is app's
// (app/records/sensorKinds.h).
struct SensorKindInfo {
  SensorKind kind;  // its place in the table
  const char* pName;
  const char* pUnit;
  double scale;
  double lowest;
  double highest;
};

inline constexpr SensorKindInfo sensorKinds[NUM_SENSOR_KINDS] = {
    // files hold millidegrees
    {.kind = TEMPERATURE_SENSOR, .pName = "temperature", .pUnit = "C", .scale = 0.001, .lowest = -150, .highest = 300},
    // files hold kHz
    {.kind = CPU_CLOCK_SENSOR, .pName = "cpuClock", .pUnit = "MHz", .scale = 0.001, .lowest = 0, .highest = 100000},
    // files hold Hz
    {.kind = DEVICE_CLOCK_SENSOR, .pName = "deviceClock", .pUnit = "MHz", .scale = 1e-6, .lowest = 0,
     .highest = 100000},
    // files hold microwatts
    {.kind = POWER_SENSOR, .pName = "power", .pUnit = "W", .scale = 1e-6, .lowest = 0, .highest = 100000},
    {.kind = ALARM_SENSOR, .pName = "alarm", .pUnit = "", .scale = 1, .lowest = 0, .highest = 1},
};

constexpr bool KindsInOrder() {
  for (int kind = FIRST_SENSOR_KIND; kind < NUM_SENSOR_KINDS; ++kind) {
    if (sensorKinds[kind].kind != kind) {
      return false;
    }
  }
  return true;
}
static_assert(KindsInOrder(), "each kind has its row, in the enumeration's order");

struct SensorDescription {
  std::string name;  // "cpu-thermal", "cpu0-3", "v3d", "amdgpu PPT", "under-voltage"
  SensorKind kind;
  std::string governor;  // of a clock, as found at start; empty for other kinds
};

// Finds the sensors in the folder that stands for /sys, and the load average
// in procRoot/loadavg, closing whatever an earlier call found. A sensor that
// cannot be read at once is left out, and so is one whose reads take longer
// than SLOW_SENSOR_SECONDS (some laptops' ACPI thermal zones, an I2C sensor
// on a busy bus): it would hold up every other sensor's sample. Those are
// named in *pSlow. Ordered by kind, then as the kernel numbers them.
constexpr double SLOW_SENSOR_SECONDS = 0.005;
void FindSensors(const char* pSysfsRoot, const char* pProcRoot, std::vector<std::string>* pSlow);

const std::vector<SensorDescription>& SensorDescriptions();

// Why a sensor is read no more.
enum SensorLossReason {
  FIRST_SENSOR_LOSS_REASON = 0,
  SENSOR_TOO_SLOW = 0,  // two reads in a row took longer than SLOW_SENSOR_SECONDS
  SENSOR_UNREADABLE,    // gone, or no value of its kind, at two samples in a row
  NUM_SENSOR_LOSS_REASONS
};

struct SensorLoss {
  size_t sensor;  // its index among SensorDescriptions()
  SensorLossReason reason;
  double readSeconds;  // how long its last read took
};

// Reads every sensor into pValues, one per description, in its kind's unit;
// NaN where unknown. A sensor lost or dropped by this sample is appended to
// *pLosses, once in the run.
void ReadSensors(double* pValues, std::vector<SensorLoss>* pLosses);

// The load average of the last minute; NaN when unknown. Like a sensor, lost
// after two failed reads in a row.
double ReadLoadAverage();

void CloseSensors();

// "cpu0", "cpu0-3", "cpu0,2,4": the CPUs that share a clock, ascending.
std::string CpuListName(const std::vector<unsigned>& cpus);
