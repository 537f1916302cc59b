#pragma once

#include <string>
#include <vector>

// Runs the real program the way a user would: in a folder of data files,
// with key bytes on standard input, and reads back what it left behind.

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
                          const std::string& keys, int timeoutSeconds = 120);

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
bool WaitForOutput(const RunningProgram& program, const std::string& text, int timeoutSeconds = 120);

ProgramResult WaitForEnd(RunningProgram* pProgram, int timeoutSeconds = 120);

// Waits until the program has printed more than frameCount frames with
// --print-overlay; false on timeout or when it ended first.
bool WaitForFramesBeyond(const RunningProgram& program, int frameCount, int timeoutSeconds = 120);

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
