#include "math/vecmath.h"
#include "scene/shaderLoader.h"
#include "tests/glTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned int HANG_GUARD_SECONDS = 60;

const char* const NO_NAMES_VERTEX = "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
const char* const NO_NAMES_FRAGMENT = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
const char* const SHADE_FRAGMENT =
    "precision mediump float;\nvarying float shade;\nvoid main() { gl_FragColor = vec4(shade); }\n";
const char* const BROKEN_SOURCE = "void main() { this is not GLSL }\n";

Bytes Text(const char* pText) {
  return Bytes(pText, pText + strlen(pText));
}

void ExpectAllLocationsAbsent(const ShaderInfo& info) {
  EXPECT_EQ(info.vertLoc, -1);
  EXPECT_EQ(info.normalLoc, -1);
  EXPECT_EQ(info.texcoordLoc, -1);
  EXPECT_EQ(info.mvLoc, -1);
  EXPECT_EQ(info.mvpLoc, -1);
  EXPECT_EQ(info.lightLoc, -1);
  EXPECT_EQ(info.texSamplerLoc, -1);
}

struct UnreadableCase {
  const char* pName;
  // Made in the scratch folder before the read; null for a path outside it.
  int (*make)(const char* pPath);
  const char* pFixedPath;
};

int MakeNothing(const char*) {
  return 0;
}

int MakeFifo(const char* pPath) {
  return mkfifo(pPath, 0600);
}

int MakeDirectory(const char* pPath) {
  return mkdir(pPath, 0700);
}

// A FIFO would block the open or the read, a directory or a device has no
// text, and a /proc file holds more than the size that seeking finds.
TEST(ShaderSource, UnreadableSourceGivesNullAndItsMessage) {
  const UnreadableCase cases[] = {
      {"missing", MakeNothing, nullptr},
      {"a FIFO", MakeFifo, nullptr},
      {"a directory", MakeDirectory, nullptr},
      {"a /proc file", nullptr, "/proc/self/status"},
      {"a device", nullptr, "/dev/zero"},
  };
  const ScratchDir scratch;
  alarm(HANG_GUARD_SECONDS);
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(c.pName);
    const std::string path = c.pFixedPath != nullptr ? c.pFixedPath : scratch.Path(c.pName);
    if (c.make != nullptr) {
      ASSERT_EQ(c.make(path.c_str()), 0);
    }
    const int fileDescriptors = OpenFileDescriptors();
    testing::internal::CaptureStdout();
    const char* pText = GetFileText(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to read shader file " + path + "\n");
    EXPECT_EQ(pText, nullptr);
    EXPECT_EQ(OpenFileDescriptors(), fileDescriptors);
  }
  alarm(0);
}

TEST(ShaderSource, FileGivesItsWholeTextSilently) {
  const ScratchDir scratch;
  const std::string text = "line one\nline two without a line break";
  const struct {
    const char* pName;
    std::string contents;
  } cases[] = {{"empty", ""}, {"text", text}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pName);
    const std::string path = scratch.Write(c.pName, Bytes(c.contents.begin(), c.contents.end()));
    const int fileDescriptors = OpenFileDescriptors();
    testing::internal::CaptureStdout();
    const char* pText = GetFileText(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(std::string(pText), c.contents);
    EXPECT_EQ(OpenFileDescriptors(), fileDescriptors);
    free(const_cast<char*>(pText));
  }
}

using ShaderLoader = GlTest;

struct FatalCase {
  const char* pName;
  const char* pVertexSource;    // null: the file is missing
  const char* pFragmentSource;  // null: the file is missing
  const char* pExpression;      // as the report names it, escaped for a regular expression
  const char* pStdout;
  bool compilerLogFollows;
  bool stdoutIsPipe;
};

std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t length = read(fd, buffer, sizeof(buffer)); length > 0; length = read(fd, buffer, sizeof(buffer))) {
    text.append(buffer, static_cast<size_t>(length));
  }
  return text;
}

