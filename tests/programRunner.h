#pragma once

#include "formats/png.h"

#include <string>
#include <vector>

// Runs the real program the way a user would: in a folder of data files,
// with key bytes on standard input, and reads back what it left behind.

// How long a test waits for what it needs before it calls the program hung.
// Ample on purpose: a run of 80 frames at 1920 x 1080 took over two minutes
// on the 2-core build machine while other work shared it.
constexpr int GENEROUS_TIMEOUT_SECONDS = 900;

// The program runs on the virtual display unless a test names a window
// server for it: DISPLAY and WAYLAND_DISPLAY are taken from its environment,
// then these "NAME=value" entries are added, for every program started from
// now on.
void SetProgramEnvironment(const std::vector<std::string>& assignments);

// In a child about to become the program: that environment.
void UseProgramEnvironment();

// A new temporary folder holding links to every data file; removed, with
// whatever a test put into it, by RemoveRunFolder.
std::string MakeRunFolder();
void RemoveRunFolder(const std::string& folder);

// What the runners below start, before the arguments: the build's program
// unless a test names another (a copy elsewhere, or a cross-built program
// under an emulator).
void SetProgramCommand(const std::vector<std::string>& command);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// PNG pictures, through the program's own reader and writer; a picture that
// cannot be read fails the test, naming the file and why, and is empty.
RgbImage ReadPicture(const std::string& path);
void WritePicture(const std::string& path, const RgbImage& image);

struct ProgramResult {
  bool exited;          // ended by itself, not by a signal
  int exitStatus;       // when exited
  int terminatingSignal;  // when not exited
  bool timedOut;
  std::string out;
  std::string err;
};

// Standard input is a file holding keys; the program must end by itself
// within timeoutSeconds.
ProgramResult RunWithKeys(const std::string& folder, const std::vector<std::string>& arguments,
                          const std::string& keys, int timeoutSeconds = GENEROUS_TIMEOUT_SECONDS);

// As RunWithKeys, on a disk that fills up: a write that would take any file
// past fileSizeLimit bytes fails (with EFBIG) where it would cross the limit.
ProgramResult RunWithKeysOnAFullDisk(const std::string& folder, const std::vector<std::string>& arguments,
                                     const std::string& keys, long fileSizeLimit);

// Standard input /dev/null, standard output the path (a device such as
// /dev/full, which is never read back: out stays empty).
ProgramResult RunWithOutputTo(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::string& outPath);

// A program started with standard input an open pipe that the test holds.
struct RunningProgram {
  int pid;
  int keyPipe;  // write end of standard input, or -1 for /dev/null
  std::string outPath;
  std::string errPath;
};

RunningProgram StartWithOpenInput(const std::string& folder, const std::vector<std::string>& arguments,
                                  bool inputFromDevNull = false);

// Waits until the program's standard output contains text; false on timeout
// or when the program ended first.
bool WaitForOutput(const RunningProgram& program, const std::string& text,
                   int timeoutSeconds = GENEROUS_TIMEOUT_SECONDS);

// The same for its standard error.
bool WaitForErrorOutput(const RunningProgram& program, const std::string& text,
                        int timeoutSeconds = GENEROUS_TIMEOUT_SECONDS);

ProgramResult WaitForEnd(RunningProgram* pProgram, int timeoutSeconds = GENEROUS_TIMEOUT_SECONDS);

// Writes the keys to the program's standard input and waits until it has
// read them all: from then on it is in its frame loop, drawing the frame
// that took the last of them. False on timeout or when it ended first.
bool TypeAndWaitUntilTaken(const RunningProgram& program, const std::string& keys);

// Waits until the program has printed more than frameCount frames with
// --print-overlay; false on timeout or when it ended first.
bool WaitForFramesBeyond(const RunningProgram& program, int frameCount,
                         int timeoutSeconds = GENEROUS_TIMEOUT_SECONDS);

// The state of a process as the kernel tells it: R, S, T (stopped) ...
char ProcessState(int pid);

// Frames are counted from the overlay lines printed with --print-overlay.
int CountFrames(const std::string& out);

// The overlay lines of each frame printed with --print-overlay.
std::vector<std::vector<std::string>> OverlayFrames(const std::string& out);

// A screenshot as the program wrote it.
struct Image {
  int width;
  int height;
  std::vector<unsigned char> pixels;  // RGB, rows from the top
};

bool ReadPpm(const std::string& path, Image* pImage);
