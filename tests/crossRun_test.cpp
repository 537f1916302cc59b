// A cross-built program, run under an emulator, against this machine's build
// on the same data files (made here, on the build machine): the figures it
// counts and the overlay it draws must come out the same, which they only do
// when every file is read the same way on both architectures.
//
// The cross-built program's frames must also match the reference pictures,
// and its Wayland backend draws the same window in weston.
//
// Run by scripts/cross-build with GRIDMARK_CROSS_COMMAND, the emulator and the
// cross-built program separated by spaces.

// GoogleTest before Xlib, whose macros (None, Bool) break its templates.
#include <gtest/gtest.h>

#include "programRunner.h"
#include "windowServers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> CrossCommand() {
  std::vector<std::string> command;
  const char* pCommand = getenv("GRIDMARK_CROSS_COMMAND");
  std::istringstream words(pCommand != nullptr ? pCommand : "");
  for (std::string word; words >> word;) {
    command.push_back(word);
  }
  return command;
}

struct Runs {
  ProgramResult native;
  ProgramResult cross;
  Image nativeScreenshot;
  Image crossScreenshot;
};

class CrossRun : public ::testing::Test {
 protected:
  void SetUp() override {
    cross = CrossCommand();
    ASSERT_FALSE(cross.empty()) << "GRIDMARK_CROSS_COMMAND names no program";
    folder = MakeRunFolder();
  }
  void TearDown() override {
    SetProgramCommand({GRIDMARK_PROGRAM});
    RemoveRunFolder(folder);
  }

  // The same keys and options through both programs in the same folder.
  Runs RunBoth(const std::vector<std::string>& arguments, const std::string& keys) {
    Runs runs;
    const std::string screenshot = folder + "/screenshot.ppm";
    SetProgramCommand({GRIDMARK_PROGRAM});
    runs.native = RunWithKeys(folder, arguments, keys);
    ReadPpm(screenshot, &runs.nativeScreenshot);
    remove(screenshot.c_str());
    SetProgramCommand(cross);
    runs.cross = RunWithKeys(folder, arguments, keys, 600);
    ReadPpm(screenshot, &runs.crossScreenshot);
    return runs;
  }

  std::vector<std::string> cross;
  std::string folder;
};

size_t CharacterCount(const std::vector<std::string>& rows) {
  size_t count = 0;
  for (const std::string& row : rows) {
    count += row.size();
  }
  return count;
}

// The rows that are counted, not timed. The first row's rates are times, and
// so is the last row's CPU and GPU time; the text they take (6 vertices a
// character) is in the next frame's vertex count, so the scene's own vertices
// are what is left of that count.
std::vector<std::vector<std::string>> CountedRows(const std::string& out) {
  const std::vector<std::vector<std::string>> frames = OverlayFrames(out);
  std::vector<std::vector<std::string>> counted;
  size_t previousCharacters = 0;
  for (const std::vector<std::string>& rows : frames) {
    std::vector<std::string> kept(rows.begin() + 1, rows.end() - 1);
    kept[0] = std::to_string(std::stoul(kept[0]) - 6 * previousCharacters) + " SCENE VERTS/FRAME";
    counted.push_back(kept);
    previousCharacters = CharacterCount(rows);
  }
  return counted;
}

// Every model (three of them from mesh files, with their textures), every
// shader, and a rebuild at a smaller framebuffer.
TEST_F(CrossRun, CountedFiguresAndSettingsMatchTheNativeRun) {
  const std::string keys = ".x.x.x.x.hhhhf.";  // one frame each, then ESC ends the run at once
  // The conditions' row is no counted figure: the load average differs.
  const Runs runs =
      RunBoth({"--print-overlay", "--display=320x180", "--objects=9", "--no-conditions"}, keys + "\x1b");
  ASSERT_EQ(runs.native.exitStatus, 0) << runs.native.err;
  ASSERT_EQ(runs.cross.exitStatus, 0) << runs.cross.err;
  EXPECT_EQ(runs.cross.out.find("Couldn't"), std::string::npos) << runs.cross.out;
  const std::vector<std::vector<std::string>> native = CountedRows(runs.native.out);
  const std::vector<std::vector<std::string>> crossRows = CountedRows(runs.cross.out);
  ASSERT_EQ(native.size(), keys.size());
  EXPECT_EQ(crossRows, native);
}

