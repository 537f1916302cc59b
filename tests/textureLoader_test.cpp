/*
 * Runs the KTX and BMP texture loaders on files built byte by byte in memory and written to a
 * scratch directory. Table functions pair such files with the outcome expected of them; one shared
 * check puts the file in place, calls the loader with stdout captured, and compares the text, the
 * texture, the GL binding and the open descriptors. Further tests draw a loaded texture back and
 * compare its texels with the stored bytes, or with the picture a shipped data file was made from.
 * The caller owns the texture name a loader returns, so the tests delete it themselves.
 */
#include "formats/bitmap.h"
#include "formats/ktx.h"
#include "tests/fixtureFiles.h"
#include "tests/glTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Loader = GLuint (*)(const char*, std::string* pGlProblem);

// Decides what PrepareFile puts at the path before the loader runs. The bytes of a case count for
// BYTES alone.
enum class FileKind { BYTES, MISSING, DIRECTORY, FIFO };

// One row of the table. The message is compared with the whole of stdout, so an empty one means
// that the loader must stay silent, also when it fails.
struct LoaderCase {
  std::string name;
  Loader load;
  FileKind kind;
  Bytes bytes;
  // Compared with whether the returned name is nonzero; 0 is how a loader reports failure.
  bool loads;
  // "{file}" stands for the path the loader was given.
  std::string message;
};

// The same number appears in hexadecimal in UNTESTED_FORMAT, so the two have to change together.
constexpr uint32_t ASTC_4X4_FORMAT = 0x93B0;
// Covers both tables in one go, not a single case: the alarm is set once, before the first loop.
constexpr unsigned int HANG_GUARD_SECONDS = 60;

// These texts must match the loaders' output to the last character, the newline included.
const char* const KTX_REFUSED = "{file}: only compressed 2D textures are supported.\n";
const char* const UNTESTED_FORMAT = "{file}: loading untested compressed format 93B0, this may not work.\n";
const char* const COULD_NOT_OPEN = "Couldn't open {file}\n";
const char* const BMP_NOT_POSITIVE = "{file}: width and height must be positive (top-down images are not supported).\n";
const char* const BMP_COMPRESSED = "{file}: compressed pixel data is not supported.\n";
const char* const BMP_TOO_LARGE = "{file}: the image is too large.\n";
const char* const BMP_ROW_SIZE = "{file}: rows must be a multiple of 4 bytes long.\n";
const char* const BMP_SMALL_IMAGE_SIZE = "{file}: the image size field is smaller than its rows.\n";
const char* const BMP_OFFSET = "{file}: the pixel data offset lies outside the file.\n";
const char* const BMP_OFFSET_IN_HEADERS = "{file}: the pixel data offset lies inside the headers.\n";

// Replaces the first "{file}" and returns a message without one unchanged, which covers the empty
// message. The 6 is the length of "{file}": in "Couldn't open {file}\n" it is found at 14, so the
// result is the first 14 characters, the path, and the rest from 20 on, the newline.
std::string Expand(const std::string& message, const std::string& path) {
  const size_t at = message.find("{file}");
  return at == std::string::npos ? message : message.substr(0, at) + path + message.substr(at + 6);
}

// Gives LoadBMP the signature of Loader, so both loaders fit in one table. The second argument is
// left untouched, so for BMP cases glProblem stays empty.
GLuint LoadBmpFile(const char* pFilename, std::string*) {
  return LoadBMP(pFilename);
}

// Ends without a newline, unlike the constants above; adding one here would make the comparison
// with stdout fail.
std::string BitDepthMessage(int bits) {
  return "{file} has unsupported bit depth: " + std::to_string(bits);
}

// The smallest info block the loader accepts: the fields up to imageSize,
// with the pixels right after them at offset 38.
Bytes ShortInfoBmp() {
  Bytes bytes = Bmp24();
  // Erasing moves the pixels towards the start of the file, so the offset field has to be
  // rewritten along with it or it would no longer point at them.
  bytes.erase(bytes.begin() + 38, bytes.begin() + BMP_HEADERS_BYTES);
  return WithU32(bytes, BMP_PIXEL_OFFSET, 38);
}

