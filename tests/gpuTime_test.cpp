// The GPU's time per frame: the rule that refuses a time no frame can have
// taken, when the timer query gives way, and the times a real GL gives
// through the present path. The GL cases run on the machine's GL (llvmpipe)
// and, with GRIDMARK_TEST_RENDER_NODE naming a DRM render node, on that GPU:
// the virgl stage of tests/vm runs them on virgl.

#include "display/gpuTime.h"
#include "display/host.h"
#include "display/surface.h"
#include "platform/clock.h"
#include "scene/shaderLoader.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int64_t MILLISECOND = 1000000;

TEST(GpuTimeRule, RefusesWhatNoFrameCanHaveTaken) {
  struct Case {
    const char* pName;
    GpuFrameStamps stamps;
    bool holds;
    GpuTimeRefusal refusal;
  };
  const Case cases[] = {
      {"within its wall time", {100 * MILLISECOND, 108 * MILLISECOND, 10 * MILLISECOND}, true, {}},
      {"all of its wall time", {0, 10 * MILLISECOND, 10 * MILLISECOND}, true, {}},
      {"past it by the clocks' slack", {0, 10 * MILLISECOND + 90000, 10 * MILLISECOND}, true, {}},
      {"nothing at all", {5, 5, 0}, true, {}},
      {"a short frame past it by little more than the slack", {0, 120000, 50000}, false, GPU_TIME_LONGER_THAN_WALL},
      {"past it by a tenth", {0, 11 * MILLISECOND, 10 * MILLISECOND}, false, GPU_TIME_LONGER_THAN_WALL},
      // virgl's hand-over on the guest's clock against an end stamp on the
      // host's, which had been up 847 s longer.
      {"two clocks an uptime apart", {3428670000, 851116949000, 20 * MILLISECOND}, false, GPU_TIME_LONGER_THAN_WALL},
      {"an end before its start", {200 * MILLISECOND, 199 * MILLISECOND, 10 * MILLISECOND}, false,
       GPU_TIME_ENDS_BEFORE_START},
  };
  for (const Case& c : cases) {
    GpuTimeRefusal refusal = NUM_GPU_TIME_REFUSALS;
    EXPECT_EQ(GpuTimeHolds(c.stamps, &refusal), c.holds) << c.pName;
    if (!c.holds) {
      EXPECT_EQ(refusal, c.refusal) << c.pName;
    }
  }
  for (int r = FIRST_GPU_TIME_REFUSAL; r < NUM_GPU_TIME_REFUSALS; ++r) {
    EXPECT_NE(std::string(GpuTimeRefusalReason(static_cast<GpuTimeRefusal>(r))), "") << r;
  }
}

TEST(GpuTimeRule, GivesWayOnlyWhenMostOfEnoughFramesAreRefused) {
  struct Case {
    uint64_t judged;
    uint64_t refused;
    bool givesWay;
  };
  const Case cases[] = {
      {0, 0, false},   {19, 19, false}, {20, 11, true}, {20, 10, false},
      {100, 51, true}, {100, 50, false}, {1000, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GpuTimeGivesWay(c.judged, c.refused), c.givesWay) << c.refused << " of " << c.judged;
  }
}

// Enough shading per pixel that the GPU, not the issuing, sets the pace.
const char* const FILL_VERTEX = R"(
attribute vec2 corner;
void main() {
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";
const char* const FILL_FRAGMENT = R"(
precision highp float;
void main() {
  float a = gl_FragCoord.x * 0.01 + gl_FragCoord.y;
  for (int i = 0; i < 48; i++) {
    a = sin(a) * 1.0001 + 0.3;
  }
  gl_FragColor = vec4(a, 0.5, 0.2, 1.0);
}
)";
const GLfloat QUAD[] = {-1, -1, 1, -1, -1, 1, 1, 1};
constexpr uint32_t SIDE = 256;
constexpr int QUADS_PER_FRAME = 6;
constexpr int FRAMES = 40;

