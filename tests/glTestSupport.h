// What the GL tests of the loaders share: a context on the virtual display,
// folders for fixture files, and textures drawn and read back.
#pragma once

#include "tests/glProbes.h"
#include "tools/fileBytes.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// An OpenGL ES 2 context on a small virtual display for each test, released
// after it as the program releases its display.
class GlTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A folder of its own for one test's files; it goes with everything in it.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path(const std::string& name) const;
  // Writes the file and returns its path.
  std::string Write(const std::string& name, const Bytes& bytes) const;

  std::string path;
};

// Runs the test from another folder, since the program opens its data files
// by bare name; the old working folder comes back at the end of the scope.
struct WorkingDir {
  explicit WorkingDir(const std::string& path);
  ~WorkingDir();
  WorkingDir(const WorkingDir&) = delete;
  WorkingDir& operator=(const WorkingDir&) = delete;

  std::string previous;
};

// A binary PGM (P5) or PPM (P6) image with a maximum value of 255, rows from the top.
struct NetpbmImage {
  int width;
  int height;
  int channels;
  std::vector<uint8_t> pixels;
};
NetpbmImage ReadNetpbm(const std::string& path);

GLint GlInteger(GLenum name);

// The GL's errors are drained: the BMP loader never examines its uploads, and
// the tests feed the loaders bad data on purpose.
void ClearGlErrors();

// An RGBA framebuffer of its own that draws go to while it lives, with its
// viewport; Read gives its pixels with the bottom row first, as GL reads them.
struct OffscreenTarget {
  OffscreenTarget(int width, int height);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  std::vector<uint8_t> Read() const;

  int width;
  int height;
  GLuint texture;
  GLuint framebuffer;
};

// Level 0 of a texture drawn 1:1 with nearest sampling and read back: RGBA
// texels in the order the texture holds them, t = 0 first. Leaves the
// texture's filters at GL_NEAREST.
std::vector<uint8_t> DrawTexture(GLuint texture, int width, int height);

// The RGBA colour at the centre of one mipmap level, fetched with an explicit
// level of detail. Leaves the texture's filters at GL_NEAREST_MIPMAP_NEAREST.
std::array<uint8_t, 4> SampleLevel(GLuint texture, int level);
