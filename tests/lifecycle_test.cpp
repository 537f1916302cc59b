// The program from start to stop: keys, signals, standard input that ends
// or never delivers, options, and a fatal check.

#include "programRunner.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

const char CLEANING_UP[] = "Cleaning up\n";

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeRunFolder(); }
  void TearDown() override { RemoveRunFolder(folder); }
  std::string folder;
};

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

struct KeyCase {
  const char* name;
  std::string keys;
};

TEST_F(Lifecycle, QuittingKeysStopWithStatusZero) {
  const KeyCase cases[] = {
      {"ESC", "\x1b"},
      {"Ctrl-D", "\x04"},
      {"switches, then ESC", "sScCdDwWlL\x1b"},
      {"a cursor key starts with ESC", "\x1b[A"},
  };
  for (const KeyCase& c : cases) {
    const ProgramResult result = RunWithKeys(folder, {}, c.keys);
    EXPECT_TRUE(result.exited) << c.name << ": signal " << result.terminatingSignal << "\n" << result.err;
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_TRUE(EndsWith(result.out, CLEANING_UP)) << c.name << ":\n" << result.out;
  }
}

// An open pipe with nothing in it: a read that waited would keep the loop
// from ever reaching the signal flag once more.
TEST_F(Lifecycle, SignalsStopWhileInputIsAnOpenEmptyPipe) {
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    RunningProgram program = StartWithOpenInput(folder, {"--print-overlay"});
    ASSERT_TRUE(WaitForOutput(program, "K TRIS/FRAME"));
    kill(program.pid, signalNumber);
    const ProgramResult result = WaitForEnd(&program);
    EXPECT_TRUE(result.exited) << strsignal(signalNumber);
    EXPECT_EQ(result.exitStatus, 0) << strsignal(signalNumber);
    EXPECT_TRUE(EndsWith(result.out, CLEANING_UP)) << strsignal(signalNumber);
  }
}

// Counted in frames, not with a signal: a signal would interrupt a blocked
// read and hide it.
TEST_F(Lifecycle, EmptyPipeNeverHoldsTheLoop) {
  RunningProgram program = StartWithOpenInput(folder, {"--frames=30"});
  const ProgramResult result = WaitForEnd(&program);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("30 frames in "), std::string::npos) << result.out;
}

TEST_F(Lifecycle, EndOfInputIsNotAStop) {
  for (const bool devNull : {true, false}) {
    RunningProgram program = StartWithOpenInput(folder, {"--print-overlay"}, devNull);
    if (!devNull) {
      close(program.keyPipe);  // the writer is gone: the pipe is at its end
      program.keyPipe = -1;
    }
    ASSERT_TRUE(WaitForOutput(program, "K TRIS/FRAME"));
    // More frames keep coming.
    const int framesBefore = CountFrames(ReadFile(program.outPath));
    EXPECT_TRUE(WaitForFramesBeyond(program, framesBefore)) << (devNull ? "/dev/null" : "closed pipe");
    EXPECT_TRUE(WaitForFramesBeyond(program, framesBefore + 20)) << (devNull ? "/dev/null" : "closed pipe");
    kill(program.pid, SIGTERM);
    const ProgramResult result = WaitForEnd(&program);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(EndsWith(result.out, CLEANING_UP));
  }
}

TEST_F(Lifecycle, KeysThatArriveLaterAreStillRead) {
  RunningProgram program = StartWithOpenInput(folder, {"--print-overlay"});
  ASSERT_TRUE(WaitForOutput(program, "K TRIS/FRAME"));
  // A frame after those means a read found nothing since.
  ASSERT_TRUE(WaitForFramesBeyond(program, CountFrames(ReadFile(program.outPath))));
  ASSERT_EQ(write(program.keyPipe, "\x1b", 1), 1);
  const ProgramResult result = WaitForEnd(&program);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
}

// A log follows the run: the start-up's lines are in the file while the
// program still runs, not only once it ends.
TEST_F(Lifecycle, StandardOutputToAFileFollowsTheRun) {
  RunningProgram program = StartWithOpenInput(folder, {"--display=64x36"});
  EXPECT_TRUE(WaitForOutput(program, "Compiling text.fragmentShader\n"));
  ASSERT_EQ(write(program.keyPipe, "\x1b", 1), 1);
  const ProgramResult result = WaitForEnd(&program);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(EndsWith(result.out, CLEANING_UP));
}

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  const char* inOut;
  const char* inErr;
};

