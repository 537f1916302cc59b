// Whether frames are drawn right: the measure, PNG files, the references'
// index, and --validate and --benchmark end to end, against the committed
// references and against references sabotaged here (the program carries no
// way to sabotage itself).

#include "app/figures/pictureDifference.h"
#include "app/files/references.h"
#include "app/loop/keys.h"
#include "app/loop/referenceFrame.h"
#include "app/loop/renderState.h"
#include "formats/png.h"
#include "scene/font.h"
#include "scene/modelSet.h"
#include "tests/glTestSupport.h"
#include "tests/programRunner.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The table row of a load: its name at the start of a line.
std::string RowOf(const std::string& out, const std::string& load) {
  size_t at = 0;
  while ((at = out.find(load + " ", at)) != std::string::npos) {
    if (at == 0 || out[at - 1] == '\n') {
      return out.substr(at, out.find('\n', at) - at);
    }
    at += load.size();
  }
  return "";
}

RgbImage Picture(uint32_t width, uint32_t height, uint8_t value) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, value)};
}

// ---------------------------------------------------------------------------
// The measure

TEST(PictureComparison, PsnrAndPixelsOffCountWhatDiffers) {
  struct Case {
    const char* pWhat;
    std::function<void(RgbImage*)> change;
    double psnrDb;
    double pixelsOffPercent;
  };
  constexpr uint32_t SIDE = 10;
  const Case cases[] = {
      {"the same picture", [](RgbImage*) {}, INFINITY, 0},
      // Mean square error 1: 10 log10(255^2).
      {"every channel one step up", [](RgbImage* p) { for (uint8_t& v : p->pixels) v += 1; }, 48.1308, 0},
      {"one channel of one pixel off by the tolerance",
       [](RgbImage* p) { p->pixels[1] += PIXEL_TOLERANCE; }, 10 * std::log10(65025.0 * 300 / (PIXEL_TOLERANCE * PIXEL_TOLERANCE)), 0},
      {"one channel of one pixel off by one more",
       [](RgbImage* p) { p->pixels[1] += PIXEL_TOLERANCE + 1; },
       10 * std::log10(65025.0 * 300 / ((PIXEL_TOLERANCE + 1) * (PIXEL_TOLERANCE + 1))), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const RgbImage reference = Picture(SIDE, SIDE, 100);
    RgbImage drawn = reference;
    c.change(&drawn);
    const PictureDifference difference = ComparePictures(drawn, reference);
    if (std::isinf(c.psnrDb)) {
      EXPECT_TRUE(std::isinf(difference.psnrDb));
    } else {
      EXPECT_NEAR(difference.psnrDb, c.psnrDb, 1e-3);
    }
    EXPECT_DOUBLE_EQ(difference.pixelsOffPercent, c.pixelsOffPercent);
  }
}

// ---------------------------------------------------------------------------
// PNG files

TEST(PngFiles, APictureComesBackAsItWasWritten) {
  RgbImage picture = Picture(7, 3, 0);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = static_cast<uint8_t>(i * 37);
  }
  const std::string bytes = EncodePng(picture);
  RgbImage read = {};
  std::string problem;
  ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), &read, &problem)) << problem;
  EXPECT_EQ(read.width, 7u);
  EXPECT_EQ(read.height, 3u);
  EXPECT_EQ(read.pixels, picture.pixels);
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffff;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
  }
  return ~crc;
}

void PutBigEndian(std::string* pBytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    (*pBytes)[at + i] = static_cast<char>(value >> (24 - 8 * i));
  }
}

// A file that claims 20000 x 20000 pixels, its header intact: it must be
// refused before 1.2 GB are taken for it.
std::string HugeClaim(std::string bytes) {
  PutBigEndian(&bytes, 16, 20000);
  PutBigEndian(&bytes, 20, 20000);
  PutBigEndian(&bytes, 29, Crc32(bytes.substr(12, 17)));
  return bytes;
}

TEST(PngFiles, DamagedFilesAreRefusedWithAReason) {
  const std::string good = EncodePng(Picture(16, 16, 90));
  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  const struct {
    const char* pWhat;
    std::string bytes;
    const char* pReason;
  } cases[] = {
      {"nothing", "", "empty"},
      {"not a PNG", "P6\n16 16\n255\n", "damaged"},
      {"cut short", good.substr(0, good.size() / 2), "damaged"},
      {"a byte flipped in its data", flipped, "damaged"},
      {"a picture larger than ours", HugeClaim(good), "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    RgbImage image = Picture(1, 1, 7);
    std::string problem;
    EXPECT_FALSE(DecodePng(c.bytes.data(), c.bytes.size(), &image, &problem));
    EXPECT_TRUE(Contains(problem, c.pReason)) << problem;
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(3, 7));
  }
}