std::vector<LoaderCase> KtxCases() {
  // Most rows below change a single field of this file or cut it short, so a failing row points at
  // one check of the loader. It holds one 8-byte block behind a 4-byte level size.
  const Bytes small = SmallKtx();
  // A 2 x 2 level takes one block, not two.
  const Bytes oversizedSecondLevel =
      KtxFile(ETC1_FORMAT, 4, 4, {}, {Etc1SolidBlock(8, 8, 8), Concat(Etc1SolidBlock(1, 1, 1), Etc1SolidBlock(1, 1, 1))});
  // One block of 4 x 4 texels is 16 bytes in ASTC.
  const Bytes untested = KtxFile(ASTC_4X4_FORMAT, 4, 4, {}, {Bytes(16, 0)});
  // The first 16 bytes of a KTX header are the 12-byte identifier and the 4-byte endianness mark.
  // The row using this file expects it to load, which pins down that neither field decides whether
  // a file is accepted.
  Bytes anyIdentifier = small;
  std::fill(anyIdentifier.begin(), anyIdentifier.begin() + 16, 0x5A);
  // Cuts are counted from the end of the header: + 2 stops inside the level size, + 4 + 4 halfway
  // through the 8-byte block. In the 5 x 3 chain, level 0 takes two blocks, so + 4 + 16 + 6 leaves
  // the second level its size and 2 bytes of data. Stated 8 wide and 4 high, the small file would
  // need two blocks, 16 bytes, but its level has 8, hence GL_INVALID_VALUE.
  return {
      {"empty file", LoadKTX, FileKind::BYTES, {}, false, ""},
      {"header cut short", LoadKTX, FileKind::BYTES, Truncated(small, KTX_HEADER_BYTES - 1), false, ""},
      {"glType not 0", LoadKTX, FileKind::BYTES, WithU32(small, KTX_GL_TYPE, 0x1401), false, KTX_REFUSED},
      {"glFormat not 0", LoadKTX, FileKind::BYTES, WithU32(small, KTX_GL_FORMAT, 0x1907), false, KTX_REFUSED},
      {"a depth", LoadKTX, FileKind::BYTES, WithU32(small, KTX_PIXEL_DEPTH, 1), false, KTX_REFUSED},
      {"an array", LoadKTX, FileKind::BYTES, WithU32(small, KTX_ARRAY_ELEMENTS, 1), false, KTX_REFUSED},
      {"no face", LoadKTX, FileKind::BYTES, WithU32(small, KTX_FACES, 0), false, KTX_REFUSED},
      {"a cube map", LoadKTX, FileKind::BYTES, WithU32(small, KTX_FACES, 6), false, KTX_REFUSED},
      // The header is refused before its format is looked at.
      {"refused header of an untested format", LoadKTX, FileKind::BYTES, WithU32(untested, KTX_GL_TYPE, 0x1401),
       false, KTX_REFUSED},
      {"key/value data past the end", LoadKTX, FileKind::BYTES, WithU32(small, KTX_KEY_VALUE_BYTES, 1000), false,
       ""},
      {"key/value length of 4 GiB", LoadKTX, FileKind::BYTES, WithU32(small, KTX_KEY_VALUE_BYTES, 0xFFFFFFFF), false,
       ""},
      {"level size cut short", LoadKTX, FileKind::BYTES, Truncated(small, KTX_HEADER_BYTES + 2), false, ""},
      {"level data cut short", LoadKTX, FileKind::BYTES, Truncated(small, KTX_HEADER_BYTES + 4 + 4), false, ""},
      {"level size of 4 GiB", LoadKTX, FileKind::BYTES, WithU32(small, KTX_HEADER_BYTES, 0xFFFFFFFF), false, ""},
      {"level size one past the end", LoadKTX, FileKind::BYTES, WithU32(small, KTX_HEADER_BYTES, 9), false, ""},
      {"fill bytes cut short", LoadKTX, FileKind::BYTES,
       Truncated(PaddedLevelsKtx(), PaddedLevelsKtx().size() - 1), false, ""},
      // Level 0 is uploaded before level 1 turns out short; the texture goes all the same.
      {"second level cut short", LoadKTX, FileKind::BYTES, Truncated(Etc1ChainKtx(), KTX_HEADER_BYTES + 4 + 16 + 6),
       false, ""},
      // What the GL refuses is no texture: it would read black.
      {"a level of 4 x 4 texels said to be 8 wide", LoadKTX, FileKind::BYTES, WithU32(small, KTX_PIXEL_WIDTH, 8), false,
       "{file}: the GL refused level 0 of it (GL_INVALID_VALUE).\n"},
      {"a second level of the wrong size", LoadKTX, FileKind::BYTES, oversizedSecondLevel, false,
       "{file}: the GL refused level 1 of it (GL_INVALID_VALUE).\n"},
      {"untested format, then cut short", LoadKTX, FileKind::BYTES, Truncated(untested, KTX_HEADER_BYTES + 6), false,
       UNTESTED_FORMAT},
      {"untested format", LoadKTX, FileKind::BYTES, untested, true, UNTESTED_FORMAT},
      {"no levels", LoadKTX, FileKind::BYTES, NoLevelsKtx(), true, ""},
      {"any identifier and endianness", LoadKTX, FileKind::BYTES, anyIdentifier, true, ""},
      {"key/value data skipped", LoadKTX, FileKind::BYTES, KeyValueKtx(), true, ""},
      {"3, 2 and 1 fill bytes", LoadKTX, FileKind::BYTES, PaddedLevelsKtx(), true, ""},
      // Sizes near 2^31 overflowed the GL's own arithmetic and crashed it.
      {"wider than any GL allows", LoadKTX, FileKind::BYTES, WithU32(small, KTX_PIXEL_WIDTH, 0x7FFFFFFD), true, ""},
      {"taller than any GL allows", LoadKTX, FileKind::BYTES, WithU32(small, KTX_PIXEL_HEIGHT, 0x7FFFFFFD), true,
       ""},
      {"missing file", LoadKTX, FileKind::MISSING, {}, false, COULD_NOT_OPEN},
      {"a directory", LoadKTX, FileKind::DIRECTORY, {}, false, COULD_NOT_OPEN},
      {"a FIFO", LoadKTX, FileKind::FIFO, {}, false, COULD_NOT_OPEN},
  };
}