// A shader that cannot be read or compiled leaves nothing to draw with. The
// report names the check, and the lines printed before it reach a pipe or a
// file although the process ends abnormally: such a stdout is fully
// buffered, and an abort does not flush it. The dying child is forked (the
// death tests' default), so it shares the context, the folder and the sink
// of the test, and nothing of the test runs twice.
TEST_F(ShaderLoader, UnreadableOrBrokenShaderEndsTheProcess) {
  const FatalCase cases[] = {
      {"vertex shader missing", nullptr, NO_NAMES_FRAGMENT, "CompileShader\\(vs, vsSource\\)",
       "Compiling a.vertexShader\nFailed to read shader file a.vertexShader\n", false, true},
      {"fragment shader missing", NO_NAMES_VERTEX, nullptr, "CompileShader\\(fs, fsSource\\)",
       "Compiling a.vertexShader\nCompiling a.fragmentShader\nFailed to read shader file a.fragmentShader\n", false,
       false},
      {"vertex shader broken", BROKEN_SOURCE, NO_NAMES_FRAGMENT, "CompileShader\\(vs, vsSource\\)",
       "Compiling a.vertexShader\nFailed to create a shader.\n", true, false},
      {"fragment shader broken", NO_NAMES_VERTEX, BROKEN_SOURCE, "CompileShader\\(fs, fsSource\\)",
       "Compiling a.vertexShader\nCompiling a.fragmentShader\nFailed to create a shader.\n", true, true},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.pName);
    const ScratchDir scratch;
    if (c.pVertexSource != nullptr) {
      scratch.Write("a.vertexShader", Text(c.pVertexSource));
    }
    if (c.pFragmentSource != nullptr) {
      scratch.Write("a.fragmentShader", Text(c.pFragmentSource));
    }
    const WorkingDir inScratch(scratch.path);
    int sink[2] = {-1, -1};
    if (c.stdoutIsPipe) {
      ASSERT_EQ(pipe(sink), 0);
    } else {
      sink[1] = open(scratch.Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      sink[0] = open(scratch.Path("stdout").c_str(), O_RDONLY);
    }
    const std::string report = std::string("[^ :]+: scene/shaderLoader\\.cpp:[0-9]+: ") +
                               "GLint LoadShader\\(const char\\*, const char\\*\\): Assertion `" + c.pExpression +
                               "' failed\\.";
    EXPECT_DEATH(
        {
          dup2(sink[1], STDOUT_FILENO);
          LoadShader("a.vertexShader", "a.fragmentShader");
        },
        report);
    close(sink[1]);
    const std::string printed = ReadToEnd(sink[0]);
    close(sink[0]);
    const std::string expected = c.pStdout;
    if (c.compilerLogFollows) {
      // The compiler's own words, as one line of its own.
      EXPECT_EQ(printed.substr(0, expected.size()), expected);
      EXPECT_GT(printed.size(), expected.size() + 1);
      EXPECT_TRUE(!printed.empty() && printed.back() == '\n');
    } else {
      EXPECT_EQ(printed, expected);
    }
  }
}

// A varying the fragment shader reads and the vertex shader never writes
// compiles in each stage and fails only at the link.
TEST_F(ShaderLoader, LinkFailureGivesZeroAllLocationsAbsentAndNoObjectsLeft) {
  const ScratchDir scratch;
  scratch.Write("phong.vertexShader", Text(NO_NAMES_VERTEX));
  scratch.Write("phong.fragmentShader", Text(SHADE_FRAGMENT));
  const WorkingDir inScratch(scratch.path);
  const GLuint firstName = NextShaderObjectName();
  ShaderInfo info;
  memset(&info, 0x55, sizeof(info));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(LoadShaderByType(PHONG, &info));
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string expectedStart =
      "Compiling phong.vertexShader\nCompiling phong.fragmentShader\nFailed to link shader program.\n";
  EXPECT_EQ(printed.substr(0, expectedStart.size()), expectedStart);
  // The linker's own words, as one line of its own.
  EXPECT_GT(printed.size(), expectedStart.size() + 1);
  EXPECT_TRUE(!printed.empty() && printed.back() == '\n');
  EXPECT_EQ(info.shaderProgram, 0);
  ExpectAllLocationsAbsent(info);
  EXPECT_EQ(LiveShaderObjectsFrom(firstName), std::vector<GLuint>{});
}

