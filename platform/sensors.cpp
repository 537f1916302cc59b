#include "platform/sensors.h"

#include "platform/clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// A value file holds a number and a line break; a name file a few words.
constexpr size_t MAX_TEXT_BYTES = 64;
constexpr size_t MAX_NAME_CHARACTERS = 40;
// A read that fails is tried again at the next sample before the sensor counts
// as lost: a value file rewritten in place can be caught half-written once.
constexpr int READS_FAILED_WHEN_LOST = 2;

struct Sensor {
  SensorDescription description;
  int folder;
  std::string file;
  int failedReads;  // in a row
  bool dropped;     // lost, or too slow: never read again
};

// An alarm that a hwmon device of that name raises in that file.
struct AlarmFile {
  const char* pDevice;
  const char* pFile;
  const char* pName;
};

const AlarmFile alarmFiles[] = {{"rpi_volt", "in0_lcrit_alarm", "under-voltage"}};

struct SensorsState {
  std::vector<int> folders;  // held open, one per device with a sensor
  std::vector<Sensor> sensors;
  std::vector<SensorDescription> descriptions;
  std::vector<std::string> slow;
  int procFolder = -1;
  int loadAverageFailedReads = 0;
};

// Never destroyed: a sampling thread may still be inside a read of a slow
// sensor while the process exits (platform/sensorSampling.h).
SensorsState& machine = *new SensorsState;

