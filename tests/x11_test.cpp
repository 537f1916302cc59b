// The X11 backend in a real X server: Xvfb, started for each test. Keys and
// the window's close come from outside, as a user's would; the screen is
// captured from outside and set against the program's own screenshot.

// GoogleTest before Xlib, whose macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include "display/host.h"
#include "display/screenshot.h"
#include "display/surface.h"
#include "programRunner.h"
#include "terminalRunner.h"
#include "windowServers.h"

#include <GLES2/gl2.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 360;

// The rows that change from frame to frame: at the top two rows of 20
// framebuffer lines (the rates and the vertex count), on a screen 1.5 times
// the framebuffer of the F key's first step, and the filter's reach of one
// line beyond them; below the keys' rows the CPU and GPU times, from line 340
// (off the screen after F).
constexpr int FIRST_STILL_ROW = 62;
constexpr int END_STILL_ROW = 340;

class X11Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("Xvfb")) {
      GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the X11 backend goes untested here";
    }
    std::string why;
    ASSERT_TRUE(StartXvfb(SCREEN_WIDTH, SCREEN_HEIGHT, &server, &why)) << why;
    pDisplay = XOpenDisplay(server.display.c_str());
    ASSERT_NE(pDisplay, nullptr) << server.display;
    SetProgramEnvironment({"DISPLAY=" + server.display});
    folder = MakeRunFolder();
  }

  void TearDown() override {
    SetProgramEnvironment({});
    if (!folder.empty()) {
      RemoveRunFolder(folder);
    }
    if (pDisplay != nullptr) {
      XCloseDisplay(pDisplay);
    }
    StopXServer(&server);
  }

  // The program in a window, drawing frames, with its standard input open.
  RunningProgram StartInWindow(const std::vector<std::string>& arguments, Window* pWindow) {
    std::vector<std::string> all = {"--backend=x11", "--print-overlay"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunningProgram program = StartWithOpenInput(folder, all);
    *pWindow = WaitForWindowOfClass(pDisplay, "gridmark");
    EXPECT_NE(*pWindow, 0u) << ReadFile(program.errPath);
    EXPECT_TRUE(WaitForFramesBeyond(program, 2)) << ReadFile(program.errPath);
    return program;
  }

  void Press(const RunningProgram& program, const char* pKeys) {
    ASSERT_EQ(write(program.keyPipe, pKeys, strlen(pKeys)), static_cast<ssize_t>(strlen(pKeys)));
  }

  XServer server = {-1, ""};
  Display* pDisplay = nullptr;
  std::string folder;
};

std::string WindowName(Display* pDisplay, Window window) {
  char* pName = nullptr;
  XFetchName(pDisplay, window, &pName);
  const std::string name = pName != nullptr ? pName : "";
  XFree(pName);
  return name;
}

TEST_F(X11Window, FillsTheScreenAndStopsOnEscapeFromStandardInput) {
  Window window = 0;
  RunningProgram program = StartInWindow({}, &window);
  EXPECT_EQ(WindowName(pDisplay, window), "gridmark");
  XWindowAttributes attributes;
  XGetWindowAttributes(pDisplay, window, &attributes);
  EXPECT_EQ(attributes.width, SCREEN_WIDTH);
  EXPECT_EQ(attributes.height, SCREEN_HEIGHT);
  Press(program, "\x1b");
  const ProgramResult result = WaitForEnd(&program);
  ExpectOrderlyStop(result, "ESC on standard input");
  EXPECT_NE(result.err.find("gridmark: display: x11, 640x360 fullscreen, scaled by a GL pass\n"), std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("F: FRAMEBUFFER [640 X 360]"), std::string::npos);
}

// Each quitting key ends a run in which the others were typed first: the
// window's keys are the terminal's bytes, letters in either case.
TEST_F(X11Window, KeysTypedIntoTheWindowActAsTheTerminalsDo) {
  for (const TypedKey& quit : quittingKeys) {
    Window window = 0;
    // The conditions' row changes with every sample: the screenshot and the
    // screen are taken at different frames.
    RunningProgram program = StartInWindow({"--no-conditions"}, &window);
    for (const TypedKey& change : overlayKeys) {
      TypeKey(pDisplay, window, change.key, change.modifier);
      EXPECT_TRUE(WaitForOutput(program, change.overlayRow)) << quit.name << ", then " << change.name;
    }
    TypeKey(pDisplay, window, quit.key, quit.modifier);
    ExpectOrderlyStop(WaitForEnd(&program), quit.name);
    EXPECT_TRUE(WaitUntilNoWindowOfClass(pDisplay, "gridmark")) << quit.name;
  }
}

TEST_F(X11Window, ClosingTheWindowIsAnOrderlyStop) {
  Window window = 0;
  RunningProgram program = StartInWindow({"--windowed=320x200"}, &window);
  XWindowAttributes attributes;
  XGetWindowAttributes(pDisplay, window, &attributes);
  EXPECT_EQ(attributes.width, 320);
  EXPECT_EQ(attributes.height, 200);
  SendDeleteWindow(pDisplay, window);
  const ProgramResult result = WaitForEnd(&program);
  ExpectOrderlyStop(result, "WM_DELETE_WINDOW");
  EXPECT_NE(result.err.find("gridmark: display: x11, 320x200 window, scaled by a GL pass\n"), std::string::npos)
      << result.err;
}