TEST_F(ShaderLoader, PairWithoutTheNamesLinksWithAllLocationsAbsent) {
  const ScratchDir scratch;
  scratch.Write("flat.vertexShader", Text(NO_NAMES_VERTEX));
  scratch.Write("flat.fragmentShader", Text(NO_NAMES_FRAGMENT));
  const WorkingDir inScratch(scratch.path);
  ShaderInfo info;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(LoadShaderByType(FLAT, &info));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Compiling flat.vertexShader\nCompiling flat.fragmentShader\n");
  EXPECT_NE(info.shaderProgram, 0);
  ExpectAllLocationsAbsent(info);
  glDeleteProgram(static_cast<GLuint>(info.shaderProgram));
}

// The two shader objects live on inside the program, flagged for deletion,
// and go with it.
TEST_F(ShaderLoader, ProgramOwnsItsShaders) {
  const ScratchDir scratch;
  const std::string vertexPath = scratch.Write("a.vertexShader", Text(NO_NAMES_VERTEX));
  const std::string fragmentPath = scratch.Write("a.fragmentShader", Text(NO_NAMES_FRAGMENT));
  const GLuint firstName = NextShaderObjectName();
  testing::internal::CaptureStdout();
  const GLint program = LoadShader(vertexPath.c_str(), fragmentPath.c_str());
  testing::internal::GetCapturedStdout();
  ASSERT_NE(program, 0);
  GLsizei count = 0;
  GLuint shaders[3] = {0, 0, 0};
  glGetAttachedShaders(static_cast<GLuint>(program), 3, &count, shaders);
  ASSERT_EQ(count, 2);
  for (GLsizei i = 0; i < count; ++i) {
    GLint flaggedForDeletion = GL_FALSE;
    glGetShaderiv(shaders[i], GL_DELETE_STATUS, &flaggedForDeletion);
    EXPECT_EQ(flaggedForDeletion, GL_TRUE);
  }
  glDeleteProgram(static_cast<GLuint>(program));
  EXPECT_EQ(LiveShaderObjectsFrom(firstName), std::vector<GLuint>{});
}

enum class Expect { PRESENT, ABSENT, EITHER };

void ExpectLocation(GLint location, Expect expected, const char* pName) {
  if (expected == Expect::PRESENT) {
    EXPECT_GE(location, 0) << pName;
  } else if (expected == Expect::ABSENT) {
    EXPECT_EQ(location, -1) << pName;
  }
}

struct PairLocations {
  ShaderType type;
  Expect vert, normal, texcoord, mv, mvp, light, sampler;
};

// The untextured types may keep texture coordinates their fragment shader
// never reads; flat colouring needs the position alone.
const PairLocations PAIR_LOCATIONS[] = {
    {PHONG, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT,
     Expect::PRESENT},
    {GOURAUD, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT, Expect::PRESENT,
     Expect::PRESENT},
    {UNTEXTURED_PHONG, Expect::PRESENT, Expect::PRESENT, Expect::EITHER, Expect::PRESENT, Expect::PRESENT,
     Expect::PRESENT, Expect::ABSENT},
    {UNTEXTURED_GOURAUD, Expect::PRESENT, Expect::PRESENT, Expect::EITHER, Expect::PRESENT, Expect::PRESENT,
     Expect::PRESENT, Expect::ABSENT},
    {FLAT, Expect::PRESENT, Expect::ABSENT, Expect::ABSENT, Expect::ABSENT, Expect::PRESENT, Expect::ABSENT,
     Expect::ABSENT},
};

