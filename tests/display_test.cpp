#include "display/host.h"
#include "display/surface.h"
#include "formats/extensions.h"
#include "tests/glProbes.h"
#include "tests/rebuildProbes.h"

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t DISPLAY_WIDTH = 320;
constexpr uint32_t DISPLAY_HEIGHT = 180;

// Every test opens its own display and releases it, as the program does.
class Display : public ::testing::Test {
 protected:
  void SetUp() override { HostSetDisplaySize(DISPLAY_WIDTH, DISPLAY_HEIGHT); }
  void TearDown() override { DeinitPlatform(); }
};

EGLint SurfaceAttribute(EGLint attribute) {
  EGLint value = -1;
  eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), attribute, &value);
  return value;
}

GLint GetInteger(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

struct SizeCase {
  uint32_t width;
  uint32_t height;
  uint32_t expectedWidth;
  uint32_t expectedHeight;
};

// Extension names prefix one another (EGL_EXT_device_drm and
// EGL_EXT_device_drm_render_node): only a whole word counts.
TEST(ExtensionList, NamesOnlyWholeWords) {
  struct ListCase {
    const char* pList;
    bool listed;
  };
  const ListCase cases[] = {
      {"EGL_EXT_device_drm", true},
      {"EGL_KHR_a EGL_EXT_device_drm EGL_KHR_b", true},
      {"EGL_EXT_device_drm_render_node EGL_EXT_device_drm", true},
      {"EGL_EXT_device_drm_render_node", false},
      {"XEGL_EXT_device_drm", false},
      {"EGL_EXT_device", false},
      {"", false},
      {nullptr, false},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(ExtensionListed(c.pList, "EGL_EXT_device_drm"), c.listed) << (c.pList != nullptr ? c.pList : "null");
  }
}

TEST_F(Display, SurfaceHasTheFramebufferSize) {
  const SizeCase cases[] = {
      {0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT},    // the display's own size
      {0, 600, DISPLAY_WIDTH, DISPLAY_HEIGHT},  // one zero replaces both
      {200, 100, 200, 100},                     // kept as given, not compared with the display
  };
  InitDisplay(cases[0].width, cases[0].height, false);
  for (const SizeCase& c : cases) {
    const FramebufferSize framebuffer = ReInitDisplay(c.width, c.height, false);
    EXPECT_EQ(framebuffer.width, c.expectedWidth);
    EXPECT_EQ(framebuffer.height, c.expectedHeight);
    EXPECT_EQ(SurfaceAttribute(EGL_WIDTH), static_cast<EGLint>(c.expectedWidth));
    EXPECT_EQ(SurfaceAttribute(EGL_HEIGHT), static_cast<EGLint>(c.expectedHeight));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], static_cast<GLint>(c.expectedWidth));
    EXPECT_EQ(viewport[3], static_cast<GLint>(c.expectedHeight));
  }
}

TEST_F(Display, MultisamplingAsksForFourSamples) {
  InitDisplay(0, 0, true);
  EXPECT_EQ(GetInteger(GL_SAMPLES), 4);
  EXPECT_TRUE(HostLayerMultisampled());
  HostSamples samples = {};
  EXPECT_TRUE(HostOffersMultisampling(&samples));
  EXPECT_GE(samples.glSamples, 4);
  ReInitDisplay(0, 0, false);
  EXPECT_EQ(GetInteger(GL_SAMPLES), 0);
  EXPECT_FALSE(HostLayerMultisampled());
}

// Mesa's softpipe has no multisampled renderbuffers (GL_MAX_SAMPLES 1) and
// no multisampled config. A layer asked for multisampling there is made
// without it, and still has the depth buffer the program draws with: the
// first layer, which learns the GL's samples only once current, and every
// layer after, on the display's size and on a smaller framebuffer.
class DisplayOnSoftpipe : public Display {
 protected:
  void SetUp() override {
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    Display::SetUp();
  }
  void TearDown() override {
    Display::TearDown();
    unsetenv("GALLIUM_DRIVER");
  }
};

