/*
 * Builds folder trees under a temporary root that imitate Linux sysfs, so that code reading
 * temperatures, clocks and power can run against fixed values. The values sit in plain files under
 * devices/, and relative links from class/ and from the cpuN folders lead to them. A caller makes
 * a root, fills it with one of the two trees, may then replace single values, and removes the root
 * at the end. A root takes one tree, once: both create class/thermal/thermal_zone0, and making a
 * link that already exists throws.
 */
#include "tests/sysfsFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The path must be relative, since joining an absolute one would discard root. Missing parent
// folders are made here, so files can be written in any order.
void Write(const std::string& root, const std::string& path, const std::string& text) {
  const fs::path file = fs::path(root) / path;
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A link at path (relative to root) that points at target, as ln -s would.
void Link(const std::string& root, const std::string& path, const std::string& target) {
  const fs::path link = fs::path(root) / path;
  fs::create_directories(link.parent_path());
  // The target is resolved from the folder that holds the link, not from root.
  fs::create_directory_symlink(target, link);
}

// A device's folder under devices/, shown in class/CLASS/ENTRY.
void Device(const std::string& root, const std::string& devicePath, const std::string& classEntry) {
  fs::create_directories(fs::path(root) / devicePath);
  // Two steps up reach root only because classEntry has exactly one slash: from class/hwmon/,
  // "../../" is root.
  Link(root, "class/" + classEntry, "../../" + devicePath);
}

}  // namespace

std::string MakeSysfsFolder() {
  // mkdtemp overwrites the six X's in place, so this has to be a writable array.
  char folderTemplate[] = "/tmp/gridmark-sysfsXXXXXX";
  return mkdtemp(folderTemplate);
}

void RemoveSysfsTree(const std::string& root) {
  // Links are deleted themselves, not followed.
  fs::remove_all(root);
}

void MakePiTree(const std::string& root) {
  const std::string zone = "devices/virtual/thermal/thermal_zone0";
  Device(root, zone, "thermal/thermal_zone0");
  Write(root, zone + "/type", "cpu-thermal\n");
  Write(root, zone + "/temp", "47250\n");
  Device(root, zone + "/hwmon0", "hwmon/hwmon0");
  Write(root, zone + "/hwmon0/name", "cpu_thermal\n");
  Write(root, zone + "/hwmon0/temp1_input", "47250\n");

  Write(root, "devices/system/cpu/cpufreq/policy0/scaling_cur_freq", "2400000\n");
  Write(root, "devices/system/cpu/cpufreq/policy0/scaling_governor", "ondemand\n");
  // All four cores share one policy, so going through each cpuN finds the same 2400000 kHz clock
  // four times.
  for (int cpu = 0; cpu < 4; ++cpu) {
    Link(root, "devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq", "../cpufreq/policy0");
  }

  const std::string v3d = "devices/platform/axi/1002000000.v3d/devfreq/1002000000.v3d";
  Device(root, v3d, "devfreq/1002000000.v3d");
  // devfreq counts in hertz, cpufreq in kilohertz: this is 960 MHz.
  Write(root, v3d + "/cur_freq", "960000000\n");
  Write(root, v3d + "/governor", "simple_ondemand\n");

  Device(root, "devices/platform/soc/rpi_volt/hwmon/hwmon1", "hwmon/hwmon1");
  Write(root, "devices/platform/soc/rpi_volt/hwmon/hwmon1/name", "rpi_volt\n");
  Write(root, PI_ALARM, "0\n");
}

void MakeDesktopTree(const std::string& root) {
  // Two zones share a type, so the type alone does not identify a zone. Values are millidegrees:
  // 27800 is 27.8 °C.
  const char* const zones[][2] = {{"acpitz", "27800"}, {"acpitz", "29800"}, {"x86_pkg_temp", "55000"}};
  for (int i = 0; i < 3; ++i) {
    const std::string zone = "devices/virtual/thermal/thermal_zone" + std::to_string(i);
    Device(root, zone, "thermal/thermal_zone" + std::to_string(i));
    Write(root, zone + "/type", std::string(zones[i][0]) + "\n");
    Write(root, zone + "/temp", std::string(zones[i][1]) + "\n");
  }

  const char* const clocks[] = {"3400000", "800000", "4100000", "1200000"};
  for (int cpu = 0; cpu < 4; ++cpu) {
    const std::string policy = "devices/system/cpu/cpufreq/policy" + std::to_string(cpu);
    Write(root, policy + "/scaling_cur_freq", std::string(clocks[cpu]) + "\n");
    Write(root, policy + "/scaling_governor", "powersave\n");
    Link(root, "devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq", "../cpufreq/policy" + std::to_string(cpu));
  }
  // An offline core: it has no cpufreq link.
  Write(root, "devices/system/cpu/cpu4/online", "0\n");

  // The ACPI zones' own hwmon device: the zones' sensors once more.
  Device(root, "devices/virtual/thermal/thermal_zone0/hwmon0", "hwmon/hwmon0");
  Write(root, "devices/virtual/thermal/thermal_zone0/hwmon0/name", "acpitz\n");
  Write(root, "devices/virtual/thermal/thermal_zone0/hwmon0/temp1_input", "27800\n");

  const std::string coretemp = "devices/platform/coretemp.0/hwmon/hwmon1";
  Device(root, coretemp, "hwmon/hwmon1");
  Write(root, coretemp + "/name", "coretemp\n");
  Write(root, coretemp + "/temp1_input", "55000\n");
  Write(root, coretemp + "/temp1_label", "Package id 0\n");
  Write(root, coretemp + "/temp2_input", "52000\n");
  Write(root, coretemp + "/temp2_label", "Core 0\n");
  Write(root, coretemp + "/temp1_crit", "100000\n");

  const std::string amdgpu = "devices/pci0000:00/0000:00:01.0/0000:01:00.0/hwmon/hwmon2";
  Device(root, amdgpu, "hwmon/hwmon2");
  Write(root, amdgpu + "/name", "amdgpu\n");
  Write(root, amdgpu + "/temp1_input", "48000\n");
  Write(root, amdgpu + "/temp1_label", "edge\n");
  // Microwatts, so 45.2 W averaged beside 47.1 W momentary, both under the one label.
  Write(root, amdgpu + "/power1_average", "45200000\n");
  Write(root, amdgpu + "/power1_input", "47100000\n");
  Write(root, amdgpu + "/power1_label", "PPT\n");
  Write(root, amdgpu + "/freq1_input", "500000000\n");

  const std::string nvme = "devices/pci0000:00/0000:00:1d.0/0000:02:00.0/nvme/nvme0/hwmon3";
  Device(root, nvme, "hwmon/hwmon3");
  Write(root, nvme + "/name", "nvme\n");
  Write(root, nvme + "/temp1_input", "38850\n");
  Write(root, nvme + "/temp1_label", "Composite\n");
}

void SetSysfsValue(const std::string& root, const std::string& path, const std::string& text) {
  const fs::path file = fs::path(root) / path;
  const fs::path beside = file.string() + ".new";
  // The temporary stream closes at the end of this statement, so the text is complete before the
  // rename swaps it in. Whoever opens the path meanwhile gets the old or the new text, never a
  // truncated file.
  std::ofstream(beside) << text;
  fs::rename(beside, file);
}