// Our shader files, built as the model set builds them at start: every pair
// links, the lines come in the order of the types, and each program has the
// names its type is fed through.
TEST_F(ShaderLoader, OurModelPairsLinkWithTheirLocations) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  ShaderInfo infos[NUM_SHADER_TYPES];
  testing::internal::CaptureStdout();
  for (int type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    EXPECT_TRUE(LoadShaderByType(static_cast<ShaderType>(type), &infos[type]));
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Compiling phong.vertexShader\nCompiling phong.fragmentShader\n"
            "Compiling gouraud.vertexShader\nCompiling gouraud.fragmentShader\n"
            "Compiling phong.vertexShader\nCompiling untextured-phong.fragmentShader\n"
            "Compiling gouraud.vertexShader\nCompiling untextured-gouraud.fragmentShader\n"
            "Compiling flat.vertexShader\nCompiling flat.fragmentShader\n");
  for (const PairLocations& expected : PAIR_LOCATIONS) {
    const ShaderInfo& info = infos[expected.type];
    SCOPED_TRACE(GetShaderNameByType(expected.type));
    EXPECT_NE(info.shaderProgram, 0);
    ExpectLocation(info.vertLoc, expected.vert, "vertPosition_modelspace");
    ExpectLocation(info.normalLoc, expected.normal, "vertNormal_modelspace");
    ExpectLocation(info.texcoordLoc, expected.texcoord, "vertTexCoord0");
    ExpectLocation(info.mvLoc, expected.mv, "mvMatrix");
    ExpectLocation(info.mvpLoc, expected.mvp, "mvpMatrix");
    ExpectLocation(info.lightLoc, expected.light, "lightPosition_viewspace");
    ExpectLocation(info.texSamplerLoc, expected.sampler, "textureSampler");
    glDeleteProgram(static_cast<GLuint>(info.shaderProgram));
  }
}

GLuint SolidTexture(GLenum format, const std::vector<uint8_t>& texels, int width) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, 1, 0, format, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

const uint8_t* PixelAt(const std::vector<uint8_t>& bottomUp, int width, int height, int x, int yFromTop) {
  return &bottomUp[(static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4];
}

// A quad from pixel (4, 2) to (12, 6) on a 32 x 16 framebuffer: its left half
// samples an opaque texel, its right half one of alpha 64. The quad must land
// there counted from the top-left corner, in a light colour carrying the
// atlas's alpha.
TEST_F(ShaderLoader, TextProgramMapsPixelsFromTheTopLeftWithAtlasAlpha) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  testing::internal::CaptureStdout();
  const GLuint program = static_cast<GLuint>(LoadShader("text.vertexShader", "text.fragmentShader"));
  testing::internal::GetCapturedStdout();
  ASSERT_NE(program, 0u);
  const GLint halfSize = glGetUniformLocation(program, "screenHalfSize");
  const GLint position = glGetAttribLocation(program, "vertPosition_screenspace");
  const GLint texCoord = glGetAttribLocation(program, "texCoord0");
  const GLint sampler = glGetUniformLocation(program, "textureSampler");
  ASSERT_NE(halfSize, -1);
  ASSERT_NE(position, -1);
  ASSERT_NE(texCoord, -1);
  ASSERT_NE(sampler, -1);

  const OffscreenTarget target(32, 16);
  GLuint texture = SolidTexture(GL_ALPHA, {255, 64}, 2);
  glUseProgram(program);
  glUniform2f(halfSize, 16, 8);
  glUniform1i(sampler, 0);
  const GLfloat positions[] = {4, 2, 4, 6, 12, 2, 12, 6};
  const GLfloat texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
  glEnableVertexAttribArray(static_cast<GLuint>(position));
  glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, positions);
  glEnableVertexAttribArray(static_cast<GLuint>(texCoord));
  glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(static_cast<GLuint>(position));
  glDisableVertexAttribArray(static_cast<GLuint>(texCoord));
  const std::vector<uint8_t> pixels = target.Read();

  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      SCOPED_TRACE("x " + std::to_string(x) + " y " + std::to_string(y));
      const uint8_t* pPixel = PixelAt(pixels, 32, 16, x, y);
      const bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
      if (!inside) {
        ASSERT_EQ(pPixel[3], 0);
        continue;
      }
      ASSERT_EQ(pPixel[3], x < 8 ? 255 : 64);
      ASSERT_GE(std::min({pPixel[0], pPixel[1], pPixel[2]}), 192);
    }
  }
  glUseProgram(0);
  glDeleteTextures(1, &texture);
  glDeleteProgram(program);
}