TEST_F(DisplayOnSoftpipe, MultisamplingNotOfferedLeavesTheLayerSingleSampledWithDepth) {
  const SizeCase cases[] = {
      {0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT},
      {0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT},
      {200, 100, 200, 100},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (i == 0) {
      InitDisplay(cases[i].width, cases[i].height, true);
    } else {
      ReInitDisplay(cases[i].width, cases[i].height, true);
    }
    ASSERT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))).find("softpipe"), std::string::npos);
    EXPECT_FALSE(HostLayerMultisampled()) << "layer " << i;
    EXPECT_EQ(GetInteger(GL_SAMPLES), 0) << "layer " << i;
    EXPECT_GT(GetInteger(GL_DEPTH_BITS), 0) << "layer " << i;
    HostSamples samples = {};
    EXPECT_FALSE(HostOffersMultisampling(&samples));
    EXPECT_LT(samples.glSamples, samples.wanted);
    EXPECT_LT(samples.configSamples, samples.wanted);
    DrawSomething();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(Display, RebuildLeavesNoObjectOfTheOldContext) {
  InitDisplay(0, 0, false);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  ASSERT_TRUE(glIsBuffer(buffer));
  const EGLContext oldContext = eglGetCurrentContext();
  ReInitDisplay(0, 0, false);
  EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_NE(eglGetCurrentContext(), oldContext);
  EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(Display, ThousandRebuildsHoldNoMoreThanOne) {
  InitDisplay(0, 0, false);
  ExpectRebuildsHoldNoMoreThanOne(1000);
}

// Two columns, red and blue, on a 2 x 1 framebuffer.
void DrawRedBlueColumns() {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(1, 0, 1, 1);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SwapBuffers();
}

// A display scaler filters: the outer quarters keep the pure colours, the
// middle blends them, and every row is the same.
TEST_F(Display, SnapshotStretchesTheSurfaceBilinearly) {
  HostSetDisplaySize(8, 2);
  InitDisplay(2, 1, false);
  DrawRedBlueColumns();
  std::vector<uint8_t> image(8 * 2 * 3);
  const char* pWhyNot = "";
  ASSERT_TRUE(HostSnapshot(image.data(), 8, 2, &pWhyNot)) << pWhyNot;
  const uint8_t expectedRed[8] = {255, 255, 223, 159, 96, 32, 0, 0};
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t* pPixel = &image[(row * 8 + x) * 3];
      EXPECT_NEAR(pPixel[0], expectedRed[x], 1) << "x " << x;
      EXPECT_EQ(pPixel[1], 0);
      EXPECT_NEAR(pPixel[2], 255 - expectedRed[x], 1) << "x " << x;
    }
  }
  // The scissor the snapshot found stays as it was.
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

// Reading a multisampled surface must give resolved pixels, rows from the top.
TEST_F(Display, SnapshotResolvesMultisamplingAndPutsTheTopRowFirst) {
  InitDisplay(0, 0, true);
  ASSERT_EQ(GetInteger(GL_SAMPLES), 4);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, DISPLAY_HEIGHT - 10, DISPLAY_WIDTH, 10);  // the top ten rows
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  SwapBuffers();
  const GLint framebufferBefore = GetInteger(GL_FRAMEBUFFER_BINDING);

  std::vector<uint8_t> image(DISPLAY_WIDTH * DISPLAY_HEIGHT * 3);
  const char* pWhyNot = "";
  ASSERT_TRUE(HostSnapshot(image.data(), DISPLAY_WIDTH, DISPLAY_HEIGHT, &pWhyNot)) << pWhyNot;
  const uint8_t* pTop = &image[0];
  const uint8_t* pBottom = &image[(DISPLAY_HEIGHT - 1) * DISPLAY_WIDTH * 3];
  EXPECT_EQ(pTop[0], 255);
  EXPECT_EQ(pTop[1], 255);
  EXPECT_EQ(pBottom[0], 0);
  EXPECT_EQ(pBottom[1], 255);
  EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING), framebufferBefore);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// Until a layer has presented its first frame, the display shows nothing of
// the program's, whatever the surface holds: at start, and again after every
// rebuild.
TEST_F(Display, SnapshotBeforeTheLayersFirstFrameFails) {
  std::vector<uint8_t> image(DISPLAY_WIDTH * DISPLAY_HEIGHT * 3);
  const char* pWhyNot = "";
  InitDisplay(0, 0, false);
  EXPECT_FALSE(HostSnapshot(image.data(), DISPLAY_WIDTH, DISPLAY_HEIGHT, &pWhyNot));
  EXPECT_STREQ(pWhyNot, "no frame has been shown yet");
  DrawSomething();
  EXPECT_TRUE(HostSnapshot(image.data(), DISPLAY_WIDTH, DISPLAY_HEIGHT, &pWhyNot)) << pWhyNot;
  ReInitDisplay(0, 0, true);
  pWhyNot = "";
  EXPECT_FALSE(HostSnapshot(image.data(), DISPLAY_WIDTH, DISPLAY_HEIGHT, &pWhyNot));
  EXPECT_STREQ(pWhyNot, "no frame has been shown yet");
}

}  // namespace