TEST_F(Lifecycle, CommandLine) {
  const OptionCase cases[] = {
      {"help", {"--help"}, 0, "Usage: gridmark", ""},
      {"help's keys", {"--help"}, 0,
       "\n\nKeys: +/- object count, X model, H shader, F framebuffer size,\n"
       "P multisampling, I texture filter, M mipmaps, C culling, D depth test,\n"
       "W wireframe, Z camera distance, Y camera yaw, L camera look, S stats,\n"
       "R screenshot (screenshot.ppm), ESC or Ctrl-D quit.\n",
       ""},
      {"unknown option", {"--bogus"}, 2, "", "Usage: gridmark"},
      {"stray argument", {"fast"}, 2, "", "Usage: gridmark"},
      {"display without height", {"--display=640"}, 2, "", "Usage: gridmark"},
      {"display of zero", {"--display=0x480"}, 2, "", "Usage: gridmark"},
      {"display with junk", {"--display=640x480x"}, 2, "", "Usage: gridmark"},
      {"frames of zero", {"--frames=0"}, 2, "", "Usage: gridmark"},
      {"backend without a name", {"--backend="}, 2, "", "Usage: gridmark"},
      {"mode with an empty refresh", {"--mode=640x480@"}, 2, "", "Usage: gridmark"},
      {"backend not in the table", {"--backend=dispmanx"}, 1, "", "no display backend named 'dispmanx'"},
      {"window without height", {"--windowed=640"}, 2, "", "Usage: gridmark"},
      {"window of zero", {"--windowed=640x0"}, 2, "", "Usage: gridmark"},
      {"window with nothing after =", {"--windowed="}, 2, "", "Usage: gridmark"},
      // The GPUs EGL renders on; a GPU's own node is tried in the virtual
      // machine (tests/vm).
      {"device list", {"--list-devices"}, 0, "\n  software device, no DRM node: driver swrast, GL renderer llvmpipe (",
       ""},
      {"device missing", {"--backend=virtual", "--device=renderD128"}, 1, "",
       "gridmark: display virtual: cannot open renderD128: No such file or directory\n"},
      {"device that is a file", {"--backend=virtual", "--device=cube.ktx"}, 1, "",
       "gridmark: display virtual: cube.ktx is not a device node\n"},
      {"device that is no GPU", {"--backend=virtual", "--device=/dev/null"}, 1, "",
       "gridmark: display virtual: /dev/null is no GPU that EGL can render on"},
  };
  for (const OptionCase& c : cases) {
    const ProgramResult result = RunWithKeys(folder, c.arguments, "\x1b");
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name;
    EXPECT_NE(result.out.find(c.inOut), std::string::npos) << c.name << ":\n" << result.out;
    EXPECT_NE(result.err.find(c.inErr), std::string::npos) << c.name << ":\n" << result.err;
    // Nothing starts when the command line is refused or only asks for help.
    EXPECT_EQ(result.out.find("Compiling"), std::string::npos) << c.name;
  }
}

// A --frames run stopped within its first frame measured nothing: its
// summary says so with "-", never with a number made of nothing (nan).
TEST_F(Lifecycle, FiguresNeverMeasuredAreDashes) {
  RunningProgram program = StartWithOpenInput(folder, {"--frames=100", "--objects=1000000", "--display=16x9"});
  ASSERT_TRUE(WaitForOutput(program, "Compiling text.fragmentShader\n"));
  kill(program.pid, SIGINT);
  const ProgramResult result = WaitForEnd(&program);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("0 frames in "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" s: - FPS\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Per frame: CPU - the rendering thread, - the whole process"), std::string::npos)
      << result.out;
  for (const std::string& text : {result.out, result.err}) {
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  }
}

// A --frames run stopped (SIGSTOP, Ctrl-Z) and continued: its figures
// count the pause, and its summary says so.
TEST_F(Lifecycle, APauseInAFramesRunIsSaid) {
  const double PAUSE_SECONDS = 2;
  RunningProgram program = StartWithOpenInput(folder, {"--frames=100000000", "--display=16x9", "--print-overlay"});
  ASSERT_TRUE(WaitForFramesBeyond(program, 1));
  kill(program.pid, SIGSTOP);
  for (int look = 0; look < GENEROUS_TIMEOUT_SECONDS * 100 && ProcessState(program.pid) != 'T'; ++look) {
    usleep(10000);
  }
  ASSERT_EQ(ProcessState(program.pid), 'T');
  // The pause itself is the one wait of a set length.
  usleep(static_cast<useconds_t>(PAUSE_SECONDS * 1e6));
  kill(program.pid, SIGCONT);
  // The frame that spanned it has ended once another one has.
  ASSERT_TRUE(WaitForFramesBeyond(program, CountFrames(ReadFile(program.outPath)) + 1));
  kill(program.pid, SIGINT);
  const ProgramResult result = WaitForEnd(&program);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string said = "Warning: paused by a stop signal (SIGSTOP, Ctrl-Z) for ";
  const size_t at = result.out.find(said);
  ASSERT_NE(at, std::string::npos) << result.out.substr(result.out.size() - std::min<size_t>(2000, result.out.size()));
  EXPECT_GE(std::stod(result.out.substr(at + said.size())), PAUSE_SECONDS - 0.05);
}

