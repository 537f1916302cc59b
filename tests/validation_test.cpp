// Whether frames are drawn right: the measure, PNG files, the references'
// index, and --validate and --benchmark end to end, against the committed
// references and against references sabotaged here (the program carries no
// way to sabotage itself).

#include "app/figures/pictureDifference.h"
#include "app/figures/validationFigures.h"
#include "app/files/references.h"
#include "app/loop/keys.h"
#include "app/loop/referenceFrame.h"
#include "app/loop/renderState.h"
#include "app/records/schema.h"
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

// A plain substring test with no word boundaries, so callers put the spaces, newlines or
// punctuation that matter into the part they look for.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    count += 1;
  }
  return count;
}

// The table row of a load: its name at the start of a line.
std::string RowOf(const std::string& out, const std::string& load) {
  // The space after the name keeps "kid" from finding the row of "kid-flat", and a hit in the
  // middle of a line is stepped over. A last row without a newline still comes back whole, since
  // substr cuts an oversized length to the end of the text. An absent load gives an empty row, in
  // which no expected word is found.
  size_t at = 0;
  while ((at = out.find(load + " ", at)) != std::string::npos) {
    if (at == 0 || out[at - 1] == '\n') {
      return out.substr(at, out.find('\n', at) - at);
    }
    at += load.size();
  }
  return "";
}

// One grey value in all three channels of every pixel, packed without row padding. The cast comes
// before the products, so that they are computed in size_t and not in 32 bits.
RgbImage Picture(uint32_t width, uint32_t height, uint8_t value) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, value)};
}

// ---------------------------------------------------------------------------
// The measure

// A 10 x 10 picture whose left half the models cover.
constexpr uint32_t SIDE = 10;
constexpr size_t COVERED = SIDE * SIDE / 2;

PictureMask LeftHalf() {
  PictureMask mask = {SIDE, SIDE, std::vector<uint8_t>(SIDE * SIDE, 0)};
  for (uint32_t y = 0; y < SIDE; ++y) {
    std::fill_n(&mask.covered[y * SIDE], SIDE / 2, 1);
  }
  return mask;
}

// Channel 1 of pixel (x, 0) raised by steps.
std::function<void(RgbImage*)> Raised(uint32_t x, int steps) {
  return [x, steps](RgbImage* p) { p->pixels[x * 3 + 1] = static_cast<uint8_t>(p->pixels[x * 3 + 1] + steps); };
}

// 10 log10(255^2 / mean square), for one channel of one pixel off by steps
// among these pixels.
double OnePixelPsnr(int steps, size_t pixels) {
  return 10 * std::log10(65025.0 * 3 * static_cast<double>(pixels) / (steps * steps));
}

