// The sensors sampled on their own thread, on trees that stand for /sys: the
// samples that reach the taker, sensors lost and dropped while sampling, and
// reads made slow from outside by strace, which this process then runs under.

#include "platform/sensorSampling.h"
#include "tests/sysfsFixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Only a hang waits this long.
constexpr double DEADLINE_SECONDS = 120;
constexpr double INTERVAL_SECONDS = 0.02;
constexpr size_t PI_TEMPERATURE_SENSOR = 0;
constexpr size_t PI_ALARM_SENSOR = 3;

bool WaitUntil(const std::function<bool()>& isSatisfied) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(DEADLINE_SECONDS);
  while (!isSatisfied()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SensorSampling : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeSysfsFolder();
    sys = root + "/sys";
    proc = root + "/proc";
    fs::create_directories(sys);
    fs::create_directories(proc);
    std::ofstream(proc + "/loadavg") << "0.52 0.58 0.59 1/123 4567\n";
    MakePiTree(sys);
  }
  void TearDown() override {
    StopSensorSampling();
    RemoveSysfsTree(root);
  }
  void Start() {
    std::vector<std::string> slow;
    sample = StartSensorSampling(sys.c_str(), proc.c_str(), INTERVAL_SECONDS, &slow);
    EXPECT_TRUE(slow.empty());
    ASSERT_EQ(sample.values.size(), 4u);
  }
  // Takes samples until one satisfies the condition.
  bool TakeUntil(const std::function<bool(const SensorSample&)>& isSatisfied) {
    return WaitUntil([&] { return TakeLatestSample(&sample, &losses) && isSatisfied(sample); });
  }
  std::string root;
  std::string sys;
  std::string proc;
  SensorSample sample = {};
  std::vector<SensorLoss> losses;
};

// The first sample is there at the start; later ones follow at the cadence,
// numbered and timed in order, with what the files say by then.
TEST_F(SensorSampling, SamplesFollowTheFilesInOrder) {
  Start();
  EXPECT_EQ(sample.number, 1u);
  EXPECT_DOUBLE_EQ(sample.values[PI_TEMPERATURE_SENSOR], 47.25);
  EXPECT_DOUBLE_EQ(sample.loadAverage, 0.52);
  const SensorSample first = sample;
  SetSysfsValue(sys, PI_TEMPERATURE, "61500\n");
  SetSysfsValue(sys, PI_ALARM, "1\n");
  ASSERT_TRUE(TakeUntil([](const SensorSample& s) { return s.values[PI_ALARM_SENSOR] == 1; }));
  EXPECT_GT(sample.number, first.number);
  EXPECT_GT(sample.takenAt.tv_sec * 1e9 + sample.takenAt.tv_nsec, first.takenAt.tv_sec * 1e9 + first.takenAt.tv_nsec);
  EXPECT_DOUBLE_EQ(sample.values[PI_TEMPERATURE_SENSOR], 61.5);
  // Nothing new until the next sample: a take in between leaves it alone.
  SensorSample copy = sample;
  while (TakeLatestSample(&copy, &losses)) {
  }
  EXPECT_FALSE(TakeLatestSample(&copy, &losses));
  // The end asks for a sample of its own, and gets it at once.
  SetSysfsValue(sys, PI_ALARM, "0\n");
  ASSERT_TRUE(TakeFinalSample(DEADLINE_SECONDS, &sample, &losses));
  EXPECT_EQ(sample.values[PI_ALARM_SENSOR], 0);
  EXPECT_TRUE(losses.empty());
  // Stopped and started again, on a sensor tree made anew.
  StopSensorSampling();
  RemoveSysfsTree(sys);
  MakePiTree(sys);
  Start();
  EXPECT_EQ(sample.number, 1u);
  EXPECT_DOUBLE_EQ(sample.values[PI_TEMPERATURE_SENSOR], 47.25);
}

// A sensor lost while sampling is reported once, with the sample that found
// it; the others read on.
TEST_F(SensorSampling, ALostSensorIsReportedOnceAndTheOthersReadOn) {
  Start();
  fs::remove(fs::path(sys) / PI_ALARM);
  ASSERT_TRUE(TakeUntil([this](const SensorSample&) { return !losses.empty(); }));
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0].sensor, PI_ALARM_SENSOR);
  EXPECT_EQ(losses[0].reason, SENSOR_UNREADABLE);
  EXPECT_TRUE(std::isnan(sample.values[PI_ALARM_SENSOR]));
  SetSysfsValue(sys, PI_ALARM, "1\n");
  SetSysfsValue(sys, PI_TEMPERATURE, "50000\n");
  ASSERT_TRUE(TakeUntil([](const SensorSample& s) { return s.values[PI_TEMPERATURE_SENSOR] == 50; }));
  EXPECT_TRUE(std::isnan(sample.values[PI_ALARM_SENSOR]));
  EXPECT_EQ(losses.size(), 1u);
}

