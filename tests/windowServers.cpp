// GoogleTest before Xlib, whose macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include "windowServers.h"

#include "display/host.h"
#include "display/surface.h"
#include "tests/glProbes.h"
#include "tests/rebuildProbes.h"

#include <GLES3/gl3.h>
#include "formats/png.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <sstream>

namespace {

// Generous: a loaded CI machine can take many seconds to start a server.
constexpr int START_TIMEOUT_SECONDS = 120;

// Seconds on the monotonic clock, which setting the system time doesn't move, so a deadline made
// as Now() + n holds. Only differences between two readings mean anything.
double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Starts a program with standard output and error in a log file and the
// given file descriptor kept open; extra "NAME=value" entries join the
// environment.
int Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::string& logPath, int keptFd = -1) {
  // Close-on-exec covers this descriptor alone: the copies that dup2 makes below don't inherit the
  // flag, so the program keeps its output and error but no third handle on the log.
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int pid = fork();
  if (pid == 0) {
    // An empty standard input, so that the server can't take keys from the terminal the tests run
    // on.
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    if (keptFd >= 0) {
      // StartXvfb opens its pipe with O_CLOEXEC. Clearing the flag here, after the fork, lets this
      // one program inherit the end while the test's own descriptor keeps the flag.
      fcntl(keptFd, F_SETFD, 0);
    }
    for (const std::string& assignment : environment) {
      // putenv stores the pointer and not a copy, so each entry gets memory of its own, which
      // lasts until exec replaces the process.
      putenv(strdup(assignment.c_str()));
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec failed. _exit skips the exit handlers and the stdio buffers copied
    // from the test process, which would otherwise run or be written twice.
    _exit(127);
  }
  close(log);
  return pid;
}

// Asks with SIGTERM, polls every 10 ms for up to 30 seconds, then kills. Either way the child is
// collected, so no zombie stays. The loop also ends when waitpid returns -1, as it does for a
// child that Exited has already collected.
void Stop(int pid) {
  // -1 stands for "not running" in XServer and Compositor. Passed on to kill, it would signal
  // every process the user may signal.
  if (pid <= 0) {
    return;
  }
  kill(pid, SIGTERM);
  const double deadline = Now() + 30;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    usleep(10000);
  }
}

// A true answer also collects the child, so it comes only once: a later call gets -1 from waitpid
// and returns false.
bool Exited(int pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

std::string MakeRuntimeDir() {
  char pattern[] = "/tmp/gridmark-wayland-XXXXXX";
  const char* pPath = mkdtemp(pattern);  // mode 0700, as XDG_RUNTIME_DIR must be
  return pPath != nullptr ? pPath : "";
}

// Removes a flat folder: unlink doesn't take subfolders, and rmdir leaves a folder that still
// holds something.
void RemoveDir(const std::string& path) {
  DIR* pDir = opendir(path.c_str());
  if (pDir == nullptr) {
    return;
  }
  while (dirent* pEntry = readdir(pDir)) {
    if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
      unlink((path + "/" + pEntry->d_name).c_str());
    }
  }
  closedir(pDir);
  rmdir(path.c_str());
}

// A compositor is ready once a client's first round trip comes back.
bool Answers(const Compositor& compositor) {
  // libwayland looks a relative socket name up in XDG_RUNTIME_DIR, so the test process itself
  // needs the variable. It stays set after the call.
  setenv("XDG_RUNTIME_DIR", compositor.runtimeDir.c_str(), 1);
  wl_display* pDisplay = wl_display_connect(compositor.socket.c_str());
  if (pDisplay == nullptr) {
    return false;
  }
  const bool answered = wl_display_roundtrip(pDisplay) >= 0;
  wl_display_disconnect(pDisplay);
  return answered;
}