GLuint BuildFillProgram() {
  const GLuint program = glCreateProgram();
  const GLuint shaders[] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
  EXPECT_TRUE(CompileShader(shaders[0], FILL_VERTEX));
  EXPECT_TRUE(CompileShader(shaders[1], FILL_FRAGMENT));
  for (GLuint shader : shaders) {
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glBindAttribLocation(program, 0, "corner");
  glLinkProgram(program);
  return program;
}

class GpuTimeOnTheGl : public testing::Test {
 protected:
  void SetUp() override {
    HostSetDisplaySize(SIDE, SIDE);
    const char* pNode = getenv("GRIDMARK_TEST_RENDER_NODE");
    if (pNode != nullptr) {
      HostSettings settings = {};
      settings.pBackend = "virtual";
      settings.pDevice = pNode;
      ASSERT_TRUE(HostChooseBackend(settings));
    }
    HostTimeGpu();
    InitDisplay(0, 0, false);
  }
  void TearDown() override { DeinitPlatform(); }
};

struct TimedFrame {
  uint64_t frame;
  double gpuMicrosecs;
  // From before the frame before was presented (the first: before its first
  // draw) to when its time was taken: more than the frame can have had.
  double wallMicrosecs;
};

// A GPU-bound run through the present path, as the frame loop does it.
std::vector<TimedFrame> RunFillFrames(std::vector<double>* pFrameMicrosecs) {
  const GLuint program = BuildFillProgram();
  glUseProgram(program);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, QUAD);
  std::vector<timespec> beforePresent;
  std::vector<TimedFrame> timed;
  const timespec beforeFirstDraw = MonotonicNow();
  const uint64_t firstFrame = GpuTimeFramesPresented() + 1;
  auto take = [&]() {
    GpuFrameTime time;
    while (GpuTimeTakeResult(&time)) {
      const size_t index = time.frame - firstFrame;
      const timespec since = index == 0 ? beforeFirstDraw : beforePresent[index - 1];
      timed.push_back({time.frame, time.microsecs, static_cast<double>(NanosecsBetween(since, MonotonicNow())) / 1e3});
    }
  };
  for (int frame = 0; frame < FRAMES; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int quad = 0; quad < QUADS_PER_FRAME; ++quad) {
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    beforePresent.push_back(MonotonicNow());
    SwapBuffers();
    take();
  }
  GpuTimeWaitForFrames();
  take();
  for (size_t i = 1; i < beforePresent.size(); ++i) {
    pFrameMicrosecs->push_back(static_cast<double>(NanosecsBetween(beforePresent[i - 1], beforePresent[i])) / 1e3);
  }
  glDisableVertexAttribArray(0);
  glDeleteProgram(program);
  return timed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Every frame gets a time, none longer than the wall time it can have had,
// and most of each frame of a GPU-bound run is the GPU's: a method that
// stamped the frame's start where llvmpipe stamps it late gave a fifth
// (virgl's, which carries each frame to the host and back, half).
// Only virgl's GL reads a clock of its own (the guest's), so only there do
// frames start with stamps.
TEST_F(GpuTimeOnTheGl, EveryFrameHoldsWithinItsWallTime) {
  ASSERT_EQ(GpuTimeSourceInUse(), GPU_TIMER_QUERY);
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const GpuTimeJudged before = GpuTimeJudgedSoFar();
  std::vector<double> frameMicrosecs;
  const std::vector<TimedFrame> timed = RunFillFrames(&frameMicrosecs);
  const GpuTimeJudged judged = GpuTimeJudgedSoFar();
  EXPECT_EQ(judged.startStamps, renderer.rfind("virgl", 0) == 0) << renderer;
  EXPECT_FALSE(judged.gaveWay);
  for (int r = FIRST_GPU_TIME_REFUSAL; r < NUM_GPU_TIME_REFUSALS; ++r) {
    EXPECT_EQ(judged.refused[r], before.refused[r]) << GpuTimeRefusalReason(static_cast<GpuTimeRefusal>(r));
  }
  EXPECT_EQ(judged.frames - before.frames, static_cast<uint64_t>(FRAMES));
  ASSERT_EQ(timed.size(), static_cast<size_t>(FRAMES));
  std::vector<double> gpuMicrosecs;
  for (const TimedFrame& frame : timed) {
    EXPECT_GT(frame.gpuMicrosecs, 0) << "frame " << frame.frame;
    EXPECT_LE(frame.gpuMicrosecs, frame.wallMicrosecs) << "frame " << frame.frame;
    gpuMicrosecs.push_back(frame.gpuMicrosecs);
  }
  EXPECT_GT(Median(gpuMicrosecs), 0.35 * Median(frameMicrosecs))
      << renderer << ": median GPU " << Median(gpuMicrosecs) << " us of a median frame of " << Median(frameMicrosecs)
      << " us";
}

// A GPU-bound run spends most of its time waiting, in the present or for
// the pacing fence, and both are timed apart from the work, each wait's CPU
// within its wall time. Where the waiting costs the thread CPU time (a
// virtual GPU that holds the guest's processor: virgl under emulation), the
// figures say so, and the split can set it apart.
TEST_F(GpuTimeOnTheGl, TheWaitsAreTimedApart) {
  const HostWaitTimes before = HostWaitTimesSoFar();
  const timespec start = MonotonicNow();
  const timespec cpuStart = ThreadCpuNow();
  std::vector<double> frameMicrosecs;
  RunFillFrames(&frameMicrosecs);
  const int64_t wall = NanosecsBetween(start, MonotonicNow());
  const int64_t cpu = NanosecsBetween(cpuStart, ThreadCpuNow());
  const HostWaitTimes after = HostWaitTimesSoFar();
  const int64_t present = after.presentNanosecs - before.presentNanosecs;
  const int64_t presentCpu = after.presentCpuNanosecs - before.presentCpuNanosecs;
  const int64_t fence = after.fenceNanosecs - before.fenceNanosecs;
  const int64_t fenceCpu = after.fenceCpuNanosecs - before.fenceCpuNanosecs;
  printf("%d frames in %.1f ms, the thread's CPU %.1f ms; presenting %.1f ms (CPU %.1f), fences %.1f ms (CPU %.1f)\n",
         FRAMES, wall / 1e6, cpu / 1e6, present / 1e6, presentCpu / 1e6, fence / 1e6, fenceCpu / 1e6);
  EXPECT_LE(present + fence, wall);
  EXPECT_GT(present + fence, wall / 2);
  EXPECT_LE(presentCpu, present + MILLISECOND);
  EXPECT_LE(fenceCpu, fence + MILLISECOND);
  EXPECT_LE(presentCpu + fenceCpu, cpu + MILLISECOND);
}

// A rebuilt layer keeps counting where the run was, and its first frame is
// set against the layer's start, not the last frame of the one before.
TEST_F(GpuTimeOnTheGl, ALayerRebuiltGoesOnWithTheRunsCounts) {
  const uint64_t judgedBefore = GpuTimeJudgedSoFar().frames;
  std::vector<double> frameMicrosecs;
  RunFillFrames(&frameMicrosecs);
  ReInitDisplay(0, 0, false);
  const std::vector<TimedFrame> timed = RunFillFrames(&frameMicrosecs);
  EXPECT_EQ(GpuTimeJudgedSoFar().frames - judgedBefore, static_cast<uint64_t>(2 * FRAMES));
  ASSERT_EQ(timed.size(), static_cast<size_t>(FRAMES));
  EXPECT_LE(timed.front().gpuMicrosecs, timed.front().wallMicrosecs);
}

}  // namespace
