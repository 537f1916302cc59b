// The kernel's account of DRM clients, read from fdinfo files of the shapes
// the drivers write: V3D's engines (bin, render, ...), amdgpu's with a
// capacity of several engines of one kind, and a descriptor of no DRM client.

#include "platform/drmUsage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream stream(std::string(GRIDMARK_SOURCE_DIR) + "/tests/fdinfo/" + name, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

uint64_t BusyOf(const std::vector<DrmEngineBusy>& engines, const std::string& engine) {
  for (const DrmEngineBusy& busy : engines) {
    if (busy.engine == engine) {
      return busy.busyNanosecs;
    }
  }
  return UINT64_MAX;
}

TEST(DrmUsage, ReadsTheEnginesOfEachDriversFile) {
  DrmClientUsage v3d;
  ASSERT_TRUE(ParseDrmFdinfo(Fixture("v3d.fdinfo"), &v3d));
  EXPECT_EQ(v3d.driver, "v3d");
  EXPECT_EQ(v3d.clientId, 17u);
  ASSERT_EQ(v3d.engines.size(), 5u);
  EXPECT_EQ(BusyOf(v3d.engines, "render"), 3500000000u);
  EXPECT_EQ(BusyOf(v3d.engines, "bin"), 1200000000u);

  DrmClientUsage amdgpu;
  ASSERT_TRUE(ParseDrmFdinfo(Fixture("amdgpu.fdinfo"), &amdgpu));
  EXPECT_EQ(amdgpu.clientId, 42u);
  // Memory lines are no engines; a capacity belongs to its engine.
  ASSERT_EQ(amdgpu.engines.size(), 3u);
  for (const DrmEngineBusy& engine : amdgpu.engines) {
    EXPECT_EQ(engine.capacity, engine.engine == "compute" ? 4u : 1u) << engine.engine;
  }
  EXPECT_EQ(BusyOf(amdgpu.engines, "gfx"), 9000000000u);

  DrmClientUsage none;
  EXPECT_FALSE(ParseDrmFdinfo(Fixture("notDrm.fdinfo"), &none));
  EXPECT_FALSE(ParseDrmFdinfo("", &none));
  // A busy time that is no number of nanoseconds is no engine's.
  ASSERT_TRUE(ParseDrmFdinfo("drm-driver: v3d\ndrm-client-id: 1\ndrm-engine-render: lots\n", &none));
  EXPECT_TRUE(none.engines.empty());
}

// A process's descriptors as /proc/PID shows them: two of one V3D client
// (counted once), a display card without engines, and a file.
class ProcTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char folderTemplate[] = "/tmp/gridmark-procXXXXXX";
    folder = mkdtemp(folderTemplate);
    mkdir((folder + "/fd").c_str(), 0755);
    mkdir((folder + "/fdinfo").c_str(), 0755);
  }
  void TearDown() override {
    for (const std::string& name : names) {
      unlink((folder + "/fd/" + name).c_str());
      unlink((folder + "/fdinfo/" + name).c_str());
    }
    rmdir((folder + "/fd").c_str());
    rmdir((folder + "/fdinfo").c_str());
    rmdir(folder.c_str());
  }
  void AddDescriptor(const std::string& name, const std::string& target, const std::string& info) {
    names.push_back(name);
    ASSERT_EQ(symlink(target.c_str(), (folder + "/fd/" + name).c_str()), 0);
    std::ofstream(folder + "/fdinfo/" + name) << info;
  }
  std::string folder;
  std::vector<std::string> names;
};

TEST_F(ProcTree, CountsEachClientOnceAndOnlyDrmDevices) {
  EXPECT_TRUE(ReadDrmBusy(folder.c_str()).empty());
  AddDescriptor("3", "/dev/dri/renderD128", Fixture("v3d.fdinfo"));
  AddDescriptor("4", "/dev/dri/renderD128", Fixture("v3d.fdinfo"));
  AddDescriptor("5", "/dev/dri/card0", "drm-driver:\tvc4\ndrm-client-id:\t3\n");
  // A file whose text looks like a client's is no device.
  AddDescriptor("6", "/home/someone/v3d.fdinfo", Fixture("v3d.fdinfo"));
  const std::vector<DrmEngineBusy> busy = ReadDrmBusy(folder.c_str());
  ASSERT_EQ(busy.size(), 5u);
  EXPECT_EQ(BusyOf(busy, "render"), 3500000000u);
  EXPECT_TRUE(ReadDrmBusy((folder + "/missing").c_str()).empty());
}

TEST(DrmUsage, TheBusiestEngineSharesItsCapacity) {
  const std::vector<DrmEngineBusy> before = {{"amdgpu", "gfx", 1000000000, 1}, {"amdgpu", "compute", 0, 4}};
  const std::vector<DrmEngineBusy> after = {{"amdgpu", "gfx", 1250000000, 1}, {"amdgpu", "compute", 2000000000, 4}};
  // Half a second busy of 2 s on gfx is 12.5 %; 2 s on four compute engines is 25 %.
  EXPECT_DOUBLE_EQ(BusiestEnginePercent(before, after, 2.0), 25.0);
  EXPECT_DOUBLE_EQ(BusiestEnginePercent(before, {after[0]}, 2.0), 12.5);
  // A client opened anew starts from 0: no share to tell.
  EXPECT_TRUE(std::isnan(BusiestEnginePercent(after, before, 2.0)));
  EXPECT_TRUE(std::isnan(BusiestEnginePercent({}, after, 2.0)));
}

}  // namespace