struct PictureCase {
  const char* name;
  const char* keys;
  const char* overlayRow;  // shows that the keys took effect
};

// With the camera turned away only the background and the overlay show, and
// of the overlay only the first two rows (the rates, and the vertex count,
// which counts the rates' text) change from frame to frame. The screenshot
// reads the window's surface as presenting leaves it, so it is what the
// screen shows, pixel for pixel: at the window's size, where the program
// draws into the window's surface itself, and after F, where the GL pass
// stretches a smaller framebuffer over it, with and without multisampling.
TEST_F(X11Window, ScreenShowsWhatTheScreenshotShows) {
  const PictureCase cases[] = {
      {"1:1", "l", "L: CAMERA LOOK [AWAY]"},
      {"after F", "lf", "F: FRAMEBUFFER [426 X 240]"},
      {"1:1, multisampling", "lp", "P: MULTISAMPLING [ON]"},
      {"after F, multisampling", "lfp", "P: MULTISAMPLING [ON]"},
  };
  for (const PictureCase& c : cases) {
    Window window = 0;
    // The conditions' row changes with every sample: the screenshot and the
    // screen are taken at different frames.
    RunningProgram program = StartInWindow({"--no-conditions"}, &window);
    Press(program, c.keys);
    ASSERT_TRUE(WaitForOutput(program, c.overlayRow)) << c.name;
    Image screenshot;
    ASSERT_TRUE(PressForScreenshot(program, folder, &screenshot)) << c.name;
    const Image screen = CaptureScreen(pDisplay);
    Press(program, "\x1b");
    ExpectOrderlyStop(WaitForEnd(&program), c.name);
    EXPECT_TRUE(WaitUntilNoWindowOfClass(pDisplay, "gridmark")) << c.name;

    ASSERT_EQ(screenshot.width, SCREEN_WIDTH) << c.name;
    ASSERT_EQ(screenshot.height, SCREEN_HEIGHT) << c.name;
    int largest = 0;
    EXPECT_EQ(DifferingBlocks(screen, 0, 0, screenshot, {FIRST_STILL_ROW, END_STILL_ROW, 1, 0}, &largest), 0)
        << c.name << ": largest difference " << largest;
    EXPECT_GT(WhitePixels(screen), 1000) << c.name << ": the overlay's text is missing";
  }
}

TEST_F(X11Window, ResizedWindowRestartsTheFramebufferCycleAtItsSize) {
  Window window = 0;
  RunningProgram program = StartInWindow({"--windowed=600x400"}, &window);
  EXPECT_TRUE(WaitForOutput(program, "F: FRAMEBUFFER [600 X 400]"));
  Press(program, "f");
  EXPECT_TRUE(WaitForOutput(program, "F: FRAMEBUFFER [400 X 266]"));
  XResizeWindow(pDisplay, window, 500, 360);
  XSync(pDisplay, False);
  EXPECT_TRUE(WaitForOutput(program, "F: FRAMEBUFFER [500 X 360]"));
  Press(program, "f");
  EXPECT_TRUE(WaitForOutput(program, "F: FRAMEBUFFER [333 X 240]"));
  Image screenshot;
  ASSERT_TRUE(PressForScreenshot(program, folder, &screenshot));
  EXPECT_EQ(screenshot.width, 500);
  EXPECT_EQ(screenshot.height, 360);
  Press(program, "\x1b");
  ExpectOrderlyStop(WaitForEnd(&program), "ESC");
}

// In this process: at the window's size the program draws straight into the
// window's surface, a multisampled one with multisampling; at a smaller
// framebuffer into the stretch pass. Rebuilds leave nothing behind, those
// that release a multisampled surface before its first frame among them.
TEST_F(X11Window, DrawsStraightIntoTheWindowAtItsSizeAndRebuildsLeaveNothing) {
  setenv("DISPLAY", server.display.c_str(), 1);
  ExpectLayersAndNoLeaks("x11", 320, 180,
                         {{"the window's size", 0, 0, false, true},
                          {"the window's size, multisampling", 0, 0, true, true},
                          {"smaller", 213, 120, false, false},
                          {"smaller, multisampling", 213, 120, true, false}},
                         300);
  unsetenv("DISPLAY");
}