// ---------------------------------------------------------------------------
// The references' index

std::string CommittedIndex() {
  return ReadFile(std::string(GRIDMARK_DATA_DIR) + "/" + REFERENCE_FOLDER + "/" + REFERENCE_INDEX_NAME);
}

// A load is checked against the reference with its settings, whatever the
// names: the framebuffer and multisampling, which reference frames do not
// use, do not count; every other setting does.
TEST(ReferenceIndex, ALoadFindsTheReferenceWithItsSettings) {
  ReferenceIndex index;
  std::string problem;
  ASSERT_TRUE(ParseReferenceIndex(CommittedIndex(), &index, &problem)) << problem;
  RenderState state;
  state.fbWidth = 853;
  state.fbHeight = 480;
  state.multisampling = true;
  const Reference* pCube = FindReference(index, ReferenceSettings(state));
  ASSERT_NE(pCube, nullptr);
  EXPECT_EQ(pCube->name, "cube");
  state.modelType = KID_MODEL;
  state.shaderType = FLAT;
  const Reference* pKidFlat = FindReference(index, ReferenceSettings(state));
  ASSERT_NE(pKidFlat, nullptr);
  EXPECT_EQ(pKidFlat->name, "kid-flat");
  state.cameraYaw = 30;
  EXPECT_EQ(FindReference(index, ReferenceSettings(state)), nullptr);
}

TEST(ReferenceIndex, AnIndexThatCannotBeTrustedIsRefused) {
  const Json committed = Json::parse(CommittedIndex());
  const struct {
    const char* pWhat;
    std::function<void(Json*)> change;
  } cases[] = {
      {"a picture outside its folder", [](Json* p) { (*p)["references"][0]["pictures"][0] = "../kid.dat"; }},
      {"a picture in a folder below", [](Json* p) { (*p)["references"][0]["pictures"][1] = "old/cube-2.png"; }},
      {"one picture too few", [](Json* p) { (*p)["references"][0]["pictures"].erase(1); }},
      {"pictures of other frames", [](Json* p) { (*p)["frames"]["width"] = 320; }},
      {"other spins", [](Json* p) { (*p)["frames"]["spins"][1] = 66.0; }},
      {"a later index", [](Json* p) { (*p)["version"] = REFERENCE_INDEX_VERSION + 1; }},
      {"a setting missing", [](Json* p) { (*p)["references"][0]["settings"].erase("model"); }},
      {"another kind of file", [](Json* p) { (*p)["format"] = "gridmark-results"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    Json changed = committed;
    c.change(&changed);
    ReferenceIndex index;
    std::string problem;
    EXPECT_FALSE(ParseReferenceIndex(changed.dump(), &index, &problem));
    EXPECT_FALSE(problem.empty());
  }
  ReferenceIndex index;
  std::string problem;
  EXPECT_FALSE(ParseReferenceIndex(CommittedIndex().substr(0, 300), &index, &problem));
  EXPECT_TRUE(Contains(problem, "damaged")) << problem;
}

// ---------------------------------------------------------------------------
// End to end

const char SMALL_DISPLAY[] = "--display=640x360";

// A run folder whose references are a copy of the committed ones that the
// test may change.
struct RunFolder {
  RunFolder() : path(MakeRunFolder()) {
    const std::string references = path + "/" + REFERENCE_FOLDER;
    std::filesystem::remove(references);
    std::filesystem::copy(std::string(GRIDMARK_DATA_DIR) + "/" + REFERENCE_FOLDER, references);
  }
  ~RunFolder() { RemoveRunFolder(path); }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  std::string Reference(const std::string& name) const { return path + "/" + REFERENCE_FOLDER + "/" + name; }

  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) {
        names.push_back(name);
      }
    }
    return names;
  }

  std::string path;
};

TEST(Validate, TheStandardListIsDrawnRight) {
  const RunFolder folder;
  const ProgramResult run = RunWithKeys(folder.path, {"--validate", SMALL_DISPLAY}, "");
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, "All 14 loads were drawn right.")) << run.out;
  // The loads of the F cycle share the start settings' reference.
  EXPECT_TRUE(Contains(RowOf(run.out, "fill-fff-multisampling"), " cube ")) << run.out;
  EXPECT_TRUE(folder.FilesStartingWith("gridmark-validation").empty());
}

std::string LoadLine(const char* pName, const char* pKeys) {
  return std::string(pName) + (*pKeys != '\0' ? std::string(" keys=") + pKeys : "") + "\n";
}

