// What the benchmark shows: screenshots of the virtual display after keys,
// the figures it counts, and how it carries on without a data file.

#include "programRunner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The overlay's rows, from 0: the keys' rows come after the figures' two,
// the times' after the keys' 15.
constexpr size_t FIRST_KEY_ROW = 2;
constexpr size_t TIME_ROW = 17;

class Scene : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeRunFolder(); }
  void TearDown() override { RemoveRunFolder(folder); }

  // Runs the keys, then one more frame and a screenshot of it, then ESC.
  Image ScreenshotAfter(const std::string& keys, const std::vector<std::string>& arguments = {}) {
    const ProgramResult result = RunWithKeys(folder, arguments, keys + ".r\x1b");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    Image image = {0, 0, {}};
    EXPECT_TRUE(ReadPpm(folder + "/screenshot.ppm", &image));
    return image;
  }

  std::string folder;
};

struct Pixel {
  int r;
  int g;
  int b;
};

Pixel At(const Image& image, int x, int y) {
  const unsigned char* pPixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
  return {pPixel[0], pPixel[1], pPixel[2]};
}

// The clear colour (0.1, 0.2, 0.3).
bool IsBackground(const Pixel& p) {
  return std::abs(p.r - 26) <= 2 && std::abs(p.g - 51) <= 2 && std::abs(p.b - 77) <= 2;
}

// The overlay's near-white ink.
bool IsText(const Pixel& p) {
  return p.r > 200 && p.g > 200 && p.b > 180;
}

struct Box {
  int left;
  int top;
  int right;  // exclusive; left == right when nothing was found
  int bottom;
};

template <typename Predicate>
Box FindAll(const Image& image, const Box& area, Predicate matches) {
  Box found = {area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (matches(At(image, x, y))) {
        found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                 std::max(found.bottom, y + 1)};
      }
    }
  }
  if (found.left >= found.right) {
    return {0, 0, 0, 0};
  }
  return found;
}

bool IsEmpty(const Box& box) {
  return box.left == box.right;
}

// Everything right of and below the overlay's 19 rows at full size.
Box SceneArea(const Image& image) {
  return {0, 380, image.width, image.height};
}

Box SceneBeside(const Image& image) {
  return {760, 0, image.width, image.height};
}

Box Drawn(const Image& image, const Box& area) {
  return FindAll(image, area, [](const Pixel& p) { return !IsBackground(p); });
}

struct SizeCase {
  const char* keys;
  const char* framebufferRow;
};

// The screenshot has the display's size whatever the framebuffer's.
TEST_F(Scene, ScreenshotHasTheDisplaysSize) {
  const SizeCase cases[] = {
      {"", "F: FRAMEBUFFER [1920 X 1080]"},
      {"f", "F: FRAMEBUFFER [1280 X 720]"},
      {"p", "F: FRAMEBUFFER [1920 X 1080]"},
      {"fff", "F: FRAMEBUFFER [568 X 320]"},
      {"ffff", "F: FRAMEBUFFER [1920 X 1080]"},
  };
  for (const SizeCase& c : cases) {
    const ProgramResult result = RunWithKeys(folder, {"--print-overlay"}, std::string(c.keys) + ".r\x1b");
    EXPECT_EQ(result.exitStatus, 0) << c.keys;
    const std::vector<std::vector<std::string>> frames = OverlayFrames(result.out);
    ASSERT_FALSE(frames.empty()) << c.keys;
    EXPECT_EQ(frames.back()[4], c.framebufferRow) << c.keys;
    Image image = {0, 0, {}};
    ASSERT_TRUE(ReadPpm(folder + "/screenshot.ppm", &image)) << c.keys;
    EXPECT_EQ(image.width, 1920) << c.keys;
    EXPECT_EQ(image.height, 1080) << c.keys;
    EXPECT_NE(result.out.find("Open display[0]...\nDisplay is 1920 x 1080\n"), std::string::npos);
  }
  const Image small = ScreenshotAfter("", {"--display=640x360"});
  EXPECT_EQ(small.width, 640);
  EXPECT_EQ(small.height, 360);
}

// The screenshot's file and whatever the attempt left beside it.
std::vector<std::string> ScreenshotFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* pDir = opendir(folder.c_str());
  while (dirent* pEntry = readdir(pDir)) {
    if (std::string(pEntry->d_name).find("screenshot") != std::string::npos) {
      names.push_back(pEntry->d_name);
    }
  }
  closedir(pDir);
  return names;
}