std::vector<LoaderCase> BmpCases() {
  // A picture of 4 x 2 pixels: rows of 12 bytes, 24 in all. That makes 23 in the image size field
  // one byte short of the rows and 25 one byte past the end of the file.
  const Bytes bmp24 = Bmp24();
  // 32 bits wide because it is also written into the header's offset field, as fileSize + 1.
  const uint32_t fileSize = static_cast<uint32_t>(bmp24.size());
  // Widths 3 at 24 bits and 6 at 8 bits give rows of 9 and 6 bytes, which the loader is expected
  // to refuse instead of skipping fill bytes. In the oversized row, 0x30000000 times 16 is
  // 0x300000000, whose low 32 bits are 0: a product kept in 32 bits would look like an empty image
  // and pass the size checks.
  std::vector<LoaderCase> cases = {
      {"empty file", LoadBmpFile, FileKind::BYTES, {}, false, ""},
      {"header cut short", LoadBmpFile, FileKind::BYTES, Truncated(bmp24, 13), false, ""},
      {"pixels cut short", LoadBmpFile, FileKind::BYTES, Truncated(bmp24, fileSize - 1), false, ""},
      {"image size field past the end", LoadBmpFile, FileKind::BYTES, WithU32(bmp24, BMP_IMAGE_SIZE, 25), false, ""},
      {"rows of 9 bytes", LoadBmpFile, FileKind::BYTES, BmpFile(3, 2, 24, {}, Bytes(18)), false, BMP_ROW_SIZE},
      {"rows of 6 bytes", LoadBmpFile, FileKind::BYTES, BmpFile(6, 2, 8, {}, Bytes(12)), false, BMP_ROW_SIZE},
      {"top row first", LoadBmpFile, FileKind::BYTES, BmpFile(4, -2, 24, {}, Bytes(24)), false, BMP_NOT_POSITIVE},
      {"negative width", LoadBmpFile, FileKind::BYTES, BmpFile(-4, 2, 24, {}, Bytes(24)), false, BMP_NOT_POSITIVE},
      {"zero width", LoadBmpFile, FileKind::BYTES, BmpFile(0, 2, 24, {}, {}), false, BMP_NOT_POSITIVE},
      {"zero height", LoadBmpFile, FileKind::BYTES, BmpFile(4, 0, 24, {}, {}), false, BMP_NOT_POSITIVE},
      {"compressed", LoadBmpFile, FileKind::BYTES, WithU32(Bmp8(), BMP_COMPRESSION, 1), false, BMP_COMPRESSED},
      {"offset below 38", LoadBmpFile, FileKind::BYTES, WithU32(bmp24, BMP_PIXEL_OFFSET, 37), false,
       BMP_OFFSET_IN_HEADERS},
      {"offset past the end", LoadBmpFile, FileKind::BYTES, WithU32(bmp24, BMP_PIXEL_OFFSET, fileSize + 1), false,
       BMP_OFFSET},
      {"image size field short of the rows", LoadBmpFile, FileKind::BYTES, WithU32(bmp24, BMP_IMAGE_SIZE, 23), false,
       BMP_SMALL_IMAGE_SIZE},
      // 0x30000000 bytes a row, 16 rows.
      {"size beyond 32 bits", LoadBmpFile, FileKind::BYTES,
       WithU32(WithU32(bmp24, BMP_WIDTH, 0x10000000), BMP_HEIGHT, 16), false, BMP_TOO_LARGE},
      {"any signature", LoadBmpFile, FileKind::BYTES, WithU16(Bmp8(), 0, 0x5A5A), true, ""},
      {"info ending at imageSize", LoadBmpFile, FileKind::BYTES, ShortInfoBmp(), true, ""},
      {"image size field 0", LoadBmpFile, FileKind::BYTES, WithU32(bmp24, BMP_IMAGE_SIZE, 0), true, ""},
      {"missing file", LoadBmpFile, FileKind::MISSING, {}, false, COULD_NOT_OPEN},
      {"a directory", LoadBmpFile, FileKind::DIRECTORY, {}, false, COULD_NOT_OPEN},
      {"a FIFO", LoadBmpFile, FileKind::FIFO, {}, false, COULD_NOT_OPEN},
  };
  // 8 and 24 are left out, being the depths that load.
  for (uint16_t bits : {1, 4, 16, 32}) {
    // Just the depth field changes; the pixels remain those of the 24-bit picture. At 32 bits two
    // rows would need 32 bytes where 24 are stored, yet the depth message is expected, so the
    // depth has to be judged before the row sizes.
    const Bytes otherDepth = WithU16(bmp24, BMP_BITS, bits);
    cases.push_back(
        {std::to_string(bits) + " bits a pixel", LoadBmpFile, FileKind::BYTES, otherDepth, false, BitDepthMessage(bits)});
    // With the last byte gone the same file must fail silently: the length of the data is checked
    // before the depth is reported.
    cases.push_back({std::to_string(bits) + " bits a pixel, pixels cut short", LoadBmpFile, FileKind::BYTES,
                     Truncated(otherDepth, fileSize - 1), false, ""});
  }
  return cases;
}