// What a driver that draws wrongly would give, in place of the reference of a
// load: each sabotaged load must fail, and be named.
class SabotagedReferences : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    const WorkingDir inData(GRIDMARK_DATA_DIR);
    rs.fbWidth = 16;
    rs.fbHeight = 16;
    SetStartValues();
    InitModel();
    InitFont(rs.fbWidth, rs.fbHeight);
  }
  void TearDown() override {
    FreeModel();
    DeInitFont();
    GlTest::TearDown();
  }

  // The reference frames of a load set up with these keys.
  std::vector<RgbImage> Draw(const char* pKeys) {
    SetStartValues();
    for (const char* pKey = pKeys; *pKey != '\0'; ++pKey) {
      ApplyKey(*pKey);
    }
    std::vector<RgbImage> frames(REFERENCE_FRAMES);
    for (size_t frame = 0; frame < REFERENCE_FRAMES; ++frame) {
      EXPECT_TRUE(DrawReferenceFrame(frame, &frames[frame]));
    }
    return frames;
  }
};

TEST_F(SabotagedReferences, EachFailsNamingItsLoad) {
  const RunFolder folder;
  struct Sabotage {
    const char* pLoad;
    const char* pKeys;
    const char* pWhat;
    std::function<void()> make;
    size_t framesChanged;
  };
  const Sabotage sabotages[] = {
      {"cube", "", "a reference darkened in one region",
       [&] {
         RgbImage picture = ReadPicture(folder.Reference("cube-1.png"));
         for (uint32_t y = 200; y < 280; ++y) {
           for (uint32_t x = 420; x < 500; ++x) {
             for (size_t channel = 0; channel < 3; ++channel) {
               picture.pixels[(y * picture.width + x) * 3 + channel] /= 2;
             }
           }
         }
         WritePicture(folder.Reference("cube-1.png"), picture);
       },
       1},
      {"frog", "x", "the reference of another load",
       [&] {
         for (const char* pFrame : {"1", "2"}) {
           std::filesystem::copy_file(folder.Reference(std::string("kid-") + pFrame + ".png"),
                                      folder.Reference(std::string("frog-") + pFrame + ".png"),
                                      std::filesystem::copy_options::overwrite_existing);
         }
       },
       2},
      {"kid", "xx", "the texture filter flipped",
       [&] {
         const std::vector<RgbImage> frames = Draw("xxi");
         WritePicture(folder.Reference("kid-1.png"), frames[0]);
         WritePicture(folder.Reference("kid-2.png"), frames[1]);
       },
       2},
      {"trex", "xxx", "the culling flipped",
       [&] {
         glFrontFace(GL_CW);
         const std::vector<RgbImage> frames = Draw("xxx");
         glFrontFace(GL_CCW);
         WritePicture(folder.Reference("trex-1.png"), frames[0]);
         WritePicture(folder.Reference("trex-2.png"), frames[1]);
       },
       2},
  };
  std::string loads = LoadLine("robot", "xxxx");
  for (const Sabotage& sabotage : sabotages) {
    sabotage.make();
    loads += LoadLine(sabotage.pLoad, sabotage.pKeys);
  }
  WriteFile(folder.path + "/sabotaged.loads", loads);
  const ProgramResult run = RunWithKeys(folder.path, {"--validate=sabotaged.loads", SMALL_DISPLAY}, "");
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 1) << run.out;
  EXPECT_TRUE(Contains(RowOf(run.out, "robot"), "pass")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Drawn wrong: cube, frog, kid, trex\n")) << run.out;
  const std::vector<std::string> pages = folder.FilesStartingWith("gridmark-validation-");
  const auto page = std::find_if(pages.begin(), pages.end(),
                                 [](const std::string& name) { return name.size() > 5 && name.substr(name.size() - 5) == ".html"; });
  ASSERT_NE(page, pages.end());
  const std::string stem = folder.path + "/" + page->substr(0, page->size() - 5);
  const std::string html = ReadFile(folder.path + "/" + *page);
  for (const Sabotage& sabotage : sabotages) {
    SCOPED_TRACE(sabotage.pWhat);
    EXPECT_TRUE(Contains(RowOf(run.out, sabotage.pLoad), "FAIL")) << run.out;
    EXPECT_TRUE(Contains(html, std::string("<h2>") + sabotage.pLoad + ", frame 1</h2>"));
    for (size_t frame = 1; frame <= REFERENCE_FRAMES; ++frame) {
      for (const char* pKind : {"drawn", "reference", "difference"}) {
        const std::string picture = stem + "-" + sabotage.pLoad + "-" + std::to_string(frame) + "-" + pKind + ".png";
        EXPECT_EQ(std::filesystem::exists(picture), frame <= sabotage.framesChanged) << picture;
      }
    }
  }
}