// strace attached to this process, delaying every read of one file by the
// given microseconds, as a slow I2C sensor or a thermal zone behind ACPI
// takes its time. Detaches when it goes.
class SlowFile {
 public:
  SlowFile(const std::string& path, long delayMicrosecs) {
    const std::string self = std::to_string(getpid());
    const std::string inject = "inject=read:delay_enter=" + std::to_string(delayMicrosecs);
    std::vector<std::string> arguments = {"strace", "-q", "-f", "-o", "/dev/null", "-p", self, "-P", path,
                                          "-e", "trace=read", "-e", inject};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    started = posix_spawnp(&pid, "strace", nullptr, nullptr, argv.data(), environ) == 0;
  }
  ~SlowFile() {
    if (started) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  // Once every thread of this process is traced.
  bool WaitUntilAttached() const {
    return started && WaitUntil([] { return EveryThreadTraced(); });
  }

 private:
  static bool EveryThreadTraced() {
    DIR* pTasks = opendir("/proc/self/task");
    bool traced = pTasks != nullptr;
    while (const dirent* pEntry = pTasks != nullptr ? readdir(pTasks) : nullptr) {
      if (pEntry->d_name[0] == '.') {
        continue;
      }
      std::ifstream status(std::string("/proc/self/task/") + pEntry->d_name + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
          traced = traced && std::stoi(line.substr(10)) != 0;
        }
      }
    }
    if (pTasks != nullptr) {
      closedir(pTasks);
    }
    return traced;
  }
  bool started = false;
  pid_t pid = -1;
};

bool HaveStrace() {
  return system("command -v strace >/dev/null 2>&1") == 0;
}

// A sensor whose reads turn slow while sampling is dropped and named: its
// reads no longer hold up the others' samples, which go on at their cadence.
TEST_F(SensorSampling, ASensorTurnedSlowIsDroppedAndNamed) {
  if (!HaveStrace()) {
    GTEST_SKIP() << "strace is not installed (scripts/install-deps test installs it)";
  }
  Start();
  const SlowFile slow(fs::canonical(fs::path(sys) / PI_TEMPERATURE), 50 * 1000);
  ASSERT_TRUE(slow.WaitUntilAttached());
  ASSERT_TRUE(TakeUntil([this](const SensorSample&) { return !losses.empty(); }));
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0].sensor, PI_TEMPERATURE_SENSOR);
  EXPECT_EQ(losses[0].reason, SENSOR_TOO_SLOW);
  EXPECT_GT(losses[0].readSeconds, SLOW_SENSOR_SECONDS);
  SetSysfsValue(sys, PI_ALARM, "1\n");
  ASSERT_TRUE(TakeUntil([](const SensorSample& s) { return s.values[PI_ALARM_SENSOR] == 1; }));
  EXPECT_TRUE(std::isnan(sample.values[PI_TEMPERATURE_SENSOR]));
  EXPECT_DOUBLE_EQ(sample.values[1], 2400);
  EXPECT_EQ(losses.size(), 1u);
}

// A read that blocks for seconds holds up neither a take nor the end: the
// final sample is given up after its wait, and the end does not wait for
// the read at all.
TEST_F(SensorSampling, TheEndDoesNotWaitForAReadThatBlocks) {
  if (!HaveStrace()) {
    GTEST_SKIP() << "strace is not installed (scripts/install-deps test installs it)";
  }
  Start();
  {
    const SlowFile slow(fs::canonical(fs::path(sys) / PI_TEMPERATURE), 30 * 1000 * 1000);
    ASSERT_TRUE(slow.WaitUntilAttached());
    // Every sample begun from now on is inside that read for 30 s; one begun
    // before may still come.
    TakeFinalSample(0.1, &sample, &losses);
    const uint32_t before = sample.number;
    EXPECT_FALSE(TakeFinalSample(0.1, &sample, &losses));
    EXPECT_EQ(sample.number, before);
    EXPECT_FALSE(TakeLatestSample(&sample, &losses));
    StopSensorSampling();
  }
  // With strace gone the read returns, and the thread ends; a new start
  // waits for that.
  Start();
  EXPECT_EQ(sample.number, 1u);
  EXPECT_DOUBLE_EQ(sample.values[PI_TEMPERATURE_SENSOR], 47.25);
}

}  // namespace
