/*
 * Gives the GL tests their context, temporary folders, reference images and a way to see what a
 * texture holds. DrawTexture and SampleLevel build a program for one draw, render into an
 * OffscreenTarget and return the bytes read back, so both need the context that GlTest sets up.
 * Afterwards program 0 is in use and texture 0 is bound. Failed checks here are recorded as test
 * failures and the helpers carry on, so a caller still gets a result.
 */
#include "tests/glTestSupport.h"

#include "display/host.h"
#include "display/surface.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Large enough for a draw call, small enough to cost nothing; the loader tests
// draw into framebuffers of their own sizes.
constexpr uint32_t DISPLAY_SIDE = 16;

// One attribute serves as position and texture coordinate: corner (0, 1) lands at (-1, 1) in clip
// space, the top left, so t = 0 lies along the bottom edge.
const char* const FULL_SCREEN_QUAD_VERTEX = R"(
attribute vec2 corner;
varying vec2 texCoord;
void main() {
  texCoord = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const TEXTURE_FRAGMENT = R"(
precision highp float;
uniform sampler2D image;
varying vec2 texCoord;
void main() {
  gl_FragColor = texture2D(image, texCoord);
}
)";

// Vertex shaders choose the level of detail themselves.
const char* const LEVEL_VERTEX = R"(
uniform sampler2D image;
uniform float level;
varying vec4 colour;
void main() {
  colour = texture2DLod(image, vec2(0.5), level);
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
  gl_PointSize = 1.0;
}
)";

const char* const COLOUR_FRAGMENT = R"(
precision mediump float;
varying vec4 colour;
void main() {
  gl_FragColor = colour;
}
)";

// Strip order: bottom left, bottom right, top left, top right, which makes two triangles covering
// the unit square.
const GLfloat QUAD_CORNERS[] = {0, 0, 1, 0, 0, 1, 1, 1};

// Leaves the texture bound, as the draw that follows needs; the callers unbind it.
void SetFilters(GLuint texture, GLint minFilter) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GLuint CompileTestShader(GLenum type, const char* pSource) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &pSource, nullptr);
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == 0) {
    char log[1024] = "";
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    ADD_FAILURE() << "test shader does not compile: " << log;
  }
  // A shader that failed is returned as well, so the link check fails after it.
  return shader;
}

// A program from two source texts; fails the test when they do not link.
GLuint BuildTestProgram(const char* pVertexSource, const char* pFragmentSource) {
  const GLuint program = glCreateProgram();
  const GLuint vertexShader = CompileTestShader(GL_VERTEX_SHADER, pVertexSource);
  const GLuint fragmentShader = CompileTestShader(GL_FRAGMENT_SHADER, pFragmentSource);
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go when the caller deletes the program.
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  EXPECT_NE(status, 0) << "test program does not link";
  return program;
}

}  // namespace

void GlTest::SetUp() {
  HostSetDisplaySize(DISPLAY_SIDE, DISPLAY_SIDE);
  InitDisplay(0, 0, false);
}

void GlTest::TearDown() {
  DeinitPlatform();
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
  std::string pattern = testing::TempDir() + "gridmark-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
  }
  path = pattern;
}

ScratchDir::~ScratchDir() {
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string ScratchDir::Path(const std::string& name) const {
  return path + "/" + name;
}

std::string ScratchDir::Write(const std::string& name, const Bytes& bytes) const {
  std::ofstream file(Path(name), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << Path(name);
  return Path(name);
}

// The old folder is read in the initialiser, before the body changes it; scopes that nest
// therefore unwind in the right order.
WorkingDir::WorkingDir(const std::string& path) : previous(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

WorkingDir::~WorkingDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous, ignored);
}

NetpbmImage ReadNetpbm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  NetpbmImage image = {0, 0, 0, {}};
  if (!file.is_open()) {
    ADD_FAILURE() << "cannot open " << path;
    return image;
  }
  int maxValue = 0;
  // Extraction skips whitespace but knows no '#' comments: one in the header makes a number fail
  // to parse, and the check below reports it.
  file >> magic >> image.width >> image.height >> maxValue;
  file.get();  // the one whitespace byte before the pixels
  EXPECT_TRUE(file.good()) << "cannot read the header of " << path;
  EXPECT_TRUE(magic == "P5" || magic == "P6") << path << " is " << magic;
  EXPECT_EQ(maxValue, 255) << path;
  image.channels = magic == "P6" ? 3 : 1;
  // The cast comes first so that the product is formed in size_t. A 4x2 P6 image takes 4 * 2 * 3 =
  // 24 bytes.
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * image.channels);
  file.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  EXPECT_TRUE(file.good()) << path << " holds fewer pixels than its header says";
  return image;
}

GLint GlInteger(GLenum name) {
  // A name the GL rejects writes nothing, so -1 comes back.
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

void ClearGlErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

OffscreenTarget::OffscreenTarget(int targetWidth, int targetHeight)
    : width(targetWidth), height(targetHeight), texture(0), framebuffer(0) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Unbinding here means a caller has to bind the texture it draws after making the target, not
  // before.
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

OffscreenTarget::~OffscreenTarget() {
  // Goes back to the display's framebuffer and viewport, not to whatever was bound before, so
  // targets must not be nested.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  glViewport(0, 0, DISPLAY_SIDE, DISPLAY_SIDE);
}

std::vector<uint8_t> OffscreenTarget::Read() const {
  // RGBA rows are always a multiple of 4 bytes (3 pixels take 12), so the default pack alignment
  // adds no padding.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  // Reads whichever framebuffer is bound, so this target's must still be the current one.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<uint8_t> DrawTexture(GLuint texture, int width, int height) {
  OffscreenTarget target(width, height);
  const GLuint program = BuildTestProgram(FULL_SCREEN_QUAD_VERTEX, TEXTURE_FRAGMENT);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "image"), 0);
  // The GL's default minifying filter needs a full mipmap chain; with GL_NEAREST a texture that
  // has only level 0 can be sampled too.
  SetFilters(texture, GL_NEAREST);
  const GLuint corner = static_cast<GLuint>(glGetAttribLocation(program, "corner"));
  glEnableVertexAttribArray(corner);
  // The corners are read from client memory, so no buffer may be bound to GL_ARRAY_BUFFER: the
  // pointer would then count as an offset.
  glVertexAttribPointer(corner, 2, GL_FLOAT, GL_FALSE, 0, QUAD_CORNERS);
  // When the size matches level 0, each pixel centre falls on a texel centre: pixel 1 of 4 samples
  // at 1.5 / 4 = 0.375.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(corner);
  glUseProgram(0);
  glDeleteProgram(program);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Window rows run bottom-up, like t: row 0 read back is texture row 0.
  return target.Read();
}

std::array<uint8_t, 4> SampleLevel(GLuint texture, int level) {
  OffscreenTarget target(1, 1);
  const GLuint program = BuildTestProgram(LEVEL_VERTEX, COLOUR_FRAGMENT);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "image"), 0);
  glUniform1f(glGetUniformLocation(program, "level"), static_cast<GLfloat>(level));
  // A filter without mipmaps would fetch level 0 whatever level was asked for. This one needs the
  // texture's chain to be complete.
  SetFilters(texture, GL_NEAREST_MIPMAP_NEAREST);
  // No vertex array is needed, as the shader reads no attributes; the single point at the centre
  // covers the 1x1 target.
  glDrawArrays(GL_POINTS, 0, 1);
  glUseProgram(0);
  glDeleteProgram(program);
  glBindTexture(GL_TEXTURE_2D, 0);
  const std::vector<uint8_t> pixel = target.Read();
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}