// A reference that cannot be read is named with its load, and the other
// loads are still checked; so is a load that no reference has the settings
// of. An index that cannot be read leaves every load unchecked.
TEST(Validate, ReferencesMissingOrDamagedAreNamedAndTheOthersStillChecked) {
  const RunFolder folder;
  const std::string kid = ReadFile(folder.Reference("kid-1.png"));
  WriteFile(folder.Reference("kid-1.png"), kid.substr(0, kid.size() / 2));
  std::filesystem::remove(folder.Reference("trex-2.png"));
  WriteFile(folder.path + "/test.loads", "cube\nkid keys=xx\ntrex keys=xxx\ncube-swung keys=y\nkid-flat keys=xxhhhh\n");
  const ProgramResult run = RunWithKeys(folder.path, {"--validate=test.loads", SMALL_DISPLAY}, "");
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 1) << run.out;
  for (const char* pLoad : {"cube", "kid-flat"}) {
    EXPECT_TRUE(Contains(RowOf(run.out, pLoad), "pass")) << run.out;
  }
  for (const char* pLoad : {"kid", "trex"}) {
    EXPECT_TRUE(Contains(RowOf(run.out, pLoad), "unreadable reference")) << run.out;
  }
  EXPECT_TRUE(Contains(RowOf(run.out, "cube-swung"), "no reference")) << run.out;
  EXPECT_TRUE(Contains(run.out, "kid: unreadable reference (references/kid-1.png: it is damaged")) << run.out;
  EXPECT_TRUE(Contains(run.out, "trex: unreadable reference (references/trex-2.png: cannot open")) << run.out;
  EXPECT_FALSE(Contains(run.out, "Drawn wrong")) << run.out;

  WriteFile(folder.Reference(REFERENCE_INDEX_NAME), "{\"format\": \"gridmark-references\",");
  const ProgramResult damagedIndex = RunWithKeys(folder.path, {"--validate=test.loads", SMALL_DISPLAY}, "");
  ASSERT_TRUE(damagedIndex.exited) << damagedIndex.err;
  EXPECT_EQ(damagedIndex.exitStatus, 1) << damagedIndex.out;
  EXPECT_TRUE(Contains(damagedIndex.out, "cube: unreadable reference (references/references.json: it is damaged"))
      << damagedIndex.out;
}

// A scripted run checks one frame of each load before its warm-up, and says
// what it found in its table, its score line, its results file, and with
// the pictures of the frames drawn wrong beside the results.
TEST(Validate, ABenchmarkRunRecordsWhetherEachLoadWasDrawnRight) {
  const RunFolder folder;
  RgbImage kid = ReadPicture(folder.Reference("kid-1.png"));
  for (size_t i = 0; i < kid.pixels.size() / 2; ++i) {
    kid.pixels[i] = static_cast<uint8_t>(255 - kid.pixels[i]);
  }
  WritePicture(folder.Reference("kid-1.png"), kid);
  WriteFile(folder.path + "/test.loads", "cube\nkid keys=xx\ncube-swung keys=y\n");
  const ProgramResult run = RunWithKeys(
      folder.path, {"--benchmark=test.loads", "--frames=2", "--repeat=1", "--results=run.json", SMALL_DISPLAY}, "");
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(Contains(RowOf(run.out, "cube"), " ok")) << run.out;
  EXPECT_TRUE(Contains(RowOf(run.out, "kid"), "WRONG")) << run.out;
  EXPECT_TRUE(Contains(RowOf(run.out, "cube-swung"), "no reference")) << run.out;
  EXPECT_TRUE(Contains(run.out, "; 1 load was drawn wrong: kid\n")) << run.out;
  // The run says what the checks took of it.
  EXPECT_TRUE(Contains(run.out, "Pictures checked in ")) << run.out;
  const Json results = Json::parse(ReadFile(folder.path + "/run.json"));
  EXPECT_EQ(results["schemaVersion"], 3);
  const Json& loads = results["loads"];
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0]["validation"]["outcome"], "passed");
  EXPECT_EQ(loads[0]["validation"]["reference"], "cube");
  EXPECT_EQ(loads[1]["validation"]["outcome"], "failed");
  EXPECT_LT(loads[1]["validation"]["psnrDb"].get<double>(), PASS_MIN_PSNR_DB);
  EXPECT_GT(loads[1]["validation"]["pixelsOffPercent"].get<double>(), 40);
  EXPECT_EQ(loads[2]["validation"]["outcome"], "no reference");
  EXPECT_TRUE(loads[2]["validation"]["psnrDb"].is_null());
  for (const char* pKind : {"drawn", "reference", "difference"}) {
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/run-kid-1-" + pKind + ".png")) << pKind;
  }
  EXPECT_TRUE(Contains(ReadFile(folder.path + "/run-validation.html"), "run-kid-1-difference.png"));
  EXPECT_TRUE(folder.FilesStartingWith("run-cube").empty());
}

}  // namespace