// The PSNR and the shares count the mask's pixels and the others apart: a
// difference outside the mask never lowers the PSNR, each side has its own
// tolerance, and the whole picture's PSNR counts both.
TEST(PictureComparison, TheModelsPixelsAndTheOthersAreMeasuredApart) {
  struct Case {
    const char* pWhat;
    std::function<void(RgbImage*)> change;
    double psnrDb;
    double pixelsOffPercent;
    double outsidePixelsOffPercent;
    double wholePsnrDb;
  };
  const Case cases[] = {
      {"the same picture", [](RgbImage*) {}, INFINITY, 0, 0, INFINITY},
      // Mean square error 1: 10 log10(255^2).
      {"every channel one step up", [](RgbImage* p) { for (uint8_t& v : p->pixels) v += 1; }, 48.1308, 0, 0,
       48.1308},
      {"a covered pixel off by the tolerance", Raised(0, PIXEL_TOLERANCE), OnePixelPsnr(PIXEL_TOLERANCE, COVERED), 0,
       0, OnePixelPsnr(PIXEL_TOLERANCE, SIDE * SIDE)},
      {"a covered pixel off by one more", Raised(0, PIXEL_TOLERANCE + 1), OnePixelPsnr(PIXEL_TOLERANCE + 1, COVERED),
       100.0 / COVERED, 0, OnePixelPsnr(PIXEL_TOLERANCE + 1, SIDE * SIDE)},
      {"another pixel off by its tolerance", Raised(SIDE - 1, OUTSIDE_PIXEL_TOLERANCE), INFINITY, 0, 0,
       OnePixelPsnr(OUTSIDE_PIXEL_TOLERANCE, SIDE * SIDE)},
      {"another pixel off by one more", Raised(SIDE - 1, OUTSIDE_PIXEL_TOLERANCE + 1), INFINITY, 0,
       100.0 / (SIDE * SIDE - COVERED), OnePixelPsnr(OUTSIDE_PIXEL_TOLERANCE + 1, SIDE * SIDE)},
  };
  const auto expectDecibels = [](double actual, double expected) {
    if (std::isinf(expected)) {
      EXPECT_TRUE(std::isinf(actual)) << actual;
    } else {
      EXPECT_NEAR(actual, expected, 1e-3);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const RgbImage reference = Picture(SIDE, SIDE, 100);
    RgbImage drawn = reference;
    c.change(&drawn);
    const PictureDifference difference = ComparePictures(drawn, reference, LeftHalf());
    expectDecibels(difference.psnrDb, c.psnrDb);
    expectDecibels(difference.wholePsnrDb, c.wholePsnrDb);
    EXPECT_DOUBLE_EQ(difference.pixelsOffPercent, c.pixelsOffPercent);
    EXPECT_DOUBLE_EQ(difference.outsidePixelsOffPercent, c.outsidePixelsOffPercent);
  }
  // Where the models cover nothing, only the others can fail.
  const PictureMask none = {SIDE, SIDE, std::vector<uint8_t>(SIDE * SIDE, 0)};
  RgbImage drawn = Picture(SIDE, SIDE, 100);
  Raised(0, 100)(&drawn);
  const PictureDifference difference = ComparePictures(drawn, Picture(SIDE, SIDE, 100), none);
  EXPECT_TRUE(std::isinf(difference.psnrDb));
  EXPECT_EQ(difference.pixelsOffPercent, 0);
  EXPECT_EQ(difference.outsidePixelsOffPercent, 1);
}

// A frame passes at its reference's threshold and at each share's limit,
// and fails past any of them.
TEST(PictureComparison, AFramePassesUpToEachLimitAndFailsPastAny) {
  const PictureDifference atTheLimits = {.psnrDb = 35.0, .pixelsOffPercent = PASS_MAX_PIXELS_OFF_PERCENT,
                                         .outsidePixelsOffPercent = PASS_MAX_OUTSIDE_OFF_PERCENT, .wholePsnrDb = 40};
  EXPECT_TRUE(PassesCheck(atTheLimits, 35.0));
  EXPECT_FALSE(PassesCheck(atTheLimits, 35.01));
  PictureDifference moreOff = atTheLimits;
  moreOff.pixelsOffPercent += 0.01;
  EXPECT_FALSE(PassesCheck(moreOff, 30.0));
  PictureDifference othersOff = atTheLimits;
  othersOff.outsidePixelsOffPercent += 0.01;
  EXPECT_FALSE(PassesCheck(othersOff, 30.0));
  const PictureDifference alike = {INFINITY, 0, 0, INFINITY};
  EXPECT_TRUE(PassesCheck(alike, 60.0));
}

// A mask is where the frame with objects differs from the one without, in
// any channel; it survives its picture.
TEST(PictureComparison, AMaskCoversWhereTheObjectsChangedAPixel) {
  const RgbImage background = Picture(4, 1, 50);
  RgbImage withObjects = background;
  withObjects.pixels[1 * 3 + 2] = 51;
  withObjects.pixels[3 * 3 + 0] = 200;
  const PictureMask mask = CoverageMask(withObjects, background);
  EXPECT_EQ(mask.covered, (std::vector<uint8_t>{0, 1, 0, 1}));
  const PictureMask back = MaskOfPicture(MaskPicture(mask));
  EXPECT_EQ(back.width, 4u);
  EXPECT_EQ(back.covered, mask.covered);
}

// One line when every load drawn wrong has the same likely cause; else the
// loads each cause is for.
TEST(PictureComparison, LikelyCausesNameTheirLoads) {
  const std::string etc1 = "the model textures did not load: the GL does not offer ETC1";
  LoadValidation wrong;
  wrong.outcome = VALIDATION_FAILED;
  LoadValidation wrongForEtc1 = wrong;
  wrongForEtc1.likelyCause = etc1;
  LoadValidation passed;
  passed.outcome = VALIDATION_PASSED;
  const struct {
    const char* pWhat;
    std::vector<NamedValidation> loads;
    std::string lines;
  } cases[] = {
      {"none drawn wrong", {{"cube", passed}}, ""},
      {"drawn wrong, cause unknown", {{"cube", wrong}}, ""},
      {"every one for the same cause", {{"cube", wrongForEtc1}, {"kid-flat", passed}, {"kid", wrongForEtc1}},
       "Likely cause: " + etc1 + ".\n"},
      {"one of two for a cause", {{"cube", wrongForEtc1}, {"kid-flat", wrong}}, "Likely cause of cube: " + etc1 + ".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    EXPECT_EQ(LikelyCauseLines(c.loads), c.lines);
  }
}

// ---------------------------------------------------------------------------
// PNG files

TEST(PngFiles, APictureComesBackAsItWasWritten) {
  // Unequal sides show up a swap of width and height, and rows of 21 bytes would show padding to a
  // multiple of four.
  RgbImage picture = Picture(7, 3, 0);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    // 37 is odd, so the 63 bytes all differ modulo 256, and a swapped channel, pixel or row cannot
    // go unnoticed.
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

// The CRC-32 that PNG chunks carry, taken bit by bit from the low end. 0 - (crc & 1) is all ones
// when the bit shifted out is set and zero otherwise, so the polynomial is applied without a
// branch.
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

// PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20. The
// four bytes are overwritten in place, so the string must already reach past them.
void PutBigEndian(std::string* pBytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    (*pBytes)[at + i] = static_cast<char>(value >> (24 - 8 * i));
  }
}

// A file that claims 20000 x 20000 pixels, its header intact: it must be
// refused before 1.2 GB are taken for it.
std::string HugeClaim(std::string bytes) {
  // The signature takes 8 bytes, the header chunk's length 4 and its type 4, which puts the width
  // at 16 and the height at 20. The chunk's CRC lies at 29 and covers the type and 13 bytes of
  // data, 17 bytes from 12 on. It must be computed after both sizes are in place, or the file
  // would be refused for its checksum and not for its size.
  PutBigEndian(&bytes, 16, 20000);
  PutBigEndian(&bytes, 20, 20000);
  PutBigEndian(&bytes, 29, Crc32(bytes.substr(12, 17)));
  return bytes;
}

TEST(PngFiles, DamagedFilesAreRefusedWithAReason) {
  const std::string good = EncodePng(Picture(16, 16, 90));
  std::string flipped = good;
  // An exclusive or with a value other than zero changes the byte whatever it was.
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
    // The target starts as a recognisable picture of one pixel, so that the checks below can tell
    // that a refused file leaves it as it was.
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
  // Each call reads the committed file afresh. The tests change the returned text or a parsed copy
  // of it, never the file.
  return ReadFile(std::string(GRIDMARK_DATA_DIR) + "/" + REFERENCE_FOLDER + "/" + REFERENCE_INDEX_NAME);
}

// A load is checked against the reference with its settings, whatever the
// names: its framebuffer is the one its F steps give on a 1920 x 1080
// display, whatever the display's, and multisampling counts, as does every
// other setting.
TEST(ReferenceIndex, ALoadFindsTheReferenceWithItsSettings) {
  ReferenceIndex index;
  std::string problem;
  ASSERT_TRUE(ParseReferenceIndex(CommittedIndex(), &index, &problem)) << problem;
  RenderState start;
  start.fbWidth = 426;
  start.fbHeight = 240;
  RenderState multisampled = start;
  multisampled.multisampling = true;
  RenderState draws = start;
  draws.numObjects = 10000;
  RenderState kidFlat = start;
  kidFlat.modelType = KID_MODEL;
  kidFlat.shaderType = FLAT;
  RenderState swung = start;
  swung.cameraYaw = 30;
  const struct {
    const RenderState* pState;
    const char* pKeys;
    const char* pReference;  // null for none
    uint32_t width;
  } cases[] = {
      {&start, "", "cube", 640},
      {&start, "ffff", "cube", 640},
      {&start, "f", "fill-f", 1280},
      {&start, "xFf", "fill-ff", 853},
      {&start, "fff", "fill-fff", 568},
      {&multisampled, "fffp", "fill-fff-multisampling", 568},
      {&multisampled, "p", nullptr, 640},
      {&draws, "fff", "draws-10000", 568},
      {&kidFlat, "xxhhhh", "kid-flat", 640},
      {&swung, "y", nullptr, 640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pKeys);
    const LoadSettings settings = ReferenceSettings(*c.pState, FramebufferSteps(c.pKeys));
    EXPECT_EQ(settings.state.fbWidth, c.width);
    const Reference* pReference = FindReference(index, settings);
    ASSERT_EQ(pReference != nullptr, c.pReference != nullptr);
    if (pReference != nullptr) {
      EXPECT_EQ(pReference->name, c.pReference);
    }
  }
}

TEST(ReferenceIndex, AnIndexThatCannotBeTrustedIsRefused) {
  const Json committed = Json::parse(CommittedIndex());
  const struct {
    const char* pWhat;
    std::function<void(Json*)> change;
    const char* pProblem;
  } cases[] = {
      {"a picture outside its folder", [](Json* p) { (*p)["references"][0]["pictures"][0] = "../kid.dat"; },
       "outside its folder"},
      {"a picture in a folder below", [](Json* p) { (*p)["references"][0]["pictures"][1] = "old/cube-2.png"; },
       "outside its folder"},
      {"a mask outside its folder", [](Json* p) { (*p)["references"][0]["masks"][0] = "/etc/passwd"; },
       "outside its folder"},
      {"one picture too few", [](Json* p) { (*p)["references"][0]["pictures"].erase(1); }, "1 pictures, not 2"},
      {"no masks", [](Json* p) { (*p)["references"][0].erase("masks"); }, "lacks its masks"},
      {"no threshold", [](Json* p) { (*p)["references"][0].erase("minPsnrDb"); }, "no PSNR threshold"},
      {"a threshold in words", [](Json* p) { (*p)["references"][0]["minPsnrDb"] = "38"; }, "no PSNR threshold"},
      {"a damaged honest rendering", [](Json* p) { (*p)["references"][0]["honest"][0]["psnrDb"] = "high"; },
       "damaged honest rendering"},
      {"pictures of other frames", [](Json* p) { (*p)["frames"]["spins"][1] = 66.0; }, "other frames"},
      {"thresholds for another measure", [](Json* p) { (*p)["check"]["pixelTolerance"] = 32; }, "another measure"},
      // The pictures of version 1 were measured over the whole picture, at
      // 640 x 360 for every load.
      {"an older index", [](Json* p) { (*p)["version"] = 1; }, "version 1, an older gridmark's"},
      {"a later index", [](Json* p) { (*p)["version"] = REFERENCE_INDEX_VERSION + 1; }, "another gridmark's"},
      {"a setting missing", [](Json* p) { (*p)["references"][0]["settings"].erase("model"); }, "model"},
      {"another kind of file", [](Json* p) { (*p)["format"] = "gridmark-results"; }, "not an index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    Json changed = committed;
    c.change(&changed);
    ReferenceIndex index;
    std::string problem;
    EXPECT_FALSE(ParseReferenceIndex(changed.dump(), &index, &problem));
    EXPECT_TRUE(Contains(problem, c.pProblem)) << problem;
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
// test may change; so may it change a data file.
struct RunFolder {
  RunFolder() : path(MakeRunFolder()) {
    const std::string references = path + "/" + REFERENCE_FOLDER;
    // Removes just the entry that MakeRunFolder put there: a link goes without its target being
    // touched, while a folder with files in it would make remove throw. The copy then takes the
    // name, so that sabotage never reaches the committed pictures.
    std::filesystem::remove(references);
    std::filesystem::copy(std::string(GRIDMARK_DATA_DIR) + "/" + REFERENCE_FOLDER, references);
  }
  ~RunFolder() { RemoveRunFolder(path); }
  // The destructor deletes the folder, so a second object with the same path would delete it
  // again, or too early.
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // A path inside the copy, not the committed file. Inside this struct the name hides the type
  // Reference.
  std::string Reference(const std::string& name) const { return path + "/" + REFERENCE_FOLDER + "/" + name; }

  // Looks at the top level of the run folder alone, where reports and pictures land, and returns
  // the names in no fixed order. Searching backwards from position 0 can match only at the start
  // of a name.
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

  // Replaces every `from` in a data file (a copy in place of its link);
  // false when there was none, so that a rewritten shader cannot turn a
  // planted fault into no change at all.
  bool Edit(const std::string& file, const std::string& from, const std::string& to) const {
    const std::string target = path + "/" + file;
    std::string text = ReadFile(target);
    size_t replaced = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
      replaced += 1;
    }
    std::filesystem::remove(target);
    WriteFile(target, text);
    return replaced > 0;
  }

  std::string path;
};

// Each row of the table names its load's own reference.
TEST(Validate, TheStandardListIsDrawnRight) {
  const RunFolder folder;
  const ProgramResult run = RunWithKeys(folder.path, {"--validate", SMALL_DISPLAY}, "");
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, "All 14 loads were drawn right.")) << run.out;
  for (const char* pLoad : {"cube", "fill-f", "fill-fff", "fill-fff-multisampling", "draws-10000"}) {
    EXPECT_TRUE(Contains(RowOf(run.out, pLoad), std::string(" ") + pLoad + " ")) << run.out;
  }
  EXPECT_TRUE(folder.FilesStartingWith("gridmark-validation").empty());
}

// The drivers and code paths that draw honestly, other than those that made
// the references, pass every load; softpipe, which cannot multisample,
// leaves that load unchecked without failing the run.
TEST(Validate, EveryHonestRenderingPassesEveryLoad) {
  const struct {
    const char* pWhat;
    std::vector<std::string> environment;
    bool multisamples;
  } cases[] = {
      {"llvmpipe with 128-bit vectors", {"GALLIUM_DRIVER=llvmpipe", "LP_NATIVE_VECTOR_WIDTH=128"}, true},
      {"llvmpipe without SSE", {"GALLIUM_DRIVER=llvmpipe", "GALLIUM_NOSSE=1"}, true},
      {"softpipe", {"GALLIUM_DRIVER=softpipe"}, false},
  };
  const RunFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    SetProgramEnvironment(c.environment);
    const ProgramResult run = RunWithKeys(folder.path, {"--validate", SMALL_DISPLAY}, "");
    SetProgramEnvironment({});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_FALSE(Contains(run.out, "FAIL")) << run.out;
    const std::string multisampled = RowOf(run.out, "fill-fff-multisampling");
    if (c.multisamples) {
      EXPECT_TRUE(Contains(multisampled, "pass")) << run.out;
      EXPECT_TRUE(Contains(run.out, "All 14 loads were drawn right.")) << run.out;
    } else {
      EXPECT_TRUE(Contains(multisampled, "not checked: multisampling not offered")) << run.out;
      EXPECT_TRUE(Contains(run.out, "Not checked on this GL, and no fault:\n  fill-fff-multisampling: "
                                    "multisampling not offered (GL_MAX_SAMPLES is 1; 4 are needed)\n"))
          << run.out;
      EXPECT_TRUE(Contains(run.out, "The 13 other loads were drawn right.")) << run.out;
    }
  }
}

// The world's origin in view space, which the light is turned about.
const char GRID_CENTRE[] = "vec3(0.0, -2.2964, -39.934)";
const char TURN_5_DEGREES[] = "mat3(0.9961947, 0.0, -0.0871557, 0.0, 1.0, 0.0, 0.0871557, 0.0, 0.9961947)";

struct ShaderEdit {
  const char* pFile;
  std::string from;
  std::string to;
};

std::vector<ShaderEdit> DiffuseScaled(const char* pFactor) {
  const std::string scaled = std::string("AMBIENT + ") + pFactor + " * diffuse";
  return {{"phong.fragmentShader", "(AMBIENT + diffuse)", "(" + scaled + ")"},
          {"untextured-phong.fragmentShader", "(AMBIENT + diffuse)", "(" + scaled + ")"},
          {"gouraud.vertexShader", "lightLevel = AMBIENT + diffuse;", "lightLevel = " + scaled + ";"}};
}

std::vector<ShaderEdit> LightTurned() {
  const std::string toLight = "normalize(lightPosition_viewspace - position_viewspace)";
  const std::string turned = std::string("normalize(") + GRID_CENTRE + " + " + TURN_5_DEGREES +
                             " * (lightPosition_viewspace - " + GRID_CENTRE + ") - position_viewspace)";
  return {{"phong.fragmentShader", toLight, turned},
          {"untextured-phong.fragmentShader", toLight, turned},
          {"gouraud.vertexShader", toLight, turned}};
}

// A load of each lit shader, each size of reference frame, multisampling,
// and the loads where the faults come closest to passing (trex's share of
// pixels off, frog's PSNR, draws-10000's under the turned light); kid-flat
// is lit by none of them.
const char FAULT_LOADS[] =
    "trex keys=xxx\nfrog keys=x\nkid-per-vertex keys=xxh\nkid-untextured-per-pixel keys=xxhh\n"
    "kid-untextured-per-vertex keys=xxhhh\nkid-flat keys=xxhhhh\nfill-f keys=f\n"
    "fill-fff-multisampling keys=fffp\ndraws-10000 objects=10000 keys=fff\n";

// Faults subtle enough to pass a measure of the whole picture: a lighting
// term 10 % off, the light moved by 5°, each planted in a copy of the
// shaders, fail every load they touch; and a GL without the textures'
// format fails the textured loads, naming that as the likely cause.
TEST(Validate, SubtleFaultsFailEveryLoadTheyTouch) {
  const std::string lit =
      "trex, frog, kid-per-vertex, kid-untextured-per-pixel, kid-untextured-per-vertex, fill-f, "
      "fill-fff-multisampling, draws-10000";
  const struct {
    const char* pWhat;
    std::vector<ShaderEdit> edits;
    std::vector<std::string> environment;
    std::string wrong;
    const char* pLikelyCause;
  } cases[] = {
      {"the diffuse term 10 % darker", DiffuseScaled("0.9"), {}, lit, nullptr},
      {"the light turned by 5 degrees", LightTurned(), {}, lit, nullptr},
      {"no ETC1",
       {},
       {"MESA_EXTENSION_OVERRIDE=-GL_OES_compressed_ETC1_RGB8_texture"},
       "trex, frog, kid-per-vertex, fill-f, fill-fff-multisampling, draws-10000",
       "Likely cause: the model textures did not load: the GL does not offer ETC1 "
       "(GL_OES_compressed_ETC1_RGB8_texture).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pWhat);
    const RunFolder folder;
    for (const ShaderEdit& edit : c.edits) {
      ASSERT_TRUE(folder.Edit(edit.pFile, edit.from, edit.to)) << edit.pFile << " lacks " << edit.from;
    }
    WriteFile(folder.path + "/faults.loads", FAULT_LOADS);
    SetProgramEnvironment(c.environment);
    const ProgramResult run = RunWithKeys(folder.path, {"--validate=faults.loads", SMALL_DISPLAY}, "");
    SetProgramEnvironment({});
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_TRUE(Contains(run.out, "\nDrawn wrong: " + c.wrong + "\n")) << run.out;
    EXPECT_TRUE(Contains(RowOf(run.out, "kid-flat"), "pass")) << run.out;
    if (c.pLikelyCause != nullptr) {
      EXPECT_EQ(Occurrences(run.out, "Likely cause"), 1u) << run.out;
      EXPECT_TRUE(Contains(run.out, c.pLikelyCause)) << run.out;
    } else {
      EXPECT_FALSE(Contains(run.out, "Likely cause")) << run.out;
    }
  }
}

// One line of a load list: "frog" with "x" gives "frog keys=x", and empty keys give the bare name,
// a load with the start settings.
std::string LoadLine(const char* pName, const char* pKeys) {
  return std::string(pName) + (*pKeys != '\0' ? std::string(" keys=") + pKeys : "") + "\n";
}

// What a driver that draws wrongly would give, in place of the reference of a
// load: each sabotaged load must fail, and be named.
class SabotagedReferences : public GlTest {
 protected:
  void SetUp() override {
    // The base class goes first here and last in TearDown, so that the model and the font are made
    // and freed while its GL set-up is in place.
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

  // The reference frames of a load set up with these keys, which keep the
  // display's framebuffer.
  std::vector<RgbImage> Draw(const char* pKeys) {
    SetStartValues();
    for (const char* pKey = pKeys; *pKey != '\0'; ++pKey) {
      ApplyKey(*pKey);
    }
    std::vector<RgbImage> frames(REFERENCE_FRAMES);
    for (size_t frame = 0; frame < REFERENCE_FRAMES; ++frame) {
      EXPECT_TRUE(DrawReferenceFrame(ReferenceSettings(rs, 0), frame, &frames[frame]));
    }
    return frames;
  }
};

// A GL that ignored multisampling would draw the multisampled load's frame
// single-sampled: against its own reference that fails, where the frame
// drawn multisampled passes.
TEST_F(SabotagedReferences, AFrameDrawnWithoutItsMultisamplingFails) {
  std::string why;
  if (!ReferenceMultisamplingOffered(&why)) {
    GTEST_SKIP() << why;
  }
  ReferenceIndex index;
  std::string problem;
  ASSERT_TRUE(ParseReferenceIndex(CommittedIndex(), &index, &problem)) << problem;
  const auto pReference = std::find_if(index.references.begin(), index.references.end(),
                                       [](const Reference& reference) { return reference.settings.state.multisampling; });
  ASSERT_NE(pReference, index.references.end());
  const std::string folder = std::string(GRIDMARK_DATA_DIR) + "/" + REFERENCE_FOLDER;
  RgbImage picture;
  RgbImage mask;
  ASSERT_TRUE(ReadReferencePicture(WORKING_FOLDER, folder, pReference->pictures[0], pReference->settings, &picture,
                                   &problem) &&
              ReadReferencePicture(WORKING_FOLDER, folder, pReference->masks[0], pReference->settings, &mask,
                                   &problem))
      << problem;
  SetStartValues();
  LoadSettings singleSampled = pReference->settings;
  singleSampled.state.multisampling = false;
  for (const LoadSettings* pDrawn : {&pReference->settings, &singleSampled}) {
    RgbImage drawn;
    ASSERT_TRUE(DrawReferenceFrame(*pDrawn, 0, &drawn));
    const PictureDifference difference = ComparePictures(drawn, picture, MaskOfPicture(mask));
    EXPECT_EQ(PassesCheck(difference, pReference->minPsnrDb), pDrawn->state.multisampling)
        << difference.psnrDb << " dB, " << difference.pixelsOffPercent << " % off";
  }
}

TEST_F(SabotagedReferences, EachFailsNamingItsLoad) {
  const RunFolder folder;
  struct Sabotage {
    const char* pLoad;
    // Each x moves one model on from the start: none is the cube, then frog, kid, trex and robot.
    // The keys must lead to the load's own reference, since a load is matched by settings and not
    // by name.
    const char* pKeys;
    const char* pWhat;
    std::function<void()> make;
    // Counted from the first frame: a sabotage with 1 here must alter picture 1 and leave picture
    // 2 alone, as the check for written pictures relies on it.
    size_t framesChanged;
  };
  const Sabotage sabotages[] = {
      {"cube", "", "a reference darkened in one region",
       [&] {
         RgbImage picture = ReadPicture(folder.Reference("cube-1.png"));
         // A square of 80 x 80 pixels is halved in brightness and the rest left alone, so the
         // measure must notice an error confined to a small part of the frame.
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
         // This runs before the kid's own pictures are sabotaged, so the frog gets the true
         // reference of another load. copy_file refuses an existing target unless told to
         // overwrite it.
         for (const char* pFrame : {"1", "2"}) {
           std::filesystem::copy_file(folder.Reference(std::string("kid-") + pFrame + ".png"),
                                      folder.Reference(std::string("frog-") + pFrame + ".png"),
                                      std::filesystem::copy_options::overwrite_existing);
         }
       },
       2},
      {"kid", "xx", "the texture filter flipped",
       [&] {
         // The kid's own keys followed by i, which flips the filter. Frames count from 0 here and
         // from 1 in the file names.
         const std::vector<RgbImage> frames = Draw("xxi");
         WritePicture(folder.Reference("kid-1.png"), frames[0]);
         WritePicture(folder.Reference("kid-2.png"), frames[1]);
       },
       2},
      {"trex", "xxx", "the culling flipped",
       [&] {
         // Calling the other winding the front makes culling drop the opposite faces. The setting
         // belongs to the GL context and not to the keys, so it is put back as soon as the frames
         // are drawn.
         glFrontFace(GL_CW);
         const std::vector<RgbImage> frames = Draw("xxx");
         glFrontFace(GL_CCW);
         WritePicture(folder.Reference("trex-1.png"), frames[0]);
         WritePicture(folder.Reference("trex-2.png"), frames[1]);
       },
       2},
  };
  // The robot keeps its true reference and must pass, which shows that the run does not simply
  // fail everything.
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
  // Names follow the order of the load list. The robot comes first in it, so its absence before
  // cube, and the newline after trex, show that nothing else was reported.
  EXPECT_TRUE(Contains(run.out, "Drawn wrong: cube, frog, kid, trex\n")) << run.out;
  const std::vector<std::string> pages = folder.FilesStartingWith("gridmark-validation-");
  // The pictures share the page's prefix, so the page is told by its ending. The length is tested
  // first because size() - 5 would wrap around for a shorter name and make substr throw.
  const auto page = std::find_if(pages.begin(), pages.end(),
                                 [](const std::string& name) { return name.size() > 5 && name.substr(name.size() - 5) == ".html"; });
  ASSERT_NE(page, pages.end());
  // Dropping the five characters of ".html" leaves the stem that the pictures share, as in
  // stem-cube-1-drawn.png.
  const std::string stem = folder.path + "/" + page->substr(0, page->size() - 5);
  const std::string html = ReadFile(folder.path + "/" + *page);
  for (const Sabotage& sabotage : sabotages) {
    SCOPED_TRACE(sabotage.pWhat);
    EXPECT_TRUE(Contains(RowOf(run.out, sabotage.pLoad), "FAIL")) << run.out;
    EXPECT_TRUE(Contains(html, std::string("<h2>") + sabotage.pLoad + ", frame 1</h2>"));
    for (size_t frame = 1; frame <= REFERENCE_FRAMES; ++frame) {
      for (const char* pKind : {"drawn", "reference", "difference"}) {
        const std::string picture = stem + "-" + sabotage.pLoad + "-" + std::to_string(frame) + "-" + pKind + ".png";
        // Pictures must exist for the wrong frames and must not for the others: cube has three for
        // frame 1 and none for frame 2, while the other loads have all six.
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
  std::filesystem::remove(folder.Reference("robot-1-mask.png"));
  WriteFile(folder.path + "/test.loads",
            "cube\nkid keys=xx\ntrex keys=xxx\nrobot keys=xxxx\ncube-swung keys=y\nkid-flat keys=xxhhhh\n");
  const ProgramResult run = RunWithKeys(folder.path, {"--validate=test.loads", SMALL_DISPLAY}, "");
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 1) << run.out;
  for (const char* pLoad : {"cube", "kid-flat"}) {
    EXPECT_TRUE(Contains(RowOf(run.out, pLoad), "pass")) << run.out;
  }
  for (const char* pLoad : {"kid", "trex", "robot"}) {
    EXPECT_TRUE(Contains(RowOf(run.out, pLoad), "unreadable reference")) << run.out;
  }
  EXPECT_TRUE(Contains(RowOf(run.out, "cube-swung"), "no reference")) << run.out;
  EXPECT_TRUE(Contains(run.out, "kid: unreadable reference (references/kid-1.png: it is damaged")) << run.out;
  EXPECT_TRUE(Contains(run.out, "trex: unreadable reference (references/trex-2.png: cannot open")) << run.out;
  EXPECT_TRUE(Contains(run.out, "robot: unreadable reference (references/robot-1-mask.png: cannot open")) << run.out;
  EXPECT_FALSE(Contains(run.out, "Drawn wrong")) << run.out;

  // The index of an older gridmark is no index to trust.
  Json older = Json::parse(ReadFile(folder.Reference(REFERENCE_INDEX_NAME)));
  older["version"] = 1;
  const struct {
    const char* pWhat;
    std::string index;
    const char* pProblem;
  } indexes[] = {
      {"damaged", "{\"format\": \"gridmark-references\",", "it is damaged"},
      {"older", older.dump(), "it is an index of version 1, an older gridmark's"},
  };
  for (const auto& index : indexes) {
    SCOPED_TRACE(index.pWhat);
    WriteFile(folder.Reference(REFERENCE_INDEX_NAME), index.index);
    const ProgramResult unread = RunWithKeys(folder.path, {"--validate=test.loads", SMALL_DISPLAY}, "");
    ASSERT_TRUE(unread.exited) << unread.err;
    EXPECT_EQ(unread.exitStatus, 1) << unread.out;
    EXPECT_TRUE(Contains(unread.out, std::string("cube: unreadable reference (references/references.json: ") +
                                         index.pProblem))
        << unread.out;
  }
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
  EXPECT_EQ(results["schemaVersion"], RESULTS_SCHEMA_VERSION);
  const Json& loads = results["loads"];
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0]["validation"]["outcome"], "passed");
  EXPECT_EQ(loads[0]["validation"]["reference"], "cube");
  EXPECT_EQ(loads[1]["validation"]["outcome"], "failed");
  EXPECT_LT(loads[1]["validation"]["psnrDb"].get<double>(), loads[1]["validation"]["minPsnrDb"].get<double>());
  EXPECT_GT(loads[1]["validation"]["pixelsOffPercent"].get<double>(), 40);
  EXPECT_LT(loads[1]["validation"]["wholePsnrDb"].get<double>(), 30);
  EXPECT_GE(loads[1]["validation"]["outsidePixelsOffPercent"].get<double>(), 0);
  EXPECT_EQ(loads[2]["validation"]["outcome"], "no reference");
  EXPECT_TRUE(loads[2]["validation"]["psnrDb"].is_null());
  for (const char* pKind : {"drawn", "reference", "difference"}) {
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/run-kid-1-" + pKind + ".png")) << pKind;
  }
  EXPECT_TRUE(Contains(ReadFile(folder.path + "/run-validation.html"), "run-kid-1-difference.png"));
  EXPECT_TRUE(folder.FilesStartingWith("run-cube").empty());
}

// A GL without multisampling: a benchmark run does not measure the
// multisampled load, which it would draw single-sampled, so it checks no
// picture of it either; the loads it measures are checked as ever.
TEST(Validate, ABenchmarkRunOnAGlWithoutMultisamplingChecksTheLoadsItMeasures) {
  const RunFolder folder;
  WriteFile(folder.path + "/test.loads", "fill-fff keys=fff\nfill-fff-multisampling keys=fffp\n");
  SetProgramEnvironment({"GALLIUM_DRIVER=softpipe"});
  const ProgramResult run = RunWithKeys(
      folder.path, {"--benchmark=test.loads", "--frames=2", "--repeat=1", "--results=run.json", SMALL_DISPLAY}, "");
  SetProgramEnvironment({});
  ASSERT_TRUE(run.exited) << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(Contains(RowOf(run.out, "fill-fff"), " ok")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Not available here: fill-fff-multisampling (multisampling: not offered by this GL)\n"))
      << run.out;
  EXPECT_FALSE(Contains(run.out, "Not checked")) << run.out;
  const Json results = Json::parse(ReadFile(folder.path + "/run.json"));
  ASSERT_EQ(results["loads"].size(), 1u);
  EXPECT_EQ(results["loads"][0]["validation"]["outcome"], "passed");
  EXPECT_EQ(results["loadsNotAvailable"][0]["name"], "fill-fff-multisampling");
}

}  // namespace