bool ReadPng(const std::string& path, Image* pImage) {
  const std::string bytes = ReadFile(path);
  RgbImage png;
  std::string problem;
  // *pImage is written only after the decoding succeeded; a failure leaves it as it was.
  if (!DecodePng(bytes.data(), bytes.size(), &png, &problem)) {
    return false;
  }
  pImage->width = static_cast<int>(png.width);
  pImage->height = static_cast<int>(png.height);
  pImage->pixels = std::move(png.pixels);
  return true;
}

// How far a channel's mask lies from bit 0: 0xff0000 gives 16, 0xff00 gives 8, 0xff gives 0. An
// empty mask gives 0, where the loop would otherwise never find a set bit.
int ChannelShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    shift += 1;
  }
  return shift;
}

}  // namespace

// The rows hold only in this order: = takes the count to 82 and - brings it back to 81, and the
// second X steps on from what the first one set. Shift-X names the unshifted XK_x, because TypeKey
// holds Shift down as a key of its own.
const std::vector<TypedKey> overlayKeys = {
    {"=", XK_equal, NoSymbol, "+/-: OBJECT COUNT [82]"},
    {"-", XK_minus, NoSymbol, "+/-: OBJECT COUNT [81]"},
    {"x", XK_x, NoSymbol, "X: OBJECT COMPLEXITY [496 TRIS]"},
    {"Shift-X", XK_x, XK_Shift_L, "X: OBJECT COMPLEXITY [5682 TRIS]"},
};

// No overlay row to wait for: these keys end the program, and the end of the run shows that they
// were taken.
const std::vector<TypedKey> quittingKeys = {
    {"Escape", XK_Escape, NoSymbol, nullptr},
    {"Ctrl-D", XK_d, XK_Control_L, nullptr},
};

bool HaveProgram(const std::string& name) {
  const char* pPath = getenv("PATH");
  std::string path = pPath != nullptr ? pPath : "";
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = path.find(':', start);
    // With "/usr/bin:/bin", the first turn finds the colon at 8 and takes "/usr/bin"; the next
    // starts at 9, finds none and takes the rest, "/bin", as the last folder.
    const std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (access((folder + "/" + name).c_str(), X_OK) == 0) {
      return true;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return false;
}

// Xvfb picks a free display number itself and writes it to the pipe once it
// takes connections, so tests that run at once never collide.
bool StartXvfb(int width, int height, XServer* pServer, std::string* pWhy) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *pWhy = "no pipe";
    return false;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pServer->pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                       {}, "/dev/null", fds[1]);
  // Xvfb must hold the only write end: if it dies before it writes a number, the read below then
  // sees the end of the pipe at once instead of waiting out the deadline.
  close(fds[1]);
  std::string number;
  pollfd reader = {fds[0], POLLIN, 0};
  const double deadline = Now() + START_TIMEOUT_SECONDS;
  char byte = 0;
  while (Now() < deadline && poll(&reader, 1, 1000) >= 0) {
    // poll gives up after a second so that the deadline is looked at again. A pipe closed without
    // data may report POLLHUP alone, so that too leads on to the read, which then returns 0 and
    // ends the loop.
    if ((reader.revents & (POLLIN | POLLHUP)) == 0) {
      continue;
    }
    if (read(fds[0], &byte, 1) != 1 || byte == '\n') {
      break;
    }
    number += byte;
  }
  close(fds[0]);
  // No digit arrived: Xvfb couldn't be run, ended early, or stayed silent until the deadline.
  if (number.empty()) {
    *pWhy = "Xvfb did not start";
    Stop(pServer->pid);
    pServer->pid = -1;
    return false;
  }
  // Xvfb writing "99" and a newline gives ":99".
  pServer->display = ":" + number;
  return true;
}

// Setting the pid back to -1 makes a second stop do nothing.
void StopXServer(XServer* pServer) {
  Stop(pServer->pid);
  pServer->pid = -1;
}