// Figures that could not be written are lost figures: every command that
// prints fails, and says why, when standard output is a full disk. The
// benchmark's results files are no standard output: they are still written.
TEST_F(Lifecycle, AFullStandardOutputIsAFailure) {
  WriteFile(folder + "/one.loads", "cube\n");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"help", {"--help"}},
      {"frames", {"--frames=5", "--display=16x9"}},
      {"benchmark", {"--benchmark=one.loads", "--frames=5", "--repeat=1", "--display=16x9", "--results=run.json"}},
      {"compare", {"--compare", "run.json", "run.json"}},
  };
  for (const auto& c : cases) {
    const ProgramResult result = RunWithOutputTo(folder, c.arguments, "/dev/full");
    EXPECT_TRUE(result.exited) << c.name << ": signal " << result.terminatingSignal;
    EXPECT_EQ(result.exitStatus, 1) << c.name << ":\n" << result.err;
    const std::string said = "gridmark: cannot write standard output: No space left on device\n";
    EXPECT_TRUE(EndsWith(result.err, said)) << c.name << ":\n" << result.err;
    EXPECT_EQ(result.err.find(said), result.err.size() - said.size()) << c.name << ": said once";
  }
  EXPECT_NE(ReadFile(folder + "/run.json").find("\"loads\""), std::string::npos);
  EXPECT_FALSE(ReadFile(folder + "/run.csv").empty());
}

bool MachineHasDrmCard() {
  for (int card = 0; card < 16; ++card) {
    if (access(("/dev/dri/card" + std::to_string(card)).c_str(), F_OK) == 0) {
      return true;
    }
  }
  return false;
}

// Where no screen can be had, naming KMS says why and starts nothing, while
// the automatic choice still runs on the virtual display. (The KMS display
// itself is tested in a virtual machine: tests/vm.)
TEST_F(Lifecycle, DisplayChoiceWithoutAScreen) {
  if (MachineHasDrmCard()) {
    GTEST_SKIP() << "this machine has a DRM card";
  }
  const OptionCase cases[] = {
      {"kms", {"--backend=kms"}, 1, "", "gridmark: display kms: no DRM device (/dev/dri/card*)\n"},
      {"kms on a device without outputs", {"--backend=kms", "--device=/dev/null"}, 1, "",
       "gridmark: display kms: /dev/null has no display outputs"},
      {"kms on a missing device", {"--backend=kms", "--device=/dev/dri/card9"}, 1, "",
       "cannot open /dev/dri/card9: No such file or directory"},
      {"auto", {"--frames=2"}, 0, "Cleaning up", "gridmark: display: virtual, 1920x1080\n"},
      {"virtual", {"--backend=virtual", "--frames=2", "--display=64x36"}, 0, "Cleaning up",
       "gridmark: display: virtual, 64x36\n"},
      // What was measured comes next: the GL's renderer and version.
      {"virtual's GL", {"--backend=virtual", "--frames=2", "--display=64x36"}, 0, "Cleaning up",
       "gridmark: display: virtual, 64x36\ngridmark: GL: llvmpipe ("},
  };
  for (const OptionCase& c : cases) {
    const ProgramResult result = RunWithKeys(folder, c.arguments, "");
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name << ":\n" << result.err;
    EXPECT_NE(result.out.find(c.inOut), std::string::npos) << c.name << ":\n" << result.out;
    EXPECT_NE(result.err.find(c.inErr), std::string::npos) << c.name << ":\n" << result.err;
    if (c.exitStatus != 0) {
      EXPECT_EQ(result.out.find("Compiling"), std::string::npos) << c.name;
    }
  }
}

// The message printed just before the abnormal end must survive it, also
// when standard output is a file.
TEST_F(Lifecycle, FatalCheckKeepsItsMessageAndReport) {
  WriteFile(folder + "/flat.fragmentShader", "no shader of ours\n");
  const ProgramResult result = RunWithKeys(folder, {}, "\x1b");
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.terminatingSignal, SIGABRT);
  EXPECT_NE(result.out.find("Compiling flat.fragmentShader\nFailed to create a shader.\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.err.find("scene/shaderLoader.cpp:"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Assertion `CompileShader(fs, fsSource)' failed."), std::string::npos) << result.err;
}

}  // namespace
