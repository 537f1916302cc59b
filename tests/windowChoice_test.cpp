// Which display the program takes: a window backend named on the command
// line that cannot run says why and stops with status 1; the automatic
// choice takes Wayland, then X11, and falls through to the virtual display
// when neither server answers, a stale DISPLAY or WAYLAND_DISPLAY included.

// GoogleTest before Xlib, whose macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include "programRunner.h"
#include "windowServers.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A socket file that nobody listens on any more, as a crashed server leaves.
struct StaleSocket {
  explicit StaleSocket(const std::string& socketPath) : path(socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
  }
  ~StaleSocket() { unlink(path.c_str()); }
  StaleSocket(const StaleSocket&) = delete;
  StaleSocket& operator=(const StaleSocket&) = delete;

  std::string path;
  bool bound;
};

// An X display number that no server holds: no socket of that name exists.
int FreeDisplayNumber() {
  for (int number = 4200 + getpid() % 500;; ++number) {
    if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) != 0) {
      return number;
    }
  }
}

class WindowChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeRunFolder();
    char pattern[] = "/tmp/gridmark-runtime-XXXXXX";
    runtimeDir = mkdtemp(pattern);
    staleX = ":" + std::to_string(FreeDisplayNumber());
  }

  void TearDown() override {
    SetProgramEnvironment({});
    RemoveRunFolder(folder);
    rmdir(runtimeDir.c_str());
  }

  ProgramResult Run(const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
    SetProgramEnvironment(environment);
    return RunWithKeys(folder, arguments, "\x1b");
  }

  std::string folder;
  std::string runtimeDir;
  std::string staleX;
};

struct RefusalCase {
  const char* name;
  std::vector<std::string> environment;
  const char* backend;
  const char* reason;
};

TEST_F(WindowChoice, NamedWindowBackendThatCannotRunSaysWhy) {
  const StaleSocket staleWayland(runtimeDir + "/wayland-stale");
  ASSERT_TRUE(staleWayland.bound);
  const std::string runtime = "XDG_RUNTIME_DIR=" + runtimeDir;
  const RefusalCase cases[] = {
      {"no DISPLAY", {}, "--backend=x11", "gridmark: display x11: DISPLAY is not set\n"},
      {"no X server", {"DISPLAY=" + staleX}, "--backend=x11", "no X server answers at DISPLAY="},
      {"no WAYLAND_DISPLAY", {runtime}, "--backend=wayland", "gridmark: display wayland: WAYLAND_DISPLAY is not set\n"},
      {"no socket", {runtime, "WAYLAND_DISPLAY=wayland-gone"}, "--backend=wayland",
       "no compositor answers at WAYLAND_DISPLAY=wayland-gone: No such file or directory\n"},
      {"stale socket", {runtime, "WAYLAND_DISPLAY=wayland-stale"}, "--backend=wayland",
       "no compositor answers at WAYLAND_DISPLAY=wayland-stale: Connection refused\n"},
  };
  for (const RefusalCase& c : cases) {
    const ProgramResult result = Run(c.environment, {c.backend});
    EXPECT_TRUE(result.exited) << c.name << ": signal " << result.terminatingSignal;
    EXPECT_EQ(result.exitStatus, 1) << c.name;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ":\n" << result.err;
    EXPECT_EQ(result.out.find("Compiling"), std::string::npos) << c.name << ": it started anyway";
  }
}

TEST_F(WindowChoice, AutomaticChoiceFallsThroughToTheVirtualDisplay) {
  const StaleSocket staleWayland(runtimeDir + "/wayland-stale");
  const ProgramResult result =
      Run({"XDG_RUNTIME_DIR=" + runtimeDir, "WAYLAND_DISPLAY=wayland-stale", "DISPLAY=" + staleX}, {"--frames=2"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.err.find("gridmark: display: virtual, 1920x1080\n"), std::string::npos) << result.err;
}

// --device names a GPU for the KMS and virtual displays. A window renders on
// its desktop's GPU, so it never runs with the device quietly set aside:
// named, it refuses; chosen automatically, it is passed over even where its
// server answers.
TEST_F(WindowChoice, WindowsTakeNoDevice) {
  const char refusal[] = "--device does not apply to a window, which renders on its desktop's GPU\n";
  for (const char* backend : {"--backend=wayland", "--backend=x11"}) {
    const ProgramResult result = Run({}, {backend, "--device=renderD128"});
    EXPECT_EQ(result.exitStatus, 1) << backend;
    EXPECT_NE(result.err.find(refusal), std::string::npos) << backend << ":\n" << result.err;
  }
  if (!HaveProgram("Xvfb")) {
    GTEST_SKIP() << "Xvfb is needed (Debian package xvfb)";
  }
  XServer server = {-1, ""};
  std::string why;
  ASSERT_TRUE(StartXvfb(320, 240, &server, &why)) << why;
  const ProgramResult automatic = Run({"DISPLAY=" + server.display}, {"--device=renderD128"});
  StopXServer(&server);
  EXPECT_EQ(automatic.exitStatus, 1) << automatic.err;
  EXPECT_NE(automatic.err.find("gridmark: no display can be opened: cannot open renderD128: No such file or directory\n"),
            std::string::npos)
      << automatic.err;
}

// With both servers answering the compositor wins; without it, X.
TEST_F(WindowChoice, AutomaticChoiceTakesWaylandThenX11) {
  if (!HaveProgram("weston") || !HaveProgram("Xvfb")) {
    GTEST_SKIP() << "weston and Xvfb are needed (Debian packages weston, xvfb)";
  }
  XServer server = {-1, ""};
  Compositor compositor = {-1, "", "", ""};
  std::string why;
  ASSERT_TRUE(StartXvfb(320, 240, &server, &why)) << why;
  ASSERT_TRUE(StartWeston(320, 240, "", &compositor, &why)) << why;
  std::vector<std::string> both = CompositorEnvironment(compositor);
  both.push_back("DISPLAY=" + server.display);
  const ProgramResult wayland = Run(both, {"--frames=2"});
  const ProgramResult x11 = Run({"WAYLAND_DISPLAY=wayland-gone", "DISPLAY=" + server.display}, {"--frames=2"});
  StopCompositor(&compositor);
  StopXServer(&server);
  EXPECT_EQ(wayland.exitStatus, 0) << wayland.err;
  EXPECT_NE(wayland.err.find("gridmark: display: wayland, 320x240 fullscreen"), std::string::npos) << wayland.err;
  EXPECT_EQ(x11.exitStatus, 0) << x11.err;
  EXPECT_NE(x11.err.find("gridmark: display: x11, 320x240 fullscreen"), std::string::npos) << x11.err;
}

}  // namespace
