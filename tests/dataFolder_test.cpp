// Where the program takes its data files from: a named folder, the working
// directory, a data folder beside the program, an installed folder found from
// the program's own place, or the build's folder; what makes a folder the
// data folder; and what it says when none of them is.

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
  const char* missingFile;  // taken out of the working directory or the named folder
  // Printed once, with the bare file name, where that folder is used; null
  // where it is passed over for the build's folder, which has the file.
  const char* message;
};

// Each case takes one file out of a folder, so the loader's message shows
// which folder was read and that it names the file as it always did; a run
// from any other folder would find the file. A folder without a model's file
// is still the data folder; one without a shader is not.
TEST_F(DataFolder, FirstPlaceHoldingTheShadersAndFontIsUsed) {
  const PlaceCase cases[] = {
      {"the working directory before the build's folder", true, false, "kid.dat", "Couldn't open kid.dat\n"},
      {"a named folder from an empty working directory", false, true, "trex.dat", "Couldn't open trex.dat\n"},
      {"a named folder before the working directory", true, true, "robot.ktx", "Couldn't open robot.ktx\n"},
      {"a working directory without a shader passed over", true, false, "text.fragmentShader", nullptr},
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
    if (c.message != nullptr) {
      EXPECT_EQ(Occurrences(result.out, c.message), 1u) << c.name << ":\n" << result.out;
    }
    EXPECT_EQ(Occurrences(result.out, "Couldn't"), c.message != nullptr ? 1u : 0u) << c.name << ":\n" << result.out;
  }
}

// A load list copied into a folder makes it no data folder: run from there,
// the program finds its data where it would anywhere else.
TEST_F(DataFolder, AFolderHoldingACopiedLoadListIsPassedOver) {
  WriteFile(work + "/benchmark.loads", ReadFile(data + "/benchmark.loads"));
  const ProgramResult result = RunWithKeys(work, {"--frames=3", "--display=160x90"}, "");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("3 frames in "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Couldn't"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Failed"), std::string::npos) << result.out;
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

// A named folder is the only place tried: one without the files nothing can
// be drawn without stops the program before it opens anything, naming what
// the folder lacks, even where the working directory holds every data file.
TEST_F(DataFolder, NamedFolderWithoutTheShadersOrFontStopsBeforeAnythingStarts) {
  const std::string lacking = MakeRunFolder();
  unlink((lacking + "/phong.vertexShader").c_str());
  unlink((lacking + "/atari-font.bmp").c_str());
  const std::string stray = MakeEmptyFolder();
  WriteFile(stray + "/benchmark.loads", ReadFile(data + "/benchmark.loads"));
  const struct {
    std::string named;
    std::string said;  // after the folder's line in the places looked in
  } cases[] = {
      {work, ""},
      {work + "/absent", ""},
      {"/dev/null", ""},
      {stray, ": holds none of the shaders or the font"},
      {lacking, ": lacks "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const ProgramResult result = RunWithKeys(data, {"--data-dir=" + c.named}, "\x1b");
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");  // nothing opened, not even the display
    EXPECT_NE(result.err.find("  " + c.named + " (--data-dir)" + c.said), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("working directory"), std::string::npos) << result.err;
    if (c.named == lacking) {
      const std::string line = result.err.substr(result.err.find(c.named));
      const std::string said = line.substr(0, line.find('\n'));
      EXPECT_NE(said.find("phong.vertexShader"), std::string::npos) << said;
      EXPECT_NE(said.find("atari-font.bmp"), std::string::npos) << said;
      EXPECT_EQ(said.find("flat.vertexShader"), std::string::npos) << said;
    }
  }
  RemoveRunFolder(lacking);
  RemoveRunFolder(stray);
}

void CopyProgram(const std::string& path) {
  WriteFile(path, ReadFile(GRIDMARK_PROGRAM));
  chmod(path.c_str(), 0755);
}

// The program copied to a board beside its data folder, as data/, runs from
// any folder there; without data/ beside it, the message names the place.
// The copy is not the build's program, so the build's folder is not looked in.
TEST_F(DataFolder, ADataFolderBesideTheProgramIsFound) {
  const std::string board = work + "/board";
  ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
  CopyProgram(board + "/gridmark");
  ASSERT_EQ(rename(data.c_str(), (board + "/data").c_str()), 0);
  data = MakeEmptyFolder();
  SetProgramCommand({board + "/gridmark"});
  const std::string elsewhere = MakeEmptyFolder();

  const ProgramResult beside = RunWithKeys(elsewhere, {"--frames=3", "--display=160x90"}, "");
  EXPECT_EQ(beside.exitStatus, 0) << beside.err;
  EXPECT_NE(beside.out.find("3 frames in "), std::string::npos) << beside.out;
  EXPECT_EQ(beside.out.find("Couldn't"), std::string::npos) << beside.out;

  RemoveRunFolder(board + "/data");
  const ProgramResult none = RunWithKeys(elsewhere, {"--frames=3"}, "");
  RemoveRunFolder(elsewhere);
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("  " + board + "/data (the data folder beside the program)\n"), std::string::npos)
      << none.err;
  EXPECT_EQ(none.err.find(GRIDMARK_DATA_DIR), std::string::npos) << none.err;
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
