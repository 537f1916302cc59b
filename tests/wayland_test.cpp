// The Wayland backend in a real compositor: weston, headless with the pixman
// renderer, started for each test; for typed keys weston runs as a window on
// Xvfb, whose keyboard it hands on to its clients. What the compositor shows
// is captured with its own screenshooter and set against the program's
// screenshot.

// GoogleTest before Xlib, whose macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include "programRunner.h"
#include "windowServers.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int OUTPUT_WIDTH = 640;
// Tall enough for a window whose height F shrinks (above 320) below the
// desktop shell's panel.
constexpr int OUTPUT_HEIGHT = 400;

// Three rows of 20 framebuffer lines change from frame to frame (the rates,
// the vertex count, which counts their text, and the CPU and GPU times); with
// the F key's first step they are 90 lines on the output. Blocks compared
// from line 96 on line up with the text's cells of 24 lines.
constexpr int FIRST_STILL_ROW = 96;

class WaylandWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("weston")) {
      GTEST_SKIP() << "weston is not installed (Debian package weston): the Wayland backend goes untested here";
    }
    std::string why;
    ASSERT_TRUE(StartWeston(OUTPUT_WIDTH, OUTPUT_HEIGHT, "", &compositor, &why)) << why;
    SetProgramEnvironment(CompositorEnvironment(compositor));
    folder = MakeRunFolder();
  }

  void TearDown() override {
    SetProgramEnvironment({});
    if (!folder.empty()) {
      RemoveRunFolder(folder);
    }
    StopCompositor(&compositor);
  }

  RunningProgram StartInWindow(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--backend=wayland", "--print-overlay"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunningProgram program = StartWithOpenInput(folder, all);
    EXPECT_TRUE(WaitForFramesBeyond(program, 2)) << ReadFile(program.errPath);
    return program;
  }

  void Press(const RunningProgram& program, const char* pKeys) {
    ASSERT_EQ(write(program.keyPipe, pKeys, strlen(pKeys)), static_cast<ssize_t>(strlen(pKeys)));
  }

  Compositor compositor = {-1, "", "", ""};
  std::string folder;
};

struct View {
  int width;
  int height;
  int left;
  int top;
};

View OnlyWindowView(const Compositor& compositor) {
  const std::vector<std::string> views = WindowViews(compositor, "gridmark");
  EXPECT_EQ(views.size(), 1u);
  View view = {0, 0, 0, 0};
  if (!views.empty()) {
    std::istringstream(views[0]) >> view.width >> view.height >> view.left >> view.top;
  }
  return view;
}

