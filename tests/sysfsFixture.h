#pragma once

// Folders that stand for /sys (GRIDMARK_SYSFS_ROOT), laid out as the kernel
// lays its own out: class folders of links into the devices' tree, CPUs that
// share a cpufreq policy through links to one folder, values as decimal
// numbers and a line break.

#include <string>

// A new empty folder under /tmp; RemoveSysfsTree takes it away with all in it.
std::string MakeSysfsFolder();
void RemoveSysfsTree(const std::string& root);

// A Raspberry Pi 5: the cpu-thermal zone at 47.25 C (and the hwmon device the
// thermal framework makes of it), four CPUs sharing one policy at 2400 MHz
// with ondemand, the v3d's devfreq clock at 960 MHz with simple_ondemand, and
// rpi_volt with its under-voltage alarm down.
void MakePiTree(const std::string& root);
constexpr const char* PI_TEMPERATURE = "devices/virtual/thermal/thermal_zone0/temp";
constexpr const char* PI_CPU_CLOCK = "devices/system/cpu/cpufreq/policy0/scaling_cur_freq";
constexpr const char* PI_ALARM = "devices/platform/soc/rpi_volt/hwmon/hwmon1/in0_lcrit_alarm";

// A desktop PC: two ACPI zones of one type and the package's zone, four CPUs
// each with its own policy (powersave, 800 to 4100 MHz) and a fifth without
// cpufreq, coretemp, an AMD GPU with its temperature and power, an NVMe drive.
void MakeDesktopTree(const std::string& root);

// Gives a value file new text at once, as the kernel's values change: written
// beside it and renamed over it, so that no read sees half of it.
void SetSysfsValue(const std::string& root, const std::string& path, const std::string& text);