bool StartWeston(int width, int height, const std::string& xDisplay, Compositor* pCompositor, std::string* pWhy,
                 bool repaintAtRefresh) {
  // The folder and the paths are filled in before weston starts, since the failure path below
  // reads the log and hands the same structure to StopCompositor.
  pCompositor->runtimeDir = MakeRuntimeDir();
  pCompositor->socket = "gridmark-test";
  pCompositor->logPath = pCompositor->runtimeDir + "/weston.log";
  // WindowViews depends on --debug, which makes weston offer the debug protocol that weston-debug
  // speaks.
  std::vector<std::string> arguments = {"weston",
                                        "--socket=" + pCompositor->socket,
                                        "--idle-time=0",
                                        "--use-pixman",
                                        "--debug",
                                        "--width=" + std::to_string(width),
                                        "--height=" + std::to_string(height)};
  // The shell fades its output in after start-up and a window in when it
  // maps: a picture taken within the first second would be dimmed.
  std::string config = "[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n"
                       "focus-animation=none\n";
  // weston's headless output finishes a frame 16 ms after it repaints, and
  // repaints again one refresh (16.67 ms) less its repaint window (7 ms by
  // default) after that: every 25.7 ms. A window of 16 ms makes that a
  // refresh.
  if (repaintAtRefresh) {
    // From one repaint to the next this makes 16 + (16.67 - 16) = 16.67 ms, against 16 + (16.67 -
    // 7) = 25.67 ms with the default window.
    config += "[core]\nrepaint-window=16\n";
  }
  const std::string configPath = pCompositor->runtimeDir + "/weston.ini";
  WriteFile(configPath, config);
  arguments.push_back("--config=" + configPath);
  std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + pCompositor->runtimeDir};
  if (xDisplay.empty()) {
    arguments.push_back("--backend=headless-backend.so");
  } else {
    arguments.push_back("--backend=x11-backend.so");
    environment.push_back("DISPLAY=" + xDisplay);
  }
  pCompositor->pid = Spawn(arguments, environment, pCompositor->logPath);
  const std::string socketPath = pCompositor->runtimeDir + "/" + pCompositor->socket;
  const double deadline = Now() + START_TIMEOUT_SECONDS;
  // A weston that dies ends the wait early. The socket file can appear before weston serves
  // clients, so its existence only decides when a connection is worth trying; Answers decides the
  // result.
  while (Now() < deadline && !Exited(pCompositor->pid)) {
    if (access(socketPath.c_str(), F_OK) == 0 && Answers(*pCompositor)) {
      return true;
    }
    usleep(20000);
  }
  *pWhy = "weston did not start; its log:\n" + ReadFile(pCompositor->logPath);
  // Only after the log has gone into *pWhy: this deletes the folder that holds it.
  StopCompositor(pCompositor);
  return false;
}

// weston has to end first, since its socket and log lie in the folder being removed.
void StopCompositor(Compositor* pCompositor) {
  Stop(pCompositor->pid);
  pCompositor->pid = -1;
  RemoveDir(pCompositor->runtimeDir);
}