// Returns the path to hand to the loader. The scratch directory belongs to the caller and has to
// outlive the load.
std::string PrepareFile(const ScratchDir& scratch, const LoaderCase& c) {
  const std::string path = scratch.Path("texture");
  switch (c.kind) {
    case FileKind::BYTES:
      return scratch.Write("texture", c.bytes);
    // Nothing is created, so opening the path fails.
    case FileKind::MISSING:
      return path;
    case FileKind::DIRECTORY:
      // On Linux a directory can be opened for reading and fails at the first read, so a loader
      // that tests just the result of opening it would not give the expected message. EXPECT is
      // used because ASSERT returns without a value and cannot stand in a function that returns a
      // string.
      EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
      return path;
    case FileKind::FIFO:
      // Nobody opens the other end for writing, so an ordinary blocking open for reading would
      // wait here without end.
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
      return path;
  }
  // Reached for no enumerator, since the cases above return; it gives the function a result after
  // the switch.
  return path;
}

// What every loader call must leave behind: its message, its texture or none,
// no binding, no other texture object, no open file. This GL offers every
// format of the cases, so none is the GL's problem.
void ExpectLoaderCase(const LoaderCase& c) {
  // All rows run inside one test, so the name is what tells in a failure which row it was.
  SCOPED_TRACE(c.name);
  const ScratchDir scratch;
  const std::string path = PrepareFile(scratch, c);
  // Taken before the load: textures named from here on are counted as the loader's.
  const GLuint firstName = NextTextureName();
  // Counted before the capture starts, because capturing stdout holds descriptors of its own.
  const int fileDescriptors = OpenFileDescriptors();
  // Failures are printed to stdout too, so no expectation stands between here and
  // GetCapturedStdout; its text would end up in the captured output.
  testing::internal::CaptureStdout();
  std::string glProblem;
  GLuint texture = c.load(path.c_str(), &glProblem);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), Expand(c.message, path));
  EXPECT_EQ(glProblem, "");
  EXPECT_EQ(texture != 0, c.loads);
  EXPECT_EQ(GlInteger(GL_TEXTURE_BINDING_2D), 0);
  // Has to follow GetCapturedStdout, which closes the capture's descriptors; counted earlier, they
  // would look like a leak of the loader.
  EXPECT_EQ(OpenFileDescriptors(), fileDescriptors);
  // The whole list is compared, so both a leftover of a failed load and a second object beside the
  // returned one show up.
  const std::vector<GLuint> expectedLive = texture != 0 ? std::vector<GLuint>{texture} : std::vector<GLuint>{};
  EXPECT_EQ(LiveTexturesFrom(firstName), expectedLive);
  // glDeleteTextures ignores the name 0, so failed loads need no branch.
  glDeleteTextures(1, &texture);
  // Drops errors the case left pending, so they cannot reach the next row.
  ClearGlErrors();
}