void ClearAndPresent(float red, float green, float blue) {
  glClearColor(red, green, blue, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  SwapBuffers();
}

// In this process: a screenshot asked for while a frame is drawn is taken of
// that frame, read before its swap: not of the frame the window showed
// before, and only once the frame is finished. With multisampling, once the
// pass has resolved it.
TEST_F(X11Window, ScreenshotIsOfTheFrameOnWhichItIsAsked) {
  setenv("DISPLAY", server.display.c_str(), 1);
  char previousFolder[4096];
  ASSERT_NE(getcwd(previousFolder, sizeof(previousFolder)), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  HostSettings settings = {};
  settings.pBackend = "x11";
  settings.windowWidth = 64;
  settings.windowHeight = 36;
  ASSERT_TRUE(HostChooseBackend(settings));
  InitDisplay(0, 0, false);
  for (const bool multisampling : {false, true}) {
    ReInitDisplay(0, 0, multisampling);
    ClearAndPresent(1, 0, 0);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unlink("screenshot.ppm");
    SaveScreenshot();
    EXPECT_NE(access("screenshot.ppm", F_OK), 0) << "taken before the frame was finished";
    SwapBuffers();
    Image image;
    ASSERT_TRUE(ReadPpm("screenshot.ppm", &image)) << multisampling;
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 36);
    for (size_t i = 0; i < image.pixels.size(); i += 3) {
      ASSERT_EQ(image.pixels[i], 0) << "pixel " << i / 3 << ", multisampling " << multisampling;
      ASSERT_EQ(image.pixels[i + 2], 255) << "pixel " << i / 3 << ", multisampling " << multisampling;
    }
    // The next frame is not taken again.
    unlink("screenshot.ppm");
    ClearAndPresent(0, 1, 0);
    EXPECT_NE(access("screenshot.ppm", F_OK), 0);
  }
  DeinitPlatform();
  EXPECT_EQ(chdir(previousFolder), 0);
  unsetenv("DISPLAY");
}

// An X server of its own for one run on a terminal, stopped at the end
// whatever happened to it.
class XvfbForOneRun {
 public:
  XvfbForOneRun() {
    std::string why;
    started = StartXvfb(SCREEN_WIDTH, SCREEN_HEIGHT, &server, &why);
    EXPECT_TRUE(started) << why;
    pDisplay = started ? XOpenDisplay(server.display.c_str()) : nullptr;
    SetProgramEnvironment({"DISPLAY=" + server.display});
    folder = MakeRunFolder();
  }
  ~XvfbForOneRun() {
    SetProgramEnvironment({});
    RemoveRunFolder(folder);
    LetGo();
    StopXServer(&server);
  }
  // The test's own connection goes before the server does: Xlib would end
  // the test over a lost one.
  void LetGo() {
    if (pDisplay != nullptr) {
      XCloseDisplay(pDisplay);
      pDisplay = nullptr;
    }
  }

  XServer server = {-1, ""};
  bool started = false;
  Display* pDisplay = nullptr;
  std::string folder;
};

// A frame of a million frogs takes minutes: the window's stops must cut it
// short as the terminal's do, the X server's end included, which Xlib would
// otherwise answer by ending the process with the terminal left raw. The
// program runs on a terminal, whose settings are looked at afterwards; the
// stop comes once it has read the key typed before it, within the first
// frame.
TEST(X11Stops, AFrameOfAMillionFrogsIsCutShort) {
  if (!HaveProgram("Xvfb")) {
    GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the X11 backend goes untested here";
  }
  enum Stop { FIRST_STOP, ESCAPE_TYPED = FIRST_STOP, WINDOW_CLOSED, SERVER_KILLED, NUM_STOPS };
  const struct {
    const char* name;
    Stop stop;
    const char* said;
  } cases[] = {
      {"Escape typed into the window", ESCAPE_TYPED, "Cleaning up"},
      {"the window closed", WINDOW_CLOSED, "Cleaning up"},
      {"the X server killed", SERVER_KILLED, "gridmark: display: lost the connection to the X server\r\n"},
  };
  for (const auto& c : cases) {
    XvfbForOneRun x;
    ASSERT_NE(x.pDisplay, nullptr) << c.name;
    TerminalRun run = StartOnTerminal(x.folder, {"--backend=x11", "--print-overlay", "--objects=1000000"});
    const Window window = WaitForWindowOfClass(x.pDisplay, "gridmark");
    ASSERT_NE(window, 0u) << c.name << ":\n" << run.output;
    ASSERT_TRUE(WaitForRawMode(&run)) << c.name << ":\n" << run.output;
    ASSERT_TRUE(TypeAndWaitUntilTaken(&run, "x")) << c.name << ":\n" << run.output;
    if (c.stop == ESCAPE_TYPED) {
      TypeKey(x.pDisplay, window, XK_Escape);
    } else if (c.stop == WINDOW_CLOSED) {
      SendDeleteWindow(x.pDisplay, window);
    } else {
      x.LetGo();
      kill(x.server.pid, SIGKILL);
    }
    EXPECT_EQ(WaitForEnd(&run), 0) << c.name << ":\n" << run.output;
    EXPECT_NE(run.output.find("Cleaning up"), std::string::npos) << c.name << ":\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.name << ":\n" << run.output;
    EXPECT_EQ(run.output.find("K TRIS/FRAME"), std::string::npos) << c.name << ": a frame was shown";
    ExpectRestored(run, c.name);
    close(run.master);
  }
}

}  // namespace