struct Rgb {
  int red, green, blue;
  int Sum() const { return red + green + blue; }
  bool operator==(const Rgb& other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};

// A square filling an 8 x 8 framebuffer, drawn with one of our programs. Its
// model-space normal points away from the eye, and the model-view matrix
// turns it half round to face the eye three units away: a shader that
// lights with untransformed normals lights the wrong side.
Rgb DrawLitSquare(const ShaderInfo& info, const vec4& lightPosition_viewspace, GLuint texture) {
  const OffscreenTarget target(8, 8);
  const GLfloat vertices[] = {
      -1, -1, 0, 0, 0, -1, 0, 0,  //
      1,  -1, 0, 0, 0, -1, 1, 0,  //
      -1, 1,  0, 0, 0, -1, 0, 1,  //
      1,  1,  0, 0, 0, -1, 1, 1,
  };
  const mat4 mv = mat4::translate(vec4(0, 0, -3, 1)) * mat4::rotate(180, vec4(0, 1, 0, 1));
  // Clip space straight from model space keeps the square over the framebuffer.
  const mat4 mvp = mat4::identity();
  glUseProgram(static_cast<GLuint>(info.shaderProgram));
  glUniformMatrix4fv(info.mvLoc, 1, GL_FALSE, &mv.x.x);
  glUniformMatrix4fv(info.mvpLoc, 1, GL_FALSE, &mvp.x.x);
  glUniform3fv(info.lightLoc, 1, &lightPosition_viewspace.x);
  glUniform1i(info.texSamplerLoc, 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  const struct {
    GLint location;
    GLint size;
    size_t offset;
  } attributes[] = {{info.vertLoc, 3, 0}, {info.normalLoc, 3, 3}, {info.texcoordLoc, 2, 6}};
  for (const auto& attribute : attributes) {
    if (attribute.location >= 0) {
      glEnableVertexAttribArray(static_cast<GLuint>(attribute.location));
      glVertexAttribPointer(static_cast<GLuint>(attribute.location), attribute.size, GL_FLOAT, GL_FALSE, 32,
                            vertices + attribute.offset);
    }
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  for (const auto& attribute : attributes) {
    if (attribute.location >= 0) {
      glDisableVertexAttribArray(static_cast<GLuint>(attribute.location));
    }
  }
  glUseProgram(0);
  const std::vector<uint8_t> pixels = target.Read();
  const uint8_t* pCentre = PixelAt(pixels, 8, 8, 4, 4);
  return {pCentre[0], pCentre[1], pCentre[2]};
}

// What each type shows with the light in front of the square and behind it,
// on a red and on a green texture.
TEST_F(ShaderLoader, OurModelProgramsLightAndTextureAsTheirTypesSay) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  GLuint red = SolidTexture(GL_RGB, {255, 0, 0}, 1);
  GLuint green = SolidTexture(GL_RGB, {0, 255, 0}, 1);
  const vec4 inFront(0, 0, 0, 1);
  const vec4 behind(0, 0, -10, 1);
  for (int type = FIRST_SHADER_TYPE; type < NUM_SHADER_TYPES; ++type) {
    SCOPED_TRACE(GetShaderNameByType(static_cast<ShaderType>(type)));
    ShaderInfo info;
    testing::internal::CaptureStdout();
    LoadShaderByType(static_cast<ShaderType>(type), &info);
    testing::internal::GetCapturedStdout();
    const Rgb litRed = DrawLitSquare(info, inFront, red);
    const Rgb unlitRed = DrawLitSquare(info, behind, red);
    const Rgb unlitGreen = DrawLitSquare(info, behind, green);
    const bool lit = type != FLAT;
    const bool textured = type == PHONG || type == GOURAUD;
    if (lit) {
      // Ambient light alone still shows the surface, dimly.
      EXPECT_GT(unlitRed.Sum(), 0);
      EXPECT_GT(litRed.Sum(), 3 * unlitRed.Sum());
    } else {
      EXPECT_GT(litRed.Sum(), 0);
      EXPECT_EQ(litRed, unlitRed);
    }
    if (textured) {
      EXPECT_GT(unlitRed.red, 0);
      EXPECT_EQ(unlitRed.green + unlitRed.blue, 0);
      EXPECT_GT(unlitGreen.green, 0);
      EXPECT_EQ(unlitGreen.red + unlitGreen.blue, 0);
    } else {
      EXPECT_EQ(unlitRed, unlitGreen);
    }
    glDeleteProgram(static_cast<GLuint>(info.shaderProgram));
  }
  glDeleteTextures(1, &red);
  glDeleteTextures(1, &green);
}

}  // namespace