using TextureLoader = GlTest;

TEST_F(TextureLoader, EachFileGivesItsResultAndMessageAndLeavesNothingBehind) {
  // A loader waiting on a FIFO would hang the suite; this ends it instead.
  alarm(HANG_GUARD_SECONDS);
  for (const LoaderCase& c : KtxCases()) {
    ExpectLoaderCase(c);
  }
  for (const LoaderCase& c : BmpCases()) {
    ExpectLoaderCase(c);
  }
  // Cancels the alarm, which would otherwise end the process during a later test. The expectations
  // above do not return early, so a failing row still gets here.
  alarm(0);
}

// Starts from -1, which is none of the values expected below, so a query the GL refuses shows up
// as a mismatch. Leaves no 2D texture bound, whatever was bound before.
GLint TextureParameter(GLuint texture, GLenum name) {
  GLint value = -1;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  glBindTexture(GL_TEXTURE_2D, 0);
  return value;
}

// Mipmapped, linear and repeating, as the renderer starts with.
void ExpectStartParameters(GLuint texture) {
  // Repeating and linear magnification are also what the GL gives a new texture. The minification
  // filter differs from the GL's default, so that check shows that the loader set it.
  EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(TextureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

// The temporary path lives until the load has returned, and the scratch directory until the
// function ends. The caller gets the texture and must delete it; glProblem is dropped.
GLuint LoadFixture(Loader load, const Bytes& bytes) {
  const ScratchDir scratch;
  std::string glProblem;
  return load(scratch.Write("fixture", bytes).c_str(), &glProblem);
}

// Stored bytes become alpha whatever the colour table says; the bottom row of
// the file becomes the last row of the texture.
TEST_F(TextureLoader, EightBitBmpGivesAlphaTopRowFirst) {
  const Bytes file = Bmp8();
  GLuint texture = LoadFixture(LoadBmpFile, file);
  ASSERT_NE(texture, 0u);
  ExpectStartParameters(texture);
  // Counting back from the end avoids the lengths of the headers and the colour table. Rows of 8
  // bytes need no fill bytes, so the pixels are exactly the last 24 bytes.
  const uint8_t* pStoredRows = &file[file.size() - 8 * 3];
  const std::vector<uint8_t> texels = DrawTexture(texture, 8, 3);
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t* pTexel = &texels[(row * 8 + x) * 4];
      // Row 0 of the texture is stored row 2: for row 0, x 5 this reads byte 2 * 8 + 5 = 21.
      const uint8_t stored = pStoredRows[(2 - row) * 8 + x];
      // The bytes are unsigned, so a sum of 0 means that red, green and blue are 0.
      EXPECT_EQ(pTexel[0] + pTexel[1] + pTexel[2], 0) << "row " << row << " x " << x;
      EXPECT_EQ(pTexel[3], stored) << "row " << row << " x " << x;
    }
  }
  glDeleteTextures(1, &texture);
}