// weston-debug prints the scene graph once and ends; a view's block starts
// with its description and gives its position on the next line.
std::vector<std::string> WindowViews(const Compositor& compositor, const std::string& title) {
  // The timeout keeps a silent compositor from hanging the test. Error text joins the output,
  // where it matches no view, so a failed run gives an empty list.
  const std::string command = "XDG_RUNTIME_DIR=" + compositor.runtimeDir + " WAYLAND_DISPLAY=" + compositor.socket +
                              " timeout 60 weston-debug scene-graph 2>&1";
  std::string graph;
  if (FILE* pPipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t count = 0;
    while ((count = fread(buffer, 1, sizeof(buffer), pPipe)) > 0) {
      graph.append(buffer, count);
    }
    pclose(pPipe);
  }
  // A dot doesn't match a line break, so the position has to stand on the line right after the
  // description. The title goes in unescaped: regex characters in it act as such.
  const std::regex view(R"(role xdg_toplevel, .*top-level window ')" + title +
                        R"('.*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
  std::vector<std::string> views;
  for (std::sregex_iterator match(graph.begin(), graph.end(), view), end; match != end; ++match) {
    const int left = std::stoi((*match)[1]);
    const int top = std::stoi((*match)[2]);
    const int right = std::stoi((*match)[3]);
    const int bottom = std::stoi((*match)[4]);
    std::ostringstream line;
    // The graph gives two corners, the line a size and a corner: (100, 50) -> (420, 250) becomes
    // "320 200 100 50".
    line << right - left << " " << bottom - top << " " << left << " " << top;
    views.push_back(line.str());
  }
  return views;
}

std::vector<std::string> CompositorEnvironment(const Compositor& compositor) {
  return {"XDG_RUNTIME_DIR=" + compositor.runtimeDir, "WAYLAND_DISPLAY=" + compositor.socket};
}

// The screenshooter names its file after the time, in its working folder: a
// folder of its own holds just that one.
bool CaptureComposedOutput(const Compositor& compositor, Image* pImage, std::string* pWhy) {
  char pattern[] = "/tmp/gridmark-shot-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const int pid = fork();
  // The folder and the environment change only in the child; the test process keeps its own
  // working folder.
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    setenv("XDG_RUNTIME_DIR", compositor.runtimeDir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", compositor.socket.c_str(), 1);
    execlp("weston-screenshooter", "weston-screenshooter", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // The picture is looked for only after the screenshooter has ended, so it isn't read half
  // written.
  waitpid(pid, &status, 0);
  bool read = false;
  DIR* pDir = opendir(folder.c_str());
  while (dirent* pEntry = pDir != nullptr ? readdir(pDir) : nullptr) {
    if (strstr(pEntry->d_name, ".png") != nullptr) {
      read = ReadPng(folder + "/" + pEntry->d_name, pImage);
    }
  }
  if (pDir != nullptr) {
    closedir(pDir);
  }
  RemoveDir(folder);
  // A decoded picture decides the result, not the exit status. Status 127 in the message can come
  // from the child above, when chdir or exec failed.
  if (!read) {
    *pWhy = "weston-screenshooter wrote no picture (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  return read;
}

namespace {

// Looks only at the root's direct children, which is where top-level windows are as long as no
// window manager puts them into frames of its own. The first match wins; 0 means none.
Window FindWindowOfClass(Display* pDisplay, const char* pClass) {
  Window root = 0;
  Window parent = 0;
  Window* pChildren = nullptr;
  unsigned int count = 0;
  XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &root, &parent, &pChildren, &count);
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XClassHint classHint = {nullptr, nullptr};
    // Windows without a WM_CLASS return 0 and are passed over. For the others Xlib allocates both
    // strings, which are freed whether or not the class matches.
    if (XGetClassHint(pDisplay, pChildren[i], &classHint) != 0) {
      if (strcmp(classHint.res_class, pClass) == 0) {
        found = pChildren[i];
      }
      XFree(classHint.res_name);
      XFree(classHint.res_class);
    }
  }
  XFree(pChildren);
  return found;
}

}  // namespace

// Looks every 20 ms. The deadline is checked before each look, so a timeout of 0 returns 0 without
// looking.
Window WaitForWindowOfClass(Display* pDisplay, const char* pClass, int timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  while (Now() < deadline) {
    const Window found = FindWindowOfClass(pDisplay, pClass);
    if (found != 0) {
      return found;
    }
    usleep(20000);
  }
  return 0;
}

// Tests that start the program repeatedly on one server wait here between runs, or
// WaitForWindowOfClass could return the window of the run before.
bool WaitUntilNoWindowOfClass(Display* pDisplay, const char* pClass, int timeoutSeconds) {
  const double deadline = Now() + timeoutSeconds;
  while (Now() < deadline) {
    if (FindWindowOfClass(pDisplay, pClass) == 0) {
      return true;
    }
    usleep(20000);
  }
  return false;
}

void TypeKey(Display* pDisplay, Window window, KeySym key, KeySym modifier) {
  XWindowAttributes attributes;
  XGetWindowAttributes(pDisplay, window, &attributes);
  // The middle of the window, in its own coordinates: (320, 180) for 640x360. XTest events name no
  // window; the server delivers them by focus.
  XWarpPointer(pDisplay, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
  const KeyCode modifierCode = modifier != NoSymbol ? XKeysymToKeycode(pDisplay, modifier) : 0;
  const KeyCode keyCode = XKeysymToKeycode(pDisplay, key);
  // 0 is no key code: it stands for no modifier, and is also what Xlib returns for a symbol the
  // keyboard lacks. The modifier goes down before the key and up after it, so that both key events
  // carry it.
  if (modifierCode != 0) {
    XTestFakeKeyEvent(pDisplay, modifierCode, True, CurrentTime);
  }
  XTestFakeKeyEvent(pDisplay, keyCode, True, CurrentTime);
  XTestFakeKeyEvent(pDisplay, keyCode, False, CurrentTime);
  if (modifierCode != 0) {
    XTestFakeKeyEvent(pDisplay, modifierCode, False, CurrentTime);
  }
  // Returns once the server has handled the events, not once the program has acted on them;
  // callers wait for its output or its end.
  XSync(pDisplay, False);
}

void SendDeleteWindow(Display* pDisplay, Window window) {
  XEvent event;
  memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
  // Format 32 makes the data an array of longs, which is why the atom goes into data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window, whatever events
  // it selected.
  XSendEvent(pDisplay, window, False, NoEventMask, &event);
  XSync(pDisplay, False);
}

Image CaptureScreen(Display* pDisplay) {
  const int screen = DefaultScreen(pDisplay);
  Image image = {DisplayWidth(pDisplay, screen), DisplayHeight(pDisplay, screen), {}};
  XImage* pXImage = XGetImage(pDisplay, RootWindow(pDisplay, screen), 0, 0, static_cast<unsigned int>(image.width),
                              static_cast<unsigned int>(image.height), AllPlanes, ZPixmap);
  const int redShift = ChannelShift(pXImage->red_mask);
  const int greenShift = ChannelShift(pXImage->green_mask);
  const int blueShift = ChannelShift(pXImage->blue_mask);
  image.pixels.reserve(static_cast<size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // With masks 0xff0000, 0xff00 and 0xff, the pixel 0x336699 gives 51, 102 and 153. Values are
      // shifted but not scaled, so levels up to 255 need channels of 8 bits.
      const unsigned long pixel = XGetPixel(pXImage, x, y);
      image.pixels.push_back(static_cast<unsigned char>((pixel & pXImage->red_mask) >> redShift));
      image.pixels.push_back(static_cast<unsigned char>((pixel & pXImage->green_mask) >> greenShift));
      image.pixels.push_back(static_cast<unsigned char>((pixel & pXImage->blue_mask) >> blueShift));
    }
  }
  // Frees the pixel data along with the structure, so the masks and pixels must have been read by
  // now.
  XDestroyImage(pXImage);
  return image;
}

bool PressForScreenshot(const RunningProgram& program, const std::string& folder, Image* pImage) {
  const std::string path = folder + "/screenshot.ppm";
  // An older picture would be complete already, and the loop below would take it for the new one.
  unlink(path.c_str());
  if (write(program.keyPipe, "r", 1) != 1) {
    return false;
  }
  const double deadline = Now() + START_TIMEOUT_SECONDS;
  while (Now() < deadline) {
    // Complete once it holds as many pixels as its header says.
    if (ReadPpm(path, pImage)) {
      return true;
    }
    usleep(20000);
  }
  return false;
}

// Precondition: the region at (left, top) of the size of `expected` lies inside `shown`, since
// pixels are indexed without a bounds check. Each channel counts separately, so one block can add
// up to 3.
int DifferingBlocks(const Image& shown, int left, int top, const Image& expected, const BlockComparison& comparison,
                    int* pLargest) {
  const int side = comparison.blockSide;
  int differing = 0;
  *pLargest = 0;
  const int endRow = std::min(comparison.endRow, expected.height);
  // Only whole blocks are compared. For rows 62 to 340 with a side of 8, the last block starts at
  // 326; one at 334 would reach 342 and is left out, as are partial blocks at the right edge.
  for (int blockTop = comparison.firstRow; blockTop + side <= endRow; blockTop += side) {
    for (int blockLeft = 0; blockLeft + side <= expected.width; blockLeft += side) {
      for (int channel = 0; channel < 3; ++channel) {
        int shownSum = 0;
        int expectedSum = 0;
        for (int y = blockTop; y < blockTop + side; ++y) {
          for (int x = blockLeft; x < blockLeft + side; ++x) {
            shownSum += shown.pixels[(static_cast<size_t>(top + y) * shown.width + left + x) * 3 + channel];
            expectedSum += expected.pixels[(static_cast<size_t>(y) * expected.width + x) * 3 + channel];
          }
        }
        // The sums are compared, so deviations in opposite directions within a block cancel out.
        // The division rounds down: with a side of 4, sums 47 apart give 47 / 16 = 2, which a
        // tolerance of 2 still accepts.
        const int difference = std::abs(shownSum - expectedSum) / (side * side);
        *pLargest = std::max(*pLargest, difference);
        differing += difference > comparison.tolerance ? 1 : 0;
      }
    }
  }
  return differing;
}

int WhitePixels(const Image& image) {
  int white = 0;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    // All three channels must be bright, so a saturated colour such as pure red doesn't count.
    white += image.pixels[i] > 200 && image.pixels[i + 1] > 200 && image.pixels[i + 2] > 200 ? 1 : 0;
  }
  return white;
}

void ExpectOrderlyStop(const ProgramResult& result, const std::string& what) {
  const std::string cleaningUp = "Cleaning up\n";
  EXPECT_TRUE(result.exited) << what << ": signal " << result.terminatingSignal << "\n" << result.err;
  EXPECT_EQ(result.exitStatus, 0) << what << "\n" << result.err;
  // The length is checked first because the subtraction is unsigned: with output shorter than the
  // 12 characters looked for, it would wrap round to a huge position.
  EXPECT_TRUE(result.out.size() >= cleaningUp.size() &&
              result.out.compare(result.out.size() - cleaningUp.size(), cleaningUp.size(), cleaningUp) == 0)
      << what << ":\n" << result.out;
}

namespace {

GLint GetInteger(GLenum name) {
  // Stays -1 if the query writes nothing, so a failed query for samples can't pass for the
  // expected 0 or 4.
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

void ExpectLayersAndNoLeaks(const char* pBackend, uint32_t windowWidth, uint32_t windowHeight,
                            const std::vector<LayerCase>& cases, int rebuilds) {
  HostSettings settings = {};
  settings.pBackend = pBackend;
  settings.windowWidth = windowWidth;
  settings.windowHeight = windowHeight;
  // A failed assertion returns from this function at once, before there is a display to release.
  ASSERT_TRUE(HostChooseBackend(settings));
  InitDisplay(0, 0, false);
  for (const LayerCase& c : cases) {
    ReInitDisplay(c.fbWidth, c.fbHeight, c.multisampling);
    // Binding 0 is the default framebuffer, the window's own surface. Both queries come right
    // after the rebuild, so they see the state in which the program would begin to draw.
    EXPECT_EQ(GetInteger(GL_FRAMEBUFFER_BINDING) == 0, c.drawsStraight) << c.name;
    EXPECT_EQ(GetInteger(GL_SAMPLES), c.multisampling ? 4 : 0) << c.name;
    DrawSomething();
  }
  // Runs while the display still exists, starting from the last case's layer; the platform is
  // released only after it.
  ExpectRebuildsHoldNoMoreThanOne(rebuilds);
  DeinitPlatform();
}
