// Where the program takes its data files from: a named folder, the working
// directory, an installed folder found from the program's own place, or the
// build's folder; and what it says when none of them holds any.

#include "programRunner.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

std::string MakeEmptyFolder() {
  char templatePath[] = "/tmp/gridmark-emptyXXXXXX";
  return mkdtemp(templatePath);
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    work = MakeEmptyFolder();
    data = MakeRunFolder();
  }
  void TearDown() override {
    SetProgramCommand({GRIDMARK_PROGRAM});
    RemoveRunFolder(work);
    RemoveRunFolder(data);
  }
  std::string work;  // the working directory, empty unless a test fills it
  std::string data;  // links to every data file
};

struct PlaceCase {
  const char* name;
  bool dataInWorkingDirectory;
  bool namedDataFolder;
  const char* missingFile;  // taken out of the folder that should be used
  const char* message;      // printed once, with the bare file name
};

// Each case takes one file out of the folder that should be chosen, so the
// loader's message shows which folder was read and that it names the file as
// it always did; a run from any other folder would find the file.
TEST_F(DataFolder, FirstPlaceHoldingAnyDataFileIsUsed) {
  const PlaceCase cases[] = {
      {"the working directory before the build's folder", true, false, "kid.dat", "Couldn't open kid.dat\n"},
      {"a named folder from an empty working directory", false, true, "trex.dat", "Couldn't open trex.dat\n"},
      {"a named folder before the working directory", true, true, "robot.ktx", "Couldn't open robot.ktx\n"},
  };
  for (const PlaceCase& c : cases) {
    const std::string working = c.dataInWorkingDirectory ? MakeRunFolder() : MakeEmptyFolder();
    const std::string chosen = c.namedDataFolder ? data : working;
    const std::string path = chosen + "/" + c.missingFile;
    const std::string target = ReadFile(path);
    unlink(path.c_str());
    std::vector<std::string> arguments;
    if (c.namedDataFolder) {
      arguments.push_back("--data-dir=" + data);
    }
    const ProgramResult result = RunWithKeys(working, arguments, "\x1b");
    WriteFile(path, target);
    RemoveRunFolder(working);

    EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.err;
    EXPECT_EQ(Occurrences(result.out, c.message), 1u) << c.name << ":\n" << result.out;
    EXPECT_EQ(Occurrences(result.out, "Couldn't"), 1u) << c.name << ":\n" << result.out;
  }
}

// The failure that started it all: the program run where its data is not.
TEST_F(DataFolder, BuildProgramRunsFromAnyWorkingDirectoryAndSavesScreenshotsThere) {
  const ProgramResult result = RunWithKeys(work, {"--print-overlay"}, ".r\x1b");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.find("Couldn't"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Failed"), std::string::npos) << result.out;
  EXPECT_TRUE(Exists(work + "/screenshot.ppm"));
  EXPECT_FALSE(Exists(std::string(GRIDMARK_DATA_DIR) + "/screenshot.ppm"));
}

TEST_F(DataFolder, MissingShaderInTheChosenFolderIsStillFatalAndNamedBare) {
  unlink((data + "/phong.vertexShader").c_str());
  const ProgramResult result = RunWithKeys(work, {"--data-dir=" + data}, "\x1b");
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.terminatingSignal, SIGABRT);
  EXPECT_NE(result.out.find("Failed to read shader file phong.vertexShader\n"), std::string::npos) << result.out;
}

TEST_F(DataFolder, NamedFolderWithoutDataFilesStopsBeforeAnythingStarts) {
  // The working directory holds data files, but a named folder is the only
  // place tried.
  for (const std::string& named : {work, work + "/absent", std::string("/dev/null")}) {
    const ProgramResult result = RunWithKeys(data, {"--data-dir=" + named}, "\x1b");
    EXPECT_TRUE(result.exited) << named;
    EXPECT_EQ(result.exitStatus, 1) << named;
    EXPECT_EQ(result.out, "") << named;  // nothing opened, not even the display
    EXPECT_NE(result.err.find("  " + named + " (--data-dir)\n"), std::string::npos) << named << ":\n" << result.err;
    EXPECT_EQ(result.err.find("working directory"), std::string::npos) << result.err;
  }
}

void CopyProgram(const std::string& path) {
  WriteFile(path, ReadFile(GRIDMARK_PROGRAM));
  chmod(path.c_str(), 0755);
}

// An install moved to a new prefix finds its data beside the program; taken
// away, the program lists where it looked, which never includes the build.
TEST_F(DataFolder, MovedInstallFindsItsDataFromTheProgramsPlace) {
  const std::string prefix = work + "/prefix";
  ASSERT_EQ(mkdir(prefix.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((prefix + "/bin").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((prefix + "/share").c_str(), 0755), 0);
  CopyProgram(prefix + "/bin/gridmark");
  ASSERT_EQ(rename(data.c_str(), (prefix + "/share/gridmark").c_str()), 0);
  data = MakeEmptyFolder();
  SetProgramCommand({prefix + "/bin/gridmark"});
  const std::string working = MakeEmptyFolder();

  const ProgramResult installed = RunWithKeys(working, {"--frames=3"}, "");
  EXPECT_EQ(installed.exitStatus, 0) << installed.err;
  EXPECT_NE(installed.out.find("3 frames in "), std::string::npos) << installed.out;
  EXPECT_EQ(installed.out.find("Couldn't"), std::string::npos) << installed.out;

  RemoveRunFolder(prefix + "/share/gridmark");
  const ProgramResult none = RunWithKeys(working, {"--frames=3"}, "");
  RemoveRunFolder(working);
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("  " + working + " (the working directory)\n"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("  " + prefix + "/share/gridmark (the installed data folder)\n"), std::string::npos)
      << none.err;
  EXPECT_EQ(none.err.find(GRIDMARK_DATA_DIR), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("--data-dir=DIR"), std::string::npos) << none.err;
}

}  // namespace