// A screenshot replaces the previous one only once it is wholly written: a
// disk that fills up half-way leaves the previous one as it was, says so,
// and leaves nothing of the attempt behind.
TEST_F(Scene, ScreenshotReplacesThePreviousOneOnlyWhenWhollyWritten) {
  const std::string path = folder + "/screenshot.ppm";
  const std::string previous = "the previous screenshot";
  WriteFile(path, previous);
  // The header and a part of the 640 x 360 picture fit; the rest does not.
  const ProgramResult full = RunWithKeysOnAFullDisk(folder, {"--display=640x360"}, ".r\x1b", 65536);
  EXPECT_EQ(full.exitStatus, 0) << full.err;
  EXPECT_NE(full.out.find(std::string("Couldn't write screenshot.ppm: ") + strerror(EFBIG) + "\n"), std::string::npos)
      << full.out;
  EXPECT_TRUE(ReadFile(path) == previous) << "the previous screenshot is gone";
  EXPECT_EQ(ScreenshotFiles(folder), std::vector<std::string>{"screenshot.ppm"});

  const ProgramResult room = RunWithKeys(folder, {"--display=640x360"}, ".r\x1b");
  EXPECT_EQ(room.exitStatus, 0) << room.err;
  EXPECT_EQ(room.out.find("Couldn't write"), std::string::npos) << room.out;
  Image image = {0, 0, {}};
  ASSERT_TRUE(ReadPpm(path, &image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(ScreenshotFiles(folder), std::vector<std::string>{"screenshot.ppm"});
  // As readable as any file the user makes.
  struct stat file;
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(file.st_mode & 0777, 0666 & ~mask);
}

// R read before the first frame finds nothing shown: nothing is written, a
// previous screenshot stays, and one line after the progress lines says why.
TEST_F(Scene, ScreenshotBeforeTheFirstFrameWritesNothingAndSaysWhy) {
  const std::string path = folder + "/screenshot.ppm";
  const std::string said =
      "Open display[0]...\nDisplay is 640 x 360\nCouldn't take a screenshot: no frame has been shown yet\n";
  for (const bool previousExists : {false, true}) {
    const std::string previous = "the previous screenshot";
    if (previousExists) {
      WriteFile(path, previous);
    }
    const ProgramResult result = RunWithKeys(folder, {"--display=640x360"}, "r\x1b");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(said), std::string::npos) << result.out;
    if (previousExists) {
      EXPECT_TRUE(ReadFile(path) == previous) << "the previous screenshot is gone";
      EXPECT_EQ(ScreenshotFiles(folder), std::vector<std::string>{"screenshot.ppm"});
    } else {
      EXPECT_EQ(ScreenshotFiles(folder), std::vector<std::string>{});
    }
  }
}

TEST_F(Scene, StartPictureHasOverlayModelsAndBackground) {
  const Image image = ScreenshotAfter("");
  ASSERT_EQ(image.width, 1920);
  // The overlay's 19 rows in the top-left corner, left of every model.
  const Box text = FindAll(image, {0, 0, 300, image.height}, IsText);
  EXPECT_LT(text.left, 10);
  EXPECT_LT(text.top, 20);
  EXPECT_GT(text.bottom, 360);
  EXPECT_LT(text.bottom, 380);
  // The grid around the middle, background in the corners.
  const Box below = Drawn(image, SceneArea(image));
  const Box beside = Drawn(image, SceneBeside(image));
  EXPECT_LT(std::abs((below.left + below.right) / 2 - 960), 50);
  EXPECT_LT(std::abs((beside.top + beside.bottom) / 2 - 560), 80);
  for (const int x : {image.width - 1, image.width - 100}) {
    for (const int y : {image.height - 1, 400}) {
      EXPECT_TRUE(IsBackground(At(image, x, y))) << x << ", " << y;
    }
  }
}

// The framebuffer shrinks by two thirds and is stretched back over the
// display, so the overlay's pixels grow by half.
TEST_F(Scene, OverlayGrowsWithASmallerFramebuffer) {
  const Box textArea = {0, 0, 200, 600};  // left of every model
  const Box full = FindAll(ScreenshotAfter(""), textArea, IsText);
  const Box smaller = FindAll(ScreenshotAfter("f"), textArea, IsText);
  ASSERT_FALSE(IsEmpty(full));
  ASSERT_FALSE(IsEmpty(smaller));
  EXPECT_NEAR(static_cast<double>(smaller.bottom) / full.bottom, 1.5, 0.03);
}

struct EmptySceneCase {
  const char* name;
  std::string keys;
};

TEST_F(Scene, NothingButTheOverlayWithoutVisibleModels) {
  const EmptySceneCase cases[] = {
      {"camera looking away", "l"},
      {"no objects", std::string(81, '-')},
      {"no objects, minus at zero", std::string(83, '-')},
  };
  for (const EmptySceneCase& c : cases) {
    const Image image = ScreenshotAfter(c.keys);
    EXPECT_TRUE(IsEmpty(Drawn(image, SceneArea(image)))) << c.name;
    EXPECT_TRUE(IsEmpty(Drawn(image, SceneBeside(image)))) << c.name;
    EXPECT_FALSE(IsEmpty(FindAll(image, {0, 0, 400, 40}, IsText))) << c.name;
  }
}

// One object stands at the origin, which the camera sees just below the
// middle of the picture.
TEST_F(Scene, OneObjectStandsAtTheOrigin) {
  const Image image = ScreenshotAfter(std::string(80, '-'));
  const Box model = Drawn(image, SceneBeside(image));
  ASSERT_FALSE(IsEmpty(model));
  EXPECT_LT(std::abs((model.left + model.right) / 2 - 960), 20);
  EXPECT_LT(std::abs((model.top + model.bottom) / 2 - 605), 30);
  EXPECT_LT(model.right - model.left, 200);
}

size_t CharacterCount(const std::vector<std::string>& overlay) {
  size_t count = 0;
  for (const std::string& line : overlay) {
    count += line.size();
  }
  return count;
}

std::string TrianglesPerFrame(size_t triangles) {
  char text[32];
  snprintf(text, sizeof(text), "%.1fK TRIS/FRAME", static_cast<double>(static_cast<float>(triangles) / 1000.0f));
  return text;
}

// A pass counts its scene and the previous pass's overlay: 6 vertices and
// 2 triangles per character. The row below the keys' splits the previous
// frame's time into CPU and GPU time; the first pass has no previous frame, and the GPU's
// time of a frame comes in a few frames later.
TEST_F(Scene, FiguresCountTheSceneAndThePreviousOverlay) {
  const ProgramResult result = RunWithKeys(folder, {"--frames=5", "--print-overlay"}, "");
  const std::vector<std::vector<std::string>> frames = OverlayFrames(result.out);
  ASSERT_EQ(frames.size(), 5u);
  size_t previousCharacters = 0;
  for (const std::vector<std::string>& frame : frames) {
    ASSERT_EQ(frame.size(), 19u);
    EXPECT_EQ(frame[1], std::to_string(81 * 24 + 6 * previousCharacters) + " VERTS/FRAME");
    EXPECT_NE(frame[0].find(TrianglesPerFrame(81 * 12 + 2 * previousCharacters)), std::string::npos) << frame[0];
    previousCharacters = CharacterCount(frame);
  }
  EXPECT_EQ(frames[0][TIME_ROW], "CPU - MS PROCESS - MS GPU - MS");
  double threadMillisecs = 0;
  double processMillisecs = 0;
  double gpuMillisecs = 0;
  ASSERT_EQ(sscanf(frames[4][TIME_ROW].c_str(), "CPU %lf MS PROCESS %lf MS GPU %lf MS", &threadMillisecs, &processMillisecs,
                   &gpuMillisecs),
            3)
      << frames[4][TIME_ROW];
  EXPECT_GT(threadMillisecs, 0);
  EXPECT_GE(processMillisecs, threadMillisecs);
  EXPECT_GT(gpuMillisecs, 0);

  // The summary: the GL's timer queries told the GPU's time of every frame.
  // A frame's GPU time ends before the next frame is presented (one frame
  // in flight), so the five take no longer than the run and one frame more.
  unsigned framesDrawn = 0;
  double seconds = 0;
  const size_t summary = result.out.find("5 frames in ");
  ASSERT_NE(summary, std::string::npos) << result.out;
  ASSERT_EQ(sscanf(result.out.c_str() + summary, "%u frames in %lf s", &framesDrawn, &seconds), 2);
  const size_t split = result.out.find("Per frame: CPU ");
  ASSERT_NE(split, std::string::npos) << result.out;
  double gpuPerFrame = 0;
  unsigned gpuFrames = 0;
  ASSERT_EQ(sscanf(result.out.c_str() + split,
                   "Per frame: CPU %lf ms the rendering thread, %lf ms the whole process; GPU %lf ms per frame "
                   "(timer query, %u frames)",
                   &threadMillisecs, &processMillisecs, &gpuPerFrame, &gpuFrames),
            4)
      << result.out.substr(split);
  EXPECT_EQ(gpuFrames, 5u);
  EXPECT_GT(gpuPerFrame, 0);
  EXPECT_LT(gpuPerFrame * gpuFrames, seconds * 1000 * (framesDrawn + 1) / framesDrawn);

  // The rendering thread's waiting, apart: within the frames' time, its CPU
  // time within the thread's, and the rest the thread's work. llvmpipe's
  // stamps are on its GL's clock, and none of them was refused.
  const size_t waiting = result.out.find("Waiting in the present and for the GPU: ");
  ASSERT_NE(waiting, std::string::npos) << result.out;
  double waitMillisecs = 0;
  double waitCpuMillisecs = 0;
  double workMillisecs = 0;
  ASSERT_EQ(sscanf(result.out.c_str() + waiting,
                   "Waiting in the present and for the GPU: %lf ms a frame, %lf ms of it the rendering thread's CPU "
                   "time; the thread's work: %lf ms a frame",
                   &waitMillisecs, &waitCpuMillisecs, &workMillisecs),
            3)
      << result.out.substr(waiting);
  EXPECT_LE(waitMillisecs, seconds * 1000 / framesDrawn + 0.01);
  EXPECT_LE(waitCpuMillisecs, threadMillisecs + 0.01);
  EXPECT_NEAR(workMillisecs, threadMillisecs - waitCpuMillisecs, 0.011);
  EXPECT_EQ(result.out.find("GPU times refused"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("start stamp"), std::string::npos) << result.out;
}

// The row of the key whose bytes include `key`: the one its name starts.
size_t RowOfKey(const std::vector<std::string>& keyRows, char key) {
  const std::string name = key == '-' ? "+/-" : std::string(1, static_cast<char>(toupper(key)));
  for (size_t row = 0; row < keyRows.size(); ++row) {
    if (keyRows[row].rfind(name + ": ", 0) == 0) {
      return row;
    }
  }
  return keyRows.size();
}

// Each key's row names it and shows its setting, in the rows' order and in
// their fixed places: the figures on row 0, the vertices on row 1, the keys'
// rows from row 2 to "ESC: EXIT" on row 16; the program's own rows, the times
// and the conditions, only below them. A key's row shows its new setting from
// the frame after it, and no other key's row changes. S then leaves the
// figures alone.
TEST_F(Scene, EveryKeyShowsItsSettingInItsRow) {
  const std::vector<std::string> start = {
      "+/-: OBJECT COUNT [81]", "X: OBJECT COMPLEXITY [12 TRIS]", "F: FRAMEBUFFER [1920 X 1080]",
      "P: MULTISAMPLING [OFF]", "H: SHADER [PER-PIXEL LIGHTING]", "I: TEXTURE FILTER [LINEAR]",
      "M: MIPMAPS [ON]", "C: BACKFACE CULLING [ON]", "D: DEPTH TEST [ON]",
      "W: WIREFRAME [OFF]", "Z: CAMERA DISTANCE [40]", "Y: CAMERA YAW [0]",
      "L: CAMERA LOOK [TOWARDS]", "S: STATS DISPLAY [ON]", "ESC: EXIT"};
  const std::vector<std::string> changed = {
      "+/-: OBJECT COUNT [80]", "X: OBJECT COMPLEXITY [496 TRIS]", "F: FRAMEBUFFER [1280 X 720]",
      "P: MULTISAMPLING [ON]", "H: SHADER [PER-VERTEX LIGHTING]", "I: TEXTURE FILTER [NEAREST]",
      "M: MIPMAPS [OFF]", "C: BACKFACE CULLING [OFF]", "D: DEPTH TEST [OFF]",
      "W: WIREFRAME [ON]", "Z: CAMERA DISTANCE [35]", "Y: CAMERA YAW [30]",
      "L: CAMERA LOOK [AWAY]", "S: STATS DISPLAY [ON]", "ESC: EXIT"};
  const std::string keys = "-xhfpimcdwzyl";
  const ProgramResult result = RunWithKeys(folder, {"--print-overlay"}, "." + keys + "S\x1b");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::vector<std::string>> frames = OverlayFrames(result.out);
  ASSERT_EQ(frames.size(), keys.size() + 2);
  std::vector<std::string> shown = start;
  for (size_t pressed = 0; pressed <= keys.size(); ++pressed) {
    const std::vector<std::string>& frame = frames[pressed];
    const std::string after = "after \"" + keys.substr(0, pressed) + "\"";
    ASSERT_EQ(frame.size(), 19u) << after;
    EXPECT_NE(frame[0].find(" FPS "), std::string::npos) << frame[0];
    EXPECT_NE(frame[1].find(" VERTS/FRAME"), std::string::npos) << frame[1];
    EXPECT_EQ(frame[TIME_ROW].rfind("CPU ", 0), 0u) << frame[TIME_ROW];
    EXPECT_EQ(frame[TIME_ROW + 1].rfind("TEMP ", 0), 0u) << frame[TIME_ROW + 1];
    EXPECT_EQ(std::vector<std::string>(frame.begin() + FIRST_KEY_ROW, frame.begin() + TIME_ROW), shown) << after;
    if (pressed < keys.size()) {
      const size_t row = RowOfKey(start, keys[pressed]);
      ASSERT_LT(row, start.size()) << keys[pressed];
      shown[row] = changed[row];
    }
  }
  EXPECT_EQ(shown, changed);
  EXPECT_EQ(frames.back().size(), 1u);
}

std::string Cut(const std::string& bytes, size_t length) {
  return bytes.substr(0, length);
}

// The file with its first index pointing past the last vertex.
std::string WithIndexOutOfRange(std::string mesh) {
  uint32_t vertices = 0;
  memcpy(&vertices, mesh.data(), 4);
  const size_t firstIndex = 8 + static_cast<size_t>(vertices) * 32;
  const uint16_t bad = static_cast<uint16_t>(vertices);
  memcpy(&mesh[firstIndex], &bad, 2);
  return mesh;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct DamageCase {
  const char* name;
  const char* file;
  bool remove;
  std::string (*damage)(const std::string& bytes);
  const char* message;
  int modelsWithoutGeometry;  // counted from the last model backwards
};

std::string Truncated(const std::string& bytes) {
  return Cut(bytes, bytes.size() - 100);
}

std::string IndexOutOfRange(const std::string& bytes) {
  return WithIndexOutOfRange(bytes);
}

TEST_F(Scene, MissingAndDamagedFilesAreReportedOnceAndLeaveTheRestRunning) {
  const DamageCase cases[] = {
      {"kid.dat missing", "kid.dat", true, nullptr, "Couldn't open kid.dat\n", 3},
      {"trex.dat cut short", "trex.dat", false, Truncated,
       "Couldn't load trex.dat: the file is shorter than its counts say\n", 2},
      {"robot.dat index out of range", "robot.dat", false, IndexOutOfRange,
       "Couldn't load robot.dat: an index is not below the vertex count\n", 1},
      {"frog.ktx missing", "frog.ktx", true, nullptr, "Couldn't open frog.ktx\nFailed to load the model textures.\n",
       0},
      {"cube.ktx cut short", "cube.ktx", false, Truncated, "Failed to load the model textures.\n", 0},
  };
  for (const DamageCase& c : cases) {
    const std::string path = folder + "/" + c.file;
    const std::string original = ReadFile(path);
    if (c.remove) {
      unlink(path.c_str());
    } else {
      WriteFile(path, c.damage(original));
    }
    // Frame k shows model k.
    const ProgramResult result = RunWithKeys(folder, {"--print-overlay"}, ".xxxx\x1b");
    WriteFile(path, original);

    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_EQ(Occurrences(result.out, c.message), 1u) << c.name << ":\n" << result.out;
    EXPECT_EQ(Occurrences(result.out, "Couldn't"), Occurrences(c.message, "Couldn't")) << c.name;
    EXPECT_EQ(Occurrences(result.out, "Failed to load the model textures."),
              Occurrences(c.message, "Failed to load the model textures.")) << c.name;
    // A model without geometry adds nothing to the previous frame's overlay.
    const std::vector<std::vector<std::string>> frames = OverlayFrames(result.out);
    ASSERT_EQ(frames.size(), 5u) << c.name;
    for (int model = 1; model < 5; ++model) {
      const std::string vertices = frames[model][1];
      const std::string textOnly = std::to_string(6 * CharacterCount(frames[model - 1])) + " VERTS/FRAME";
      EXPECT_EQ(vertices == textOnly, model >= 5 - c.modelsWithoutGeometry) << c.name << ", model " << model;
    }
  }
}

// The models then draw black: the message must say that the GL, not a file or
// the driver's drawing, is why.
TEST_F(Scene, AGlWithoutEtc1SaysSoOnceAndRunsOn) {
  SetProgramEnvironment({"MESA_EXTENSION_OVERRIDE=-GL_OES_compressed_ETC1_RGB8_texture"});
  const ProgramResult result = RunWithKeys(folder, {"--print-overlay"}, ".\x1b");
  SetProgramEnvironment({});

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(Occurrences(result.out, "Failed to load the model textures"), 1u) << result.out;
  EXPECT_EQ(Occurrences("\n" + result.out,
                        "\nFailed to load the model textures: the GL does not offer ETC1 "
                        "(GL_OES_compressed_ETC1_RGB8_texture)\n"),
            1u)
      << result.out;
  EXPECT_EQ(Occurrences(result.out, "Couldn't"), 0u) << result.out;
  EXPECT_EQ(Occurrences(result.out, "refused"), 0u) << result.out;
  EXPECT_EQ(CountFrames(result.out), 1);
}

size_t CountLines(const std::string& text, const std::string& start) {
  return Occurrences("\n" + text, "\n" + start);
}

// A rebuild makes every GL object anew from the files as they are now, and
// keeps every setting but the framebuffer's size.
TEST_F(Scene, RebuildRereadsEveryFileAndKeepsEverySetting) {
  RunningProgram program = StartWithOpenInput(folder, {"--print-overlay"});
  const std::string settings = "-cdwzyhxmil";
  ASSERT_EQ(write(program.keyPipe, settings.data(), settings.size()), static_cast<ssize_t>(settings.size()));
  ASSERT_TRUE(WaitForFramesBeyond(program, static_cast<int>(settings.size()) + 2));
  unlink((folder + "/kid.dat").c_str());
  ASSERT_EQ(write(program.keyPipe, "f.\x1b", 3), 3);
  const ProgramResult result = WaitForEnd(&program);
  ASSERT_EQ(result.exitStatus, 0);

  EXPECT_EQ(CountLines(result.out, "Compiling "), 2u * 12);
  EXPECT_EQ(Occurrences(result.out, "Couldn't open kid.dat"), 1u);
  const std::vector<std::vector<std::string>> frames = OverlayFrames(result.out);
  ASSERT_GE(frames.size(), 3u);
  const std::vector<std::string>& before = frames[frames.size() - 3];
  const std::vector<std::string>& after = frames[frames.size() - 1];
  ASSERT_EQ(before.size(), 19u);
  ASSERT_EQ(after.size(), 19u);
  EXPECT_EQ(before[4], "F: FRAMEBUFFER [1920 X 1080]");
  EXPECT_EQ(after[4], "F: FRAMEBUFFER [1280 X 720]");
  for (size_t row = FIRST_KEY_ROW; row < TIME_ROW; ++row) {
    if (row != 4) {
      EXPECT_EQ(after[row], before[row]);
    }
  }
  EXPECT_EQ(after[2], "+/-: OBJECT COUNT [80]");
  EXPECT_EQ(after[3], "X: OBJECT COMPLEXITY [496 TRIS]");
  EXPECT_EQ(after[6], "H: SHADER [PER-VERTEX LIGHTING]");
  EXPECT_EQ(after[7], "I: TEXTURE FILTER [NEAREST]");
  EXPECT_EQ(after[12], "Z: CAMERA DISTANCE [35]");
  EXPECT_EQ(after[14], "L: CAMERA LOOK [AWAY]");
}

}  // namespace
