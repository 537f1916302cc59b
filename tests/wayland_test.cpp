// The Wayland backend in a real compositor: weston, headless with the pixman
// renderer, started for each test; for typed keys weston runs as a window on
// Xvfb, whose keyboard it hands on to its clients. What the compositor shows
// is captured with its own screenshooter and set against the program's
// screenshot.

// GoogleTest before Xlib, whose macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include "programRunner.h"
#include "windowServers.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int OUTPUT_WIDTH = 640;
// Tall enough for a window whose height F shrinks (above 320) below the
// desktop shell's panel.
constexpr int OUTPUT_HEIGHT = 400;

// Rows of 20 framebuffer lines change from frame to frame: the rates and the
// vertex count, which counts their text, at the top (with the F key's first
// step 60 lines on the output), and the CPU and GPU times below the keys'
// rows, from line 340 (off the output after F). Blocks compared from line 96
// to 336 line up with the text's cells of 24 lines.
constexpr int FIRST_STILL_ROW = 96;
constexpr int END_STILL_ROW = 336;

class WaylandWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("weston")) {
      GTEST_SKIP() << "weston is not installed (Debian package weston): the Wayland backend goes untested here";
    }
    std::string why;
    ASSERT_TRUE(StartWeston(OUTPUT_WIDTH, OUTPUT_HEIGHT, "", &compositor, &why, repaintAtRefresh)) << why;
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
  bool repaintAtRefresh = false;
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

struct PictureCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* keys;
  const char* overlayRow;  // shows that the keys took effect
  int windowWidth;
  int windowHeight;
};

// The program's screenshot is what the compositor shows in the window: at
// the framebuffer's size and after F, where the compositor stretches a
// smaller buffer over the whole window, with and without multisampling. The
// camera looks away, so only the background and the overlay's text are in
// the picture.
TEST_F(WaylandWindow, ScreenshotIsWhatTheCompositorShows) {
  const PictureCase cases[] = {
      {"full screen, 1:1", {}, "l", "L: CAMERA LOOK [AWAY]", OUTPUT_WIDTH, OUTPUT_HEIGHT},
      {"full screen, after F", {}, "lf", "F: FRAMEBUFFER [426 X 266]", OUTPUT_WIDTH, OUTPUT_HEIGHT},
      {"full screen, 1:1, multisampling", {}, "lp", "P: MULTISAMPLING [ON]", OUTPUT_WIDTH, OUTPUT_HEIGHT},
      {"window, after F, multisampling", {"--windowed=450x340"}, "lfp", "P: MULTISAMPLING [ON]", 450, 340},
  };
  for (const PictureCase& c : cases) {
    // The conditions' row changes with every sample: the screenshot and the
    // output are taken at different frames.
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--no-conditions");
    RunningProgram program = StartInWindow(arguments);
    Press(program, c.keys);
    ASSERT_TRUE(WaitForOutput(program, c.overlayRow)) << c.name;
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
    EXPECT_EQ(DifferingBlocks(output, view.left, view.top, screenshot, {FIRST_STILL_ROW, END_STILL_ROW, 12, 20}, &largest), 0)
        << c.name << ": largest difference " << largest;
    EXPECT_GT(WhitePixels(output), 1000) << c.name << ": the overlay's text is missing";
  }
}

// In this process: with wp_viewporter the buffer always has the
// framebuffer's size, so the program draws straight into it at every size,
// into a multisampled one with multisampling. Rebuilds leave nothing behind,
// those that release a multisampled surface before its first frame among
// them.
TEST_F(WaylandWindow, DrawsStraightIntoTheBufferAtEverySizeAndRebuildsLeaveNothing) {
  setenv("XDG_RUNTIME_DIR", compositor.runtimeDir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", compositor.socket.c_str(), 1);
  ExpectLayersAndNoLeaks("wayland", 320, 180,
                         {{"the window's size", 0, 0, false, true},
                          {"the window's size, multisampling", 0, 0, true, true},
                          {"smaller", 213, 120, false, true},
                          {"smaller, multisampling", 213, 120, true, true}},
                         300);
  unsetenv("WAYLAND_DISPLAY");
}

TEST_F(WaylandWindow, CompositorGoneIsAnOrderlyStop) {
  RunningProgram program = StartInWindow({});
  kill(compositor.pid, SIGKILL);
  const ProgramResult result = WaitForEnd(&program);
  ExpectOrderlyStop(result, "compositor killed");
  EXPECT_NE(result.err.find("gridmark: display: lost the connection to the compositor\n"), std::string::npos)
      << result.err;
}

// The display's timing, from a small window with nothing but the overlay in
// it, which draws far faster than a refresh.
const std::vector<std::string> LIGHT_WINDOW = {"--backend=wayland", "--windowed=160x100", "--objects=0"};
constexpr double REFRESH_MILLISECS = 1000.0 / 60;

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// weston says which frames it showed and which it dropped: every frame
// rendered is one or the other once the run has waited for its last word.
// Presenting does not wait, and the summary says so.
TEST_F(WaylandWindow, SummaryCountsFramesRenderedShownAndDiscarded) {
  const ProgramResult result = RunWithKeys(folder, With(LIGHT_WINDOW, {"--frames=60"}), "");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.err.find("gridmark: present: never waits; newest frame shown, older dropped; refresh 60.00 Hz; "
                            "frames timed by wp_presentation\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("Presenting: never waits; newest frame shown, older dropped; refresh 60.00 Hz "
                            "(16.67 ms)\n"),
            std::string::npos)
      << result.out;
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(result.out, counts,
                                std::regex(R"(\n60 frames rendered, (\d+) shown, (\d+) discarded; the layer is )"
                                           R"(stretched by the compositor \(wp_viewporter\)\n)")))
      << result.out;
  const int shown = std::stoi(counts[1]);
  EXPECT_GT(shown, 0) << result.out;
  EXPECT_EQ(shown + std::stoi(counts[2]), 60) << result.out;
  EXPECT_EQ(result.out.find("Capped"), std::string::npos) << result.out;
}