TEST_F(TextureLoader, TwentyFourBitBmpGivesRgbTopRowFirst) {
  const Bytes file = Bmp24();
  GLuint texture = LoadFixture(LoadBmpFile, file);
  ASSERT_NE(texture, 0u);
  ExpectStartParameters(texture);
  const uint8_t* pStoredRows = &file[file.size() - 4 * 2 * 3];
  const std::vector<uint8_t> texels = DrawTexture(texture, 4, 2);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* pTexel = &texels[(row * 4 + x) * 4];
      // BMP stores blue, green, red. For row 0, x 1 this points at byte (1 * 4 + 1) * 3 = 15, and
      // red is byte 17.
      const uint8_t* pBlueGreenRed = &pStoredRows[((1 - row) * 4 + x) * 3];
      SCOPED_TRACE("row " + std::to_string(row) + " x " + std::to_string(x));
      EXPECT_EQ(pTexel[0], pBlueGreenRed[2]);
      EXPECT_EQ(pTexel[1], pBlueGreenRed[1]);
      EXPECT_EQ(pTexel[2], pBlueGreenRed[0]);
      // The file has no alpha; the GL reads 1 for a format without it, 255 as a byte.
      EXPECT_EQ(pTexel[3], 255);
    }
  }
  glDeleteTextures(1, &texture);
}

// The GL builds the smaller levels: the 1 x 1 level of a 4 x 2 picture is
// the mean of its eight pixels.
TEST_F(TextureLoader, BmpGetsItsMipmapLevels) {
  const Bytes file = Bmp24();
  GLuint texture = LoadFixture(LoadBmpFile, file);
  ASSERT_NE(texture, 0u);
  const uint8_t* pStored = &file[file.size() - 4 * 2 * 3];
  int sums[3] = {0, 0, 0};
  for (int pixel = 0; pixel < 8; ++pixel) {
    for (int channel = 0; channel < 3; ++channel) {
      // 2 - channel turns the stored blue, green, red into sums in red, green, blue order, to
      // match the sampled level.
      sums[channel] += pStored[pixel * 3 + 2 - channel];
    }
  }
  const std::array<uint8_t, 4> smallest = SampleLevel(texture, 2);
  for (int channel = 0; channel < 3; ++channel) {
    // Going 4 x 2, 2 x 1, 1 x 1 may round to whole bytes twice, by up to 0.5 each time, so an
    // exact comparison would be too strict.
    EXPECT_NEAR(smallest[channel], sums[channel] / 8.0, 1.5) << "channel " << channel;
  }
  glDeleteTextures(1, &texture);
}

// 5 x 3, 2 x 1, 1 x 1: with any level of the wrong size the texture would be
// incomplete, and every level would read black.
TEST_F(TextureLoader, KtxLevelsHalveDownToOneTexel) {
  GLuint texture = LoadFixture(LoadKTX, Etc1ChainKtx());
  ASSERT_NE(texture, 0u);
  ExpectStartParameters(texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // ETC1 adds a modifier to the base colour of a texel, so a solid block need not decode to
  // exactly 255 or 0; the helper gives the value to expect.
  const uint8_t full = Etc1SolidValue(15);
  const uint8_t none = Etc1SolidValue(0);
  // A different colour for each level, so a level loaded in the place of another is noticed.
  const std::array<uint8_t, 4> expected[] = {
      {full, none, none, 255}, {none, full, none, 255}, {none, none, full, 255}};
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(SampleLevel(texture, level), expected[level]) << "level " << level;
  }
  glDeleteTextures(1, &texture);
}