// Looking away from the grid leaves the overlay on the clear colour, so
// between the first two rows (the rates, and the vertex count that includes
// the previous frame's rates as text) and the CPU and GPU times' row after the
// key rows, the pictures depend on the font file and the text shader alone,
// not on the time or the spin of the moment. llvmpipe's code for the two
// processors rounds the text's blending apart by one step at most; a file
// read wrongly (rows flipped, bytes swapped) differs by far more.
void ExpectSameOverlayPixels(const Runs& runs, int width, int height) {
  constexpr int ROW_HEIGHT = 20;
  constexpr int FIRST_UNTIMED_ROW = 2;
  constexpr int TIMES_ROW = 17;
  constexpr int ROUNDING = 1;
  ASSERT_EQ(runs.native.exitStatus, 0) << runs.native.err;
  ASSERT_EQ(runs.cross.exitStatus, 0) << runs.cross.err;
  const Image& native = runs.nativeScreenshot;
  const Image& crossImage = runs.crossScreenshot;
  ASSERT_EQ(native.width, width);
  ASSERT_EQ(native.height, height);
  ASSERT_EQ(crossImage.width, native.width);
  ASSERT_EQ(crossImage.height, native.height);
  const size_t rowBytes = static_cast<size_t>(native.width) * 3;
  const size_t regionStart = FIRST_UNTIMED_ROW * ROW_HEIGHT * rowBytes;
  const size_t regionEnd = std::min(native.pixels.size(), TIMES_ROW * ROW_HEIGHT * rowBytes);
  size_t beyondRounding = 0;
  int largest = 0;
  for (size_t i = regionStart; i < regionEnd; ++i) {
    const int difference = std::abs(native.pixels[i] - crossImage.pixels[i]);
    beyondRounding += difference > ROUNDING ? 1 : 0;
    largest = std::max(largest, difference);
  }
  EXPECT_EQ(beyondRounding, 0u) << "largest difference " << largest;
}

TEST_F(CrossRun, OverlayScreenshotMatchesTheNativeRun) {
  const Runs runs = RunBoth({"--display=640x360", "--objects=4", "--no-conditions"}, "lxxxx.r\x1b");
  ExpectSameOverlayPixels(runs, 640, 360);
}

// The board's desktop is Wayland: its program, a client of weston here through
// the board's libwayland and Mesa's Wayland platform, draws the same window as
// this machine's.
TEST_F(CrossRun, TheWaylandWindowMatchesTheNativeRunInWeston) {
  if (!HaveProgram("weston")) {
    GTEST_SKIP() << "weston is not installed";
  }
  Compositor compositor;
  std::string why;
  ASSERT_TRUE(StartWeston(640, 360, "", &compositor, &why)) << why;
  SetProgramEnvironment(CompositorEnvironment(compositor));
  const Runs runs =
      RunBoth({"--backend=wayland", "--windowed=640x360", "--objects=4", "--no-conditions"}, "lxxxx.r\x1b");
  SetProgramEnvironment({});
  StopCompositor(&compositor);
  EXPECT_NE(runs.cross.err.find("display: wayland"), std::string::npos) << runs.cross.err;
  ExpectSameOverlayPixels(runs, 640, 360);
}

// The cross-built program's frames against the reference pictures (drawn
// by softpipe on the build machine): the standard list is drawn right by the
// target architecture's llvmpipe under the emulator, but for its multisampled
// load, whose code llvmpipe's compiler makes crash under qemu-user (not on a
// board, nor on this machine). The table goes to the log, for the
// differences it measured.
TEST_F(CrossRun, TheStandardListIsDrawnRight) {
  const std::string list = folder + "/single-sampled.loads";
  std::ifstream standard(folder + "/benchmark.loads");
  std::ofstream singleSampled(list);
  std::string line;
  while (std::getline(standard, line)) {
    if (line.find("keys=") == std::string::npos || line.find('p', line.find("keys=")) == std::string::npos) {
      singleSampled << line << "\n";
    }
  }
  singleSampled.close();
  ASSERT_TRUE(singleSampled) << list;
  SetProgramCommand(cross);
  const ProgramResult run = RunWithKeys(folder, {"--validate=single-sampled.loads", "--display=640x360"}, "", 1800);
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_EQ(run.out.find("fill-fff-multisampling"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("draws-10000"), std::string::npos) << run.out;
  const size_t table = run.out.find("load ");
  printf("%s", run.out.c_str() + (table == std::string::npos ? 0 : table));
}

}  // namespace