// weston repaints once a refresh here, and --vsync makes presenting wait for
// it: the frame times cluster at the refresh interval, and the summary, the
// table and the results say the run was capped. A machine too busy to let
// weston keep its pace makes a run that the display did not pace at its
// refresh, which proves nothing either way: such a run is tried again. A run
// counts as paced when both its frame times' mean and their median (or, where
// the summary prints none, the frames shown's interval) lie at the refresh: a
// few frames the busy machine held back raise the mean alone.
class WaylandAtRefresh : public WaylandWindow {
 protected:
  WaylandAtRefresh() { repaintAtRefresh = true; }
};

constexpr int CAPPED_RUN_ATTEMPTS = 10;

bool AtTheRefresh(double millisecs) {
  return std::fabs(millisecs - REFRESH_MILLISECS) <= 0.1 * REFRESH_MILLISECS;
}

TEST_F(WaylandAtRefresh, ARunThatWaitsForTheRefreshIsCaughtAsCapped) {
  const std::regex shownApart(R"(\nFrames shown: [0-9.]+ a second, ([0-9.]+) ms apart \(median\)\n)");
  const std::regex framesIn(R"(\n90 frames in ([0-9.]+) s: )");
  bool judged = false;
  for (int attempt = 0; attempt < CAPPED_RUN_ATTEMPTS && !judged; ++attempt) {
    const ProgramResult result = RunWithKeys(folder, With(LIGHT_WINDOW, {"--vsync", "--frames=90"}), "");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("\n90 frames rendered, 90 shown, 0 discarded;"), std::string::npos) << result.out;
    std::smatch apart;
    std::smatch seconds;
    ASSERT_TRUE(std::regex_search(result.out, apart, shownApart)) << result.out;
    ASSERT_TRUE(std::regex_search(result.out, seconds, framesIn)) << result.out;
    judged = AtTheRefresh(std::stod(apart[1])) && AtTheRefresh(std::stod(seconds[1]) * 1000 / 90);
    if (judged) {
      EXPECT_NE(result.out.find("\nCapped by the display: "), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("Presenting: waits for the compositor's frame callback"), std::string::npos)
          << result.out;
    }
  }
  EXPECT_TRUE(judged) << "weston never kept its refresh in " << CAPPED_RUN_ATTEMPTS << " runs";

  WriteFile(folder + "/still.loads", "still objects=0 keys=l\n");
  judged = false;
  for (int attempt = 0; attempt < CAPPED_RUN_ATTEMPTS && !judged; ++attempt) {
    const std::string results = folder + "/run-" + std::to_string(attempt) + ".json";
    const ProgramResult run = RunWithKeys(
        folder,
        {"--backend=wayland", "--windowed=160x100", "--vsync", "--benchmark=still.loads", "--frames=40",
         "--repeat=1", "--results=" + results},
        "");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(ReadFile(results));
    const nlohmann::json& present = document["loads"][0]["present"];
    const nlohmann::json& frames = document["loads"][0]["statistics"];
    EXPECT_EQ(present["framesShown"], 40) << present;
    judged = AtTheRefresh(frames["medianMicrosecs"].get<double>() / 1000) &&
             AtTheRefresh(1000 / frames["meanFps"].get<double>());
    if (judged) {
      EXPECT_EQ(present["cappedByTheDisplay"], true) << present;
      EXPECT_NE(run.out.find("Capped by the display (* above): the frame times of still cluster"), std::string::npos)
          << run.out;
      EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\nstill .* [0-9.]+\* )"))) << run.out;
      EXPECT_EQ(document["present"]["mode"], "waits for the compositor's frame callback: every frame shown, one a refresh");
      EXPECT_NEAR(document["present"]["refreshHz"].get<double>(), 60, 0.01);
      EXPECT_EQ(document["present"]["feedback"], "wp_presentation");
    }
  }
  EXPECT_TRUE(judged) << "weston never kept its refresh in " << CAPPED_RUN_ATTEMPTS << " scripted runs";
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