TEST_F(WaylandWindow, FillsTheOutputAndStopsOnEscapeFromStandardInput) {
  RunningProgram program = StartInWindow({});
  const View view = OnlyWindowView(compositor);
  EXPECT_EQ(view.width, OUTPUT_WIDTH);
  EXPECT_EQ(view.height, OUTPUT_HEIGHT);
  Press(program, "\x1b");
  const ProgramResult result = WaitForEnd(&program);
  ExpectOrderlyStop(result, "ESC on standard input");
  EXPECT_NE(result.err.find("gridmark: display: wayland, 640x400 fullscreen, scaled by the compositor "
                            "(wp_viewporter)\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("F: FRAMEBUFFER [640 X 400]"), std::string::npos);
}

struct ScaleCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* smallerFramebuffer;  // the overlay's row after F
  int windowWidth;
  int windowHeight;
};

// After F the buffer is two thirds of the window each way, and the
// compositor stretches it over the whole window: the window's view keeps its
// size, and what the output shows there is what the program's screenshot
// shows. The camera looks away, so only the background and the overlay's
// text are in the picture.
TEST_F(WaylandWindow, CompositorStretchesASmallerFramebufferOverTheWholeWindow) {
  const ScaleCase cases[] = {
      {"full screen", {}, "F: FRAMEBUFFER [426 X 266]", OUTPUT_WIDTH, OUTPUT_HEIGHT},
      {"window", {"--windowed=450x340"}, "F: FRAMEBUFFER [300 X 226]", 450, 340},
  };
  for (const ScaleCase& c : cases) {
    // The conditions' row changes with every sample: the screenshot and the
    // output are taken at different frames.
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--no-conditions");
    RunningProgram program = StartInWindow(arguments);
    Press(program, "lf");
    ASSERT_TRUE(WaitForOutput(program, c.smallerFramebuffer)) << c.name;
    Image screenshot;
    ASSERT_TRUE(PressForScreenshot(program, folder, &screenshot)) << c.name;
    const View view = OnlyWindowView(compositor);
    Image output;
    std::string why;
    ASSERT_TRUE(CaptureComposedOutput(compositor, &output, &why)) << why;
    Press(program, "\x1b");
    ExpectOrderlyStop(WaitForEnd(&program), c.name);

    EXPECT_EQ(view.width, c.windowWidth) << c.name;
    EXPECT_EQ(view.height, c.windowHeight) << c.name;
    ASSERT_EQ(screenshot.width, c.windowWidth) << c.name;
    ASSERT_EQ(screenshot.height, c.windowHeight) << c.name;
    ASSERT_LE(view.left + view.width, output.width) << c.name;
    ASSERT_LE(view.top + view.height, output.height) << c.name;
    // weston scales with the nearest pixel where the screenshot filters
    // bilinearly: blocks of half a text cell agree, and a picture out of
    // place by two pixels would not.
    int largest = 0;
    EXPECT_EQ(DifferingBlocks(output, view.left, view.top, screenshot, {FIRST_STILL_ROW, 12, 20}, &largest), 0)
        << c.name << ": largest difference " << largest;
    EXPECT_GT(WhitePixels(output), 1000) << c.name << ": the overlay's text is missing";
  }
}

TEST_F(WaylandWindow, CompositorGoneIsAnOrderlyStop) {
  RunningProgram program = StartInWindow({});
  kill(compositor.pid, SIGKILL);
  const ProgramResult result = WaitForEnd(&program);
  ExpectOrderlyStop(result, "compositor killed");
  EXPECT_NE(result.err.find("gridmark: display: lost the connection to the compositor\n"), std::string::npos)
      << result.err;
}

// A frame of a million frogs takes minutes; the compositor's end must not
// wait for it. The compositor goes once the program has read the key typed
// before, within the first frame, which is never shown.
TEST_F(WaylandWindow, CompositorGoneUnderAMillionFrogsIsAnOrderlyStop) {
  RunningProgram program = StartWithOpenInput(folder, {"--backend=wayland", "--print-overlay", "--objects=1000000"});
  ASSERT_TRUE(TypeAndWaitUntilTaken(program, "x")) << ReadFile(program.errPath);
  kill(compositor.pid, SIGKILL);
  const ProgramResult result = WaitForEnd(&program);
  ExpectOrderlyStop(result, "compositor killed under a million frogs");
  EXPECT_NE(result.err.find("gridmark: display: lost the connection to the compositor\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(CountFrames(result.out), 0) << result.out;
}

// weston as a window on Xvfb takes the X server's keyboard for its seat;
// keys typed into its window go to the window it gave the focus, the
// program's.
class WaylandKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("weston") || !HaveProgram("Xvfb")) {
      GTEST_SKIP() << "weston and Xvfb are needed (Debian packages weston, xvfb): Wayland keys go untested here";
    }
    std::string why;
    ASSERT_TRUE(StartXvfb(OUTPUT_WIDTH, OUTPUT_HEIGHT, &server, &why)) << why;
    pDisplay = XOpenDisplay(server.display.c_str());
    ASSERT_NE(pDisplay, nullptr);
    ASSERT_TRUE(StartWeston(OUTPUT_WIDTH, OUTPUT_HEIGHT, server.display, &compositor, &why)) << why;
    westonWindow = WaitForWindowOfClass(pDisplay, "Weston Compositor");
    ASSERT_NE(westonWindow, 0u);
    SetProgramEnvironment(CompositorEnvironment(compositor));
    folder = MakeRunFolder();
  }

  void TearDown() override {
    SetProgramEnvironment({});
    if (!folder.empty()) {
      RemoveRunFolder(folder);
    }
    StopCompositor(&compositor);
    if (pDisplay != nullptr) {
      XCloseDisplay(pDisplay);
    }
    StopXServer(&server);
  }

  XServer server = {-1, ""};
  Display* pDisplay = nullptr;
  Compositor compositor = {-1, "", "", ""};
  Window westonWindow = 0;
  std::string folder;
};

TEST_F(WaylandKeyboard, KeysTypedIntoTheWindowActAsTheTerminalsDo) {
  for (const TypedKey& quit : quittingKeys) {
    RunningProgram program = StartWithOpenInput(folder, {"--backend=wayland", "--print-overlay"});
    ASSERT_TRUE(WaitForFramesBeyond(program, 2)) << ReadFile(program.errPath);
    for (const TypedKey& change : overlayKeys) {
      TypeKey(pDisplay, westonWindow, change.key, change.modifier);
      EXPECT_TRUE(WaitForOutput(program, change.overlayRow)) << quit.name << ", then " << change.name;
    }
    TypeKey(pDisplay, westonWindow, quit.key, quit.modifier);
    ExpectOrderlyStop(WaitForEnd(&program), quit.name);
  }
}

}  // namespace