// Up to size bytes from the start of a file in the folder; -1 when it cannot
// be opened or read. A FIFO put where a value belongs reads as nothing rather
// than waiting, and no link is followed to something else.
ssize_t ReadBytes(int folder, const char* pFile, char* pBytes, size_t size) {
  int fd;
  do {
    fd = openat(folder, pFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return -1;
  }
  ssize_t count;
  do {
    count = read(fd, pBytes, size);
  } while (count < 0 && errno == EINTR);
  close(fd);
  return count;
}

// A whole number, then nothing but blanks: the form of every value file.
bool ParseWholeNumber(const char* pText, double* pValue) {
  char* pEnd = nullptr;
  errno = 0;
  const long long number = strtoll(pText, &pEnd, 10);
  if (pEnd == pText || errno != 0) {
    return false;
  }
  while (*pEnd == ' ' || *pEnd == '\n') {
    ++pEnd;
  }
  *pValue = static_cast<double>(number);
  return *pEnd == '\0';
}

// The sensor's value in its kind's unit; NaN when its file cannot be read or
// holds no value of its kind.
double ReadValue(const Sensor& sensor) {
  const SensorKindInfo& kind = sensorKinds[sensor.description.kind];
  char text[MAX_TEXT_BYTES + 1];
  const ssize_t count = ReadBytes(sensor.folder, sensor.file.c_str(), text, MAX_TEXT_BYTES);
  double number = NAN;
  if (count > 0) {
    text[count] = '\0';
    if (!ParseWholeNumber(text, &number)) {
      number = NAN;
    }
  }
  const double value = number * kind.scale;
  return value >= kind.lowest && value <= kind.highest ? value : NAN;
}

// The value and how long its read took.
double TimedRead(const Sensor& sensor, double* pSeconds) {
  const timespec before = MonotonicNow();
  const double value = ReadValue(sensor);
  *pSeconds = SecondsSince(before);
  return value;
}

// A read slower than the rule is tried once more at once, so that a read
// that lost the processor does not drop a sensor; a sensor slow twice in a
// row is dropped. A failed read counts towards its loss.
double ReadSensor(size_t index, std::vector<SensorLoss>* pLosses) {
  Sensor& sensor = machine.sensors[index];
  if (sensor.dropped) {
    return NAN;
  }
  double seconds = 0;
  double value = TimedRead(sensor, &seconds);
  if (seconds > SLOW_SENSOR_SECONDS) {
    value = TimedRead(sensor, &seconds);
    if (seconds > SLOW_SENSOR_SECONDS) {
      sensor.dropped = true;
      pLosses->push_back({.sensor = index, .reason = SENSOR_TOO_SLOW, .readSeconds = seconds});
      return NAN;
    }
  }
  if (std::isnan(value)) {
    sensor.failedReads += 1;
    if (sensor.failedReads >= READS_FAILED_WHEN_LOST) {
      sensor.dropped = true;
      pLosses->push_back({.sensor = index, .reason = SENSOR_UNREADABLE, .readSeconds = seconds});
    }
    return NAN;
  }
  sensor.failedReads = 0;
  return value;
}

// Printable characters only, so that no file can put control codes into a
// terminal or a report.
std::string Printable(const char* pText, size_t length) {
  std::string name;
  for (size_t i = 0; i < length && pText[i] != '\n' && name.size() < MAX_NAME_CHARACTERS; ++i) {
    name += pText[i] >= ' ' && pText[i] < 127 ? pText[i] : '?';
  }
  while (!name.empty() && name.back() == ' ') {
    name.pop_back();
  }
  return name;
}

// A name or a word the kernel gives (a zone's type, a governor); empty when
// there is none.
std::string ReadName(int folder, const std::string& file) {
  char text[MAX_TEXT_BYTES];
  const ssize_t count = ReadBytes(folder, file.c_str(), text, sizeof(text));
  return count > 0 ? Printable(text, static_cast<size_t>(count)) : "";
}

// Follows links: the class folders are links into the devices' tree.
int OpenFolder(int parent, const std::string& path) {
  return openat(parent, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void KeepFolderIfUsed(int folder, bool used) {
  if (used) {
    machine.folders.push_back(folder);
  } else {
    close(folder);
  }
}

std::vector<std::string> FolderEntries(int parent, const std::string& path) {
  std::vector<std::string> names;
  const int fd = openat(parent, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return names;
  }
  DIR* pFolder = fdopendir(fd);
  if (pFolder == nullptr) {
    close(fd);
    return names;
  }
  while (const dirent* pEntry = readdir(pFolder)) {
    if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
      names.push_back(pEntry->d_name);
    }
  }
  closedir(pFolder);
  return names;
}

// The number in PREFIX<number>SUFFIX, the number's digits alone.
bool NumberIn(const std::string& name, const char* pPrefix, const char* pSuffix, unsigned* pNumber) {
  const size_t prefix = strlen(pPrefix);
  const size_t suffix = strlen(pSuffix);
  if (name.size() <= prefix + suffix || name.compare(0, prefix, pPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, pSuffix) != 0) {
    return false;
  }
  const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
  if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *pNumber = static_cast<unsigned>(std::stoul(digits));
  return true;
}

// The entries PREFIX<number>SUFFIX among names, as (number, name), by number.
std::vector<std::pair<unsigned, std::string>> Numbered(const std::vector<std::string>& names, const char* pPrefix,
                                                       const char* pSuffix = "") {
  std::vector<std::pair<unsigned, std::string>> numbered;
  for (const std::string& name : names) {
    unsigned number = 0;
    if (NumberIn(name, pPrefix, pSuffix, &number)) {
      numbered.emplace_back(number, name);
    }
  }
  std::sort(numbered.begin(), numbered.end());
  return numbered;
}

// Takes the sensor when its file reads as a value of its kind, and reads fast
// enough (the faster of two reads, so that one read that lost the processor
// does not count).
bool AddSensor(int folder, const std::string& file, const SensorDescription& description) {
  struct stat status;
  if (fstatat(folder, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  const Sensor sensor = {
      .description = description, .folder = folder, .file = file, .failedReads = 0, .dropped = false};
  double fastest = INFINITY;
  for (int read = 0; read < 2; ++read) {
    double seconds = 0;
    if (std::isnan(TimedRead(sensor, &seconds))) {
      return false;
    }
    fastest = std::min(fastest, seconds);
  }
  if (fastest > SLOW_SENSOR_SECONDS) {
    machine.slow.push_back(description.name);
    return false;
  }
  machine.sensors.push_back(sensor);
  return true;
}

// Every thermal zone; returns their types.
std::vector<std::string> FindThermalZones(int root) {
  std::vector<std::string> types;
  const int classFolder = OpenFolder(root, "class/thermal");
  if (classFolder < 0) {
    return types;
  }
  std::vector<std::pair<unsigned, int>> zones;
  for (const auto& [number, entry] : Numbered(FolderEntries(classFolder, "."), "thermal_zone")) {
    const int folder = OpenFolder(classFolder, entry);
    if (folder >= 0) {
      zones.emplace_back(number, folder);
      types.push_back(ReadName(folder, "type"));
    }
  }
  close(classFolder);
  for (size_t i = 0; i < zones.size(); ++i) {
    const std::string number = std::to_string(zones[i].first);
    // Zones of one type (several "acpitz") are told apart by their numbers.
    const bool typeShared = std::count(types.begin(), types.end(), types[i]) > 1;
    const std::string name = types[i].empty() ? "thermal_zone" + number : types[i] + (typeShared ? " " + number : "");
    KeepFolderIfUsed(zones[i].second,
                     AddSensor(zones[i].second, "temp", {.name = name, .kind = TEMPERATURE_SENSOR, .governor = ""}));
  }
  return types;
}

// A clock per cpufreq policy: CPUs whose cpufreq folder is the same folder
// share one clock (all four cores of a Raspberry Pi).
void FindCpuClocks(int root) {
  const int cpuFolder = OpenFolder(root, "devices/system/cpu");
  if (cpuFolder < 0) {
    return;
  }
  struct Policy {
    int folder;
    dev_t device;
    ino_t inode;
    std::vector<unsigned> cpus;
  };
  std::vector<Policy> policies;
  for (const auto& [number, entry] : Numbered(FolderEntries(cpuFolder, "."), "cpu")) {
    const int folder = OpenFolder(cpuFolder, entry + "/cpufreq");
    struct stat status;
    if (folder < 0 || fstat(folder, &status) != 0) {
      if (folder >= 0) {
        close(folder);
      }
      continue;
    }
    const auto pShared = std::find_if(policies.begin(), policies.end(), [&status](const Policy& policy) {
      return policy.device == status.st_dev && policy.inode == status.st_ino;
    });
    if (pShared != policies.end()) {
      pShared->cpus.push_back(number);
      close(folder);
    } else {
      policies.push_back({.folder = folder, .device = status.st_dev, .inode = status.st_ino, .cpus = {number}});
    }
  }
  close(cpuFolder);
  for (const Policy& policy : policies) {
    const SensorDescription description = {.name = CpuListName(policy.cpus),
                                           .kind = CPU_CLOCK_SENSOR,
                                           .governor = ReadName(policy.folder, "scaling_governor")};
    KeepFolderIfUsed(policy.folder, AddSensor(policy.folder, "scaling_cur_freq", description));
  }
}

// "fec00000.v3d" is the v3d: a device-tree node's unit address goes.
std::string DeviceName(const std::string& entry) {
  const size_t dot = entry.find('.');
  const bool unitAddress =
      dot != std::string::npos && dot > 0 && dot + 1 < entry.size() &&
      entry.find_first_not_of("0123456789abcdefABCDEF") == dot;
  const std::string name = unitAddress ? entry.substr(dot + 1) : entry;
  return Printable(name.c_str(), name.size());
}

void FindDeviceClocks(int root) {
  const int classFolder = OpenFolder(root, "class/devfreq");
  if (classFolder < 0) {
    return;
  }
  std::vector<std::string> entries = FolderEntries(classFolder, ".");
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    const int folder = OpenFolder(classFolder, entry);
    if (folder >= 0) {
      const SensorDescription description = {
          .name = DeviceName(entry), .kind = DEVICE_CLOCK_SENSOR, .governor = ReadName(folder, "governor")};
      KeepFolderIfUsed(folder, AddSensor(folder, "cur_freq", description));
    }
  }
  close(classFolder);
}

// The thermal framework shows each zone as a hwmon device too, named as its
// type with '-' made '_': the same sensor, read once is enough.
bool IsThermalZone(const std::string& device, const std::vector<std::string>& zoneTypes) {
  for (std::string type : zoneTypes) {
    std::replace(type.begin(), type.end(), '-', '_');
    if (type == device) {
      return true;
    }
  }
  return false;
}

// "amdgpu edge" from temp1_label, else "amdgpu temp1".
std::string HwmonSensorName(int folder, const std::string& device, const std::string& channel) {
  const std::string label = ReadName(folder, channel + "_label");
  return device + " " + (label.empty() ? channel : label);
}

bool FindHwmonDeviceSensors(int folder, const std::string& device, const std::vector<std::string>& files,
                            bool temperatures) {
  bool used = false;
  if (temperatures) {
    for (const auto& [number, file] : Numbered(files, "temp", "_input")) {
      const std::string channel = "temp" + std::to_string(number);
      const SensorDescription description = {
          .name = HwmonSensorName(folder, device, channel), .kind = TEMPERATURE_SENSOR, .governor = ""};
      used = AddSensor(folder, file, description) || used;
    }
  }
  // A channel's average where it has one (steadier), else its reading.
  std::vector<std::pair<unsigned, std::string>> power = Numbered(files, "power", "_average");
  for (const auto& reading : Numbered(files, "power", "_input")) {
    if (std::none_of(power.begin(), power.end(), [&reading](const auto& average) {
          return average.first == reading.first;
        })) {
      power.push_back(reading);
    }
  }
  std::sort(power.begin(), power.end());
  for (const auto& [number, file] : power) {
    const std::string channel = "power" + std::to_string(number);
    const SensorDescription description = {
        .name = HwmonSensorName(folder, device, channel), .kind = POWER_SENSOR, .governor = ""};
    used = AddSensor(folder, file, description) || used;
  }
  for (const AlarmFile& alarm : alarmFiles) {
    if (device == alarm.pDevice) {
      used = AddSensor(folder, alarm.pFile, {.name = alarm.pName, .kind = ALARM_SENSOR, .governor = ""}) || used;
    }
  }
  return used;
}

void FindHwmonSensors(int root, const std::vector<std::string>& zoneTypes) {
  const int classFolder = OpenFolder(root, "class/hwmon");
  if (classFolder < 0) {
    return;
  }
  for (const auto& [number, entry] : Numbered(FolderEntries(classFolder, "."), "hwmon")) {
    const int folder = OpenFolder(classFolder, entry);
    if (folder < 0) {
      continue;
    }
    const std::string name = ReadName(folder, "name");
    const std::string device = name.empty() ? entry : name;
    const bool used =
        FindHwmonDeviceSensors(folder, device, FolderEntries(folder, "."), !IsThermalZone(device, zoneTypes));
    KeepFolderIfUsed(folder, used);
  }
  close(classFolder);
}

}  // namespace

std::string CpuListName(const std::vector<unsigned>& cpus) {
  if (cpus.empty()) {
    return "cpu";
  }
  const bool contiguous = cpus.back() - cpus.front() + 1 == cpus.size();
  if (cpus.size() > 1 && contiguous) {
    return "cpu" + std::to_string(cpus.front()) + "-" + std::to_string(cpus.back());
  }
  std::string name = "cpu";
  for (size_t i = 0; i < cpus.size(); ++i) {
    name += (i == 0 ? "" : ",") + std::to_string(cpus[i]);
  }
  return name;
}

void FindSensors(const char* pSysfsRoot, const char* pProcRoot, std::vector<std::string>* pSlow) {
  CloseSensors();
  const int root = open(pSysfsRoot, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root >= 0) {
    const std::vector<std::string> zoneTypes = FindThermalZones(root);
    FindCpuClocks(root);
    FindDeviceClocks(root);
    FindHwmonSensors(root, zoneTypes);
    close(root);
  }
  std::stable_sort(machine.sensors.begin(), machine.sensors.end(), [](const Sensor& a, const Sensor& b) {
    return a.description.kind < b.description.kind;
  });
  for (const Sensor& sensor : machine.sensors) {
    machine.descriptions.push_back(sensor.description);
  }
  machine.procFolder = open(pProcRoot, O_PATH | O_DIRECTORY | O_CLOEXEC);
  *pSlow = std::move(machine.slow);
  machine.slow.clear();
}

const std::vector<SensorDescription>& SensorDescriptions() {
  return machine.descriptions;
}

void ReadSensors(double* pValues, std::vector<SensorLoss>* pLosses) {
  for (size_t i = 0; i < machine.sensors.size(); ++i) {
    pValues[i] = ReadSensor(i, pLosses);
  }
}

double ReadLoadAverage() {
  if (machine.procFolder < 0 || machine.loadAverageFailedReads >= READS_FAILED_WHEN_LOST) {
    return NAN;
  }
  char text[MAX_TEXT_BYTES + 1];
  const ssize_t count = ReadBytes(machine.procFolder, "loadavg", text, MAX_TEXT_BYTES);
  double value = NAN;
  if (count > 0) {
    text[count] = '\0';
    char* pEnd = nullptr;
    const double number = strtod(text, &pEnd);
    value = pEnd != text && *pEnd == ' ' ? number : NAN;
  }
  if (!(value >= 0 && value < 1e6)) {
    machine.loadAverageFailedReads += 1;
    return NAN;
  }
  machine.loadAverageFailedReads = 0;
  return value;
}

void CloseSensors() {
  for (int folder : machine.folders) {
    close(folder);
  }
  if (machine.procFolder >= 0) {
    close(machine.procFolder);
  }
  machine = {};
}