// A texture without an image is incomplete, and an incomplete texture reads
// as opaque black.
TEST_F(TextureLoader, KtxWithoutLevelsGivesATextureWithoutImage) {
  GLuint texture = LoadFixture(LoadKTX, NoLevelsKtx());
  ASSERT_NE(texture, 0u);
  // True once a name has been bound; a name merely reserved by glGenTextures is not yet a texture.
  EXPECT_TRUE(glIsTexture(texture));
  const std::array<uint8_t, 4> black = {0, 0, 0, 255};
  EXPECT_EQ(SampleLevel(texture, 0), black);
  glDeleteTextures(1, &texture);
}

// The loader tells its uploads' errors from those of the calls before it.
TEST_F(TextureLoader, KtxLoadsAfterAnErrorLeftByAnotherCall) {
  glEnable(0xFFFF);
  // Shows that this GL records the error, and clears it by reading it. The second glEnable then
  // leaves a fresh one pending for the loader to meet.
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  glEnable(0xFFFF);
  testing::internal::CaptureStdout();
  GLuint texture = LoadFixture(LoadKTX, SmallKtx());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(texture, 0u);
  glDeleteTextures(1, &texture);
}

std::string DataFile(const char* pName) {
  return std::string(GRIDMARK_DATA_DIR) + "/" + pName;
}

// Takes RGBA texels and RGB pixels of the same picture and leaves alpha out; rgb must not be
// empty. With every channel off by 1 the mean squared error is 1 and the result about 48.1 dB.
double PeakSignalToNoise(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& rgb) {
  double squaredErrors = 0;
  for (size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
    for (size_t channel = 0; channel < 3; ++channel) {
      const double difference = double(rgba[pixel * 4 + channel]) - double(rgb[pixel * 3 + channel]);
      squaredErrors += difference * difference;
    }
  }
  const double meanSquaredError = squaredErrors / static_cast<double>(rgb.size());
  // Equal pictures would divide by zero; infinity passes a lower bound.
  return meanSquaredError == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / meanSquaredError);
}

// Our encoder's output against the picture it was given: close enough that
// nobody would see the compression.
TEST_F(TextureLoader, CubeTextureRoundTripsItsSourceImage) {
  const NetpbmImage source = ReadNetpbm(GRIDMARK_CUBE_SOURCE);
  // PeakSignalToNoise steps through the source three bytes at a time, so a grey picture must stop
  // the test here.
  ASSERT_EQ(source.channels, 3);
  std::string glProblem;
  GLuint texture = LoadKTX(DataFile("cube.ktx").c_str(), &glProblem);
  ASSERT_NE(texture, 0u);
  const std::vector<uint8_t> texels = DrawTexture(texture, source.width, source.height);
  // 35 dB is a mean squared error of about 20.6, a typical difference of some 4.5 steps out of
  // 255.
  EXPECT_GE(PeakSignalToNoise(texels, source.pixels), 35.0);
  glDeleteTextures(1, &texture);
}

TEST_F(TextureLoader, FontBitmapRoundTripsItsSourceImage) {
  const NetpbmImage source = ReadNetpbm(GRIDMARK_FONT_SOURCE);
  ASSERT_EQ(source.channels, 1);
  GLuint texture = LoadBMP(DataFile("atari-font.bmp").c_str());
  ASSERT_NE(texture, 0u);
  const std::vector<uint8_t> texels = DrawTexture(texture, source.width, source.height);
  // Counted and checked once, so a wrong font gives one line of output instead of one for each
  // texel. Nothing is compressed here, so the match must be exact.
  size_t differing = 0;
  for (size_t texel = 0; texel < source.pixels.size(); ++texel) {
    differing += texels[texel * 4 + 3] != source.pixels[texel];
  }
  EXPECT_EQ(differing, 0u) << "of " << source.pixels.size() << " texels";
  glDeleteTextures(1, &texture);
}

}  // namespace
