// Window servers that a test starts for itself and stops again (Xvfb, and
// weston headless or as a window on an X server), and what a test does in
// them from outside the program: type keys, close a window, capture the
// screen.
#pragma once

#include "programRunner.h"

#include <X11/Xlib.h>

#include <cstdint>

#include <string>
#include <vector>

// Whether an executable of that name is on the PATH.
bool HaveProgram(const std::string& name);

struct XServer {
  int pid;
  std::string display;  // ":N"
};

// Xvfb with one screen of the given size, ready for clients when it returns
// true; otherwise pWhy says what failed.
bool StartXvfb(int width, int height, XServer* pServer, std::string* pWhy);
void StopXServer(XServer* pServer);

struct Compositor {
  int pid;
  std::string runtimeDir;  // XDG_RUNTIME_DIR, which holds the socket
  std::string socket;      // WAYLAND_DISPLAY
  std::string logPath;
};

// weston with the desktop shell and the pixman renderer, answering clients
// when it returns true. Headless with an output of the given size, or, when
// xDisplay is given, as a window of that size on that X server, with a
// keyboard fed by it. With repaintAtRefresh, the headless output repaints
// once a refresh (60 Hz), as a display does; by default it repaints less
// often than the refresh it reports.
bool StartWeston(int width, int height, const std::string& xDisplay, Compositor* pCompositor, std::string* pWhy,
                 bool repaintAtRefresh = false);
void StopCompositor(Compositor* pCompositor);

// What weston's debug stream tells of its views: one line "W H X Y" per
// view of a window with that title, its size and position on the output.
std::vector<std::string> WindowViews(const Compositor& compositor, const std::string& title);

// The environment that makes the program a client of the compositor.
std::vector<std::string> CompositorEnvironment(const Compositor& compositor);

// What weston composed on its output, through weston-screenshooter.
bool CaptureComposedOutput(const Compositor& compositor, Image* pImage, std::string* pWhy);

// The top-level window of the given WM_CLASS, once it exists; 0 when none
// appears before the timeout.
Window WaitForWindowOfClass(Display* pDisplay, const char* pClass, int timeoutSeconds = 120);

// Whether the windows of that class are all gone within the timeout.
bool WaitUntilNoWindowOfClass(Display* pDisplay, const char* pClass, int timeoutSeconds = 120);

// Presses and releases a key through XTest, with a modifier held when one is
// given, after moving the pointer into the window so that it has the focus.
void TypeKey(Display* pDisplay, Window window, KeySym key, KeySym modifier = NoSymbol);

// A key typed into a window, and the overlay row that shows the program took it.
struct TypedKey {
  const char* name;
  KeySym key;
  KeySym modifier;
  const char* overlayRow;
};

// Typed in this order from the start settings, they change the overlay as
// the terminal's bytes would: letters in either case, = and -.
extern const std::vector<TypedKey> overlayKeys;
// Either one stops the program.
extern const std::vector<TypedKey> quittingKeys;

// What a window manager sends when the user closes a window.
void SendDeleteWindow(Display* pDisplay, Window window);

// The root window's picture: RGB rows from the top.
Image CaptureScreen(Display* pDisplay);

// Presses R on the program's standard input and reads the screenshot it
// writes into its folder then.
bool PressForScreenshot(const RunningProgram& program, const std::string& folder, Image* pImage);

// How two pictures are set against each other: the means of square blocks of
// pixels, from a row on and up to one, with a tolerance in levels of 255.
// Blocks of one pixel compare pixels; larger blocks let scalers with other
// filters agree.
struct BlockComparison {
  int firstRow;
  int endRow;  // the first row left out below
  int blockSide;
  int tolerance;
};

// How many block means (per channel) of the region of `shown` at (left,
// top), of the size of `expected`, differ from `expected`'s beyond the
// tolerance; the largest difference goes to *pLargest.
int DifferingBlocks(const Image& shown, int left, int top, const Image& expected, const BlockComparison& comparison,
                    int* pLargest);

// Pixels near white: the overlay's text, which a blank picture lacks.
int WhitePixels(const Image& image);

// The end of a run that stopped as ESC stops it.
void ExpectOrderlyStop(const ProgramResult& result, const std::string& what);

// A layer the display is rebuilt with, in this process, and where the program
// then draws: straight into the window's surface (the default framebuffer),
// or into the stretch pass's framebuffer.
struct LayerCase {
  const char* name;
  uint32_t fbWidth;  // 0: the display's size
  uint32_t fbHeight;
  bool multisampling;
  bool drawsStraight;
};

// Opens the named backend in this process with a window of the given size,
// rebuilds its display for each case and checks where the program draws and
// that multisampling has its 4 samples; then rebuilds it rebuilds times,
// expecting nothing to be left behind (multisampled window surfaces
// included), and releases it.
void ExpectLayersAndNoLeaks(const char* pBackend, uint32_t windowWidth, uint32_t windowHeight,
                            const std::vector<LayerCase>& cases, int rebuilds);
