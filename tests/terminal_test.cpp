// The program on a terminal: raw keys while it runs, the user's settings
// back afterwards however it ends (a key, a signal at any moment, a reader
// that goes away, a fatal check), and the status line on the terminal (a
// scripted run's progress too).

#include "programRunner.h"
#include "terminalRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The status line shows the overlay's first line, which ends so.
const char STATUS_LINE_END[] = "K TRIS/FRAME";

bool WaitForStatusLines(TerminalRun* pRun, size_t count) {
  return WaitUntil(pRun, [pRun, count] { return CountOf(pRun->output, STATUS_LINE_END) >= count; });
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override { folder = MakeRunFolder(); }
  void TearDown() override { RemoveRunFolder(folder); }
  std::string folder;
};

TEST_F(Terminal, RawWhileRunningAndRestoredAfterEsc) {
  TerminalRun run = StartOnTerminal(folder);
  ASSERT_TRUE(WaitForRawMode(&run));
  const tcflag_t flags = LocalFlags(run);
  EXPECT_EQ(flags & (ICANON | ECHO), 0u);
  EXPECT_NE(flags & ISIG, 0u) << "Ctrl-C must still raise SIGINT";

  // Several empty reads first (the status line is shown again after a
  // quarter of a second of frames): one that found nothing must not keep a
  // later key from being read.
  ASSERT_TRUE(WaitForStatusLines(&run, 2)) << run.output;
  ASSERT_EQ(write(run.master, "\x1b", 1), 1);
  EXPECT_EQ(WaitForEnd(&run), 0);
  ExpectRestored(run, "after ESC");
  // Nothing typed is echoed, and the status line is ended before the last words.
  EXPECT_NE(run.output.find("\nCleaning up"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("TRIS/FRAMECleaning up"), std::string::npos);
  close(run.master);
}

TEST_F(Terminal, RestoredAfterSigterm) {
  TerminalRun run = StartOnTerminal(folder);
  ASSERT_TRUE(WaitForRawMode(&run));
  kill(run.pid, SIGTERM);
  EXPECT_EQ(WaitForEnd(&run), 0);
  ExpectRestored(run, "after SIGTERM");
  close(run.master);
}

TEST_F(Terminal, CtrlCStopsInAnOrderlyWay) {
  TerminalRun run = StartOnTerminal(folder);
  ASSERT_TRUE(WaitForRawMode(&run));
  ASSERT_EQ(write(run.master, "\x03", 1), 1);
  EXPECT_EQ(WaitForEnd(&run), 0);
  EXPECT_NE(run.output.find("Cleaning up"), std::string::npos);
  ExpectRestored(run, "after Ctrl-C");
  close(run.master);
}

// A frame of a million frogs takes minutes: every stop must cut it short
// instead of waiting for it, in an interactive run and in a scripted one,
// and a second signal while it stops must still leave the terminal as it
// was. The stop comes once the program has read the key typed before it,
// so it falls within the first frame; nothing of that frame is ever shown.
TEST_F(Terminal, StopsCutAFrameOfAMillionFrogsShort) {
  WriteFile(folder + "/frogs.loads", "frogs objects=1000000 keys=x\n");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* keyBefore;  // read at the start of the first frame
    const char* shownIfAFrameEnded;
    const char* sayIfNoneEnded;
  } runs[] = {
      {"interactive", {"--display=640x360", "--objects=1000000"}, "x", STATUS_LINE_END, "Cleaning up"},
      {"scripted", {"--display=640x360", "--benchmark=frogs.loads"}, ".", "warming up",
       "Stopped before a frame was measured: no results written."},
  };
  const struct {
    const char* name;
    const char* keys;
    std::vector<int> signalNumbers;
    const char* said;
  } stops[] = {
      {"ESC", "\x1b", {}, "Cleaning up"},
      {"Ctrl-D", "\x04", {}, "Cleaning up"},
      {"SIGINT", "", {SIGINT}, "Cleaning up"},
      {"SIGTERM", "", {SIGTERM}, "Cleaning up"},
      // A closed terminal, a dropped ssh session, Ctrl-\.
      {"SIGHUP", "", {SIGHUP}, "Cleaning up"},
      {"SIGQUIT", "", {SIGQUIT}, "Cleaning up"},
      {"SIGINT, then SIGTERM while it stops", "", {SIGINT, SIGTERM}, "stopping at once"},
      {"SIGHUP, then SIGQUIT while it stops", "", {SIGHUP, SIGQUIT}, "stopping at once"},
  };
  for (const auto& run : runs) {
    for (const auto& stop : stops) {
      const std::string what = std::string(run.name) + ", " + stop.name;
      TerminalRun program = StartOnTerminal(folder, run.arguments);
      ASSERT_TRUE(WaitForRawMode(&program)) << what << ":\n" << program.output;
      ASSERT_TRUE(TypeAndWaitUntilTaken(&program, run.keyBefore)) << what << ":\n" << program.output;
      ASSERT_EQ(write(program.master, stop.keys, strlen(stop.keys)), static_cast<ssize_t>(strlen(stop.keys)));
      for (const int signalNumber : stop.signalNumbers) {
        kill(program.pid, signalNumber);
      }
      EXPECT_EQ(WaitForEnd(&program), 0) << what << ":\n" << program.output;
      EXPECT_NE(program.output.find("Cleaning up"), std::string::npos) << what << ":\n" << program.output;
      EXPECT_NE(program.output.find(stop.said), std::string::npos) << what << ":\n" << program.output;
      EXPECT_NE(program.output.find(run.sayIfNoneEnded), std::string::npos) << what << ":\n" << program.output;
      EXPECT_EQ(program.output.find(run.shownIfAFrameEnded), std::string::npos) << what << ":\n" << program.output;
      ExpectRestored(program, what);
      close(program.master);
    }
  }
}

// A scripted run shows its progress in place of the overlay's line, and ends
// that line before its table.
TEST_F(Terminal, ABenchmarkRunShowsItsProgressThere) {
  WriteFile(folder + "/test.loads", "few objects=4\nlit objects=2 keys=h\n");
  TerminalRun run = StartOnTerminal(
      folder, {"--display=480x270", "--benchmark=test.loads", "--duration=0.5", "--repeat=2", "--results=run.json"});
  EXPECT_EQ(WaitForEnd(&run), 0) << run.output;
  EXPECT_NE(run.output.find("\rload 1 of 2: few, repeat 1 of 2, warming up, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\rload 2 of 2: lit, repeat 2 of 2, measuring, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" left"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(STATUS_LINE_END), std::string::npos) << "the overlay's line stays off";
  const size_t table = run.output.find("load  ");
  ASSERT_NE(table, std::string::npos) << run.output;
  EXPECT_EQ(run.output[table - 1], '\n') << run.output;
  ExpectRestored(run, "after a benchmark run");
  close(run.master);
}

// A closed terminal or a dropped ssh session (SIGHUP) and Ctrl-\ (SIGQUIT)
// stop a scripted run as SIGTERM does: what was measured is written, marked
// incomplete, and the terminal, where there still is one, is as it was. A
// terminal that went away takes the table with it, which is no failure of
// the run: its files hold the figures.
TEST_F(Terminal, AScriptedRunStoppedByAHangUpKeepsWhatItMeasured) {
  WriteFile(folder + "/test.loads", "few objects=4\nlit objects=2 keys=h\n");
  const struct {
    const char* name;
    int signalNumber;     // 0: the stop comes another way
    const char* typed;    // typed to stop it
    bool closeTerminal;   // the terminal goes away: the kernel's SIGHUP
  } stops[] = {
      {"SIGHUP", SIGHUP, "", false},
      {"SIGQUIT", SIGQUIT, "", false},
      {"Ctrl-\\", 0, "\x1c", false},
      {"the terminal closed", 0, "", true},
  };
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.name);
    TerminalRun run = StartOnTerminal(folder, {"--display=480x270", "--benchmark=test.loads", "--duration=1",
                                               "--repeat=3", "--no-conditions", "--results=run.json"});
    // The first load's first repeat is measured by then.
    ASSERT_TRUE(WaitUntil(&run, [&run] { return run.output.find("load 2 of 2: lit, repeat 1 of 3, measuring") !=
                                                 std::string::npos; }))
        << run.output;
    ASSERT_EQ(write(run.master, stop.typed, strlen(stop.typed)), static_cast<ssize_t>(strlen(stop.typed)));
    if (stop.signalNumber != 0) {
      kill(run.pid, stop.signalNumber);
    }
    if (stop.closeTerminal) {
      close(run.master);
      run.ended = true;  // nothing more can be read
    }
    EXPECT_EQ(WaitForEnd(&run), 0) << run.output;
    if (!stop.closeTerminal) {
      ExpectRestored(run, stop.name);
      close(run.master);
      EXPECT_NE(run.output.find("Incomplete: the run was stopped; "), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("Results: run.json"), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("cannot write"), std::string::npos) << run.output;
    }
    const nlohmann::json results = nlohmann::json::parse(ReadFile(folder + "/run.json"));
    EXPECT_FALSE(results["complete"].get<bool>());
    ASSERT_GE(results["loads"].size(), 1u);
    EXPECT_EQ(results["loads"][0]["name"], "few");
    EXPECT_TRUE(results["loads"][0]["repeats"][0]["complete"].get<bool>());
    for (const char* pEnding : {".json", ".csv", ".html"}) {
      unlink((folder + "/run" + pEnding).c_str());
    }
  }
}

// A text shader that does not compile fails a fatal check after the terminal
// went raw; the user's shell must still get its settings back.
TEST_F(Terminal, RestoredAfterAFatalCheck) {
  WriteFile(folder + "/text.fragmentShader", "no shader of ours\n");
  TerminalRun run = StartOnTerminal(folder);
  EXPECT_EQ(WaitForEnd(&run), -1);
  EXPECT_NE(run.output.find("Assertion `CompileShader(fs, fsSource)' failed."), std::string::npos) << run.output;
  ExpectRestored(run, "after a fatal check");
  close(run.master);
}

// Reads standard output through the pipe until the text has come; false
// when the program closed it first.
bool ReadUntil(int pipe, const std::string& text, TerminalRun* pRun) {
  std::string received;
  bool closed = false;
  WaitUntil(pRun, [pipe, &text, &received, &closed] {
    pollfd ready = {pipe, POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
      char bytes[4096];
      const ssize_t count = read(pipe, bytes, sizeof(bytes));
      closed = count <= 0;
      received.append(bytes, static_cast<size_t>(std::max<ssize_t>(count, 0)));
    }
    return closed || received.find(text) != std::string::npos;
  });
  return received.find(text) != std::string::npos;
}

// Standard output piped into a reader that goes away, as in
// "gridmark --print-overlay | head -1": the next write to it must stop the
// program as SIGTERM would, and the stop must not die writing its last words
// there either. A program with nothing more to write notices by itself.
TEST_F(Terminal, ClosedStandardOutputStopsInAnOrderlyWay) {
  struct ReaderCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* readUntil;  // null: the reader is gone before the program starts
  };
  const ReaderCase cases[] = {
      {"every frame printed, reader gone after a line", {"--print-overlay", "--display=64x36"}, "\n"},
      {"every frame printed, reader gone at once", {"--print-overlay", "--display=64x36"}, nullptr},
      {"only progress printed, reader gone at once", {"--display=64x36"}, nullptr},
      {"only progress printed, reader gone after the start-up",
       {"--display=64x36"},
       "Compiling text.fragmentShader\n"},
  };
  for (const ReaderCase& c : cases) {
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    TerminalRun run = StartOnTerminal(folder, c.arguments, out[1]);
    close(out[1]);
    if (c.readUntil != nullptr) {
      EXPECT_TRUE(ReadUntil(out[0], c.readUntil, &run)) << c.name;
    }
    close(out[0]);
    EXPECT_EQ(WaitForEnd(&run), 0) << c.name << ":\n" << run.output;
    ExpectRestored(run, c.name);
    close(run.master);
  }
}

// Whether the program has put its handlers of the stop signals in place,
// read from the kernel's account of the process.
bool CatchesStopSignals(int pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      const unsigned long long wanted =
          (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1)) | (1ull << (SIGQUIT - 1));
      return (caught & wanted) == wanted;
    }
  }
  return false;
}

enum Moment { FIRST_MOMENT, START_UP = FIRST_MOMENT, REBUILD, SCREENSHOT, LOOP, NUM_MOMENTS };

const char* const momentNames[NUM_MOMENTS] = {"start-up", "rebuild", "screenshot", "loop"};

// Whether a round reached what it aimed at, as far as the program's output
// tells: a stop before the first frame, a rebuild or a screenshot that ran
// before the stop. A tally of them shows the rounds cover those moments.
const char* const reachedNames[NUM_MOMENTS] = {"stopped before the first frame", "the rebuild ran",
                                               "the screenshot ran", "frames ran"};

bool ReachedTheMoment(Moment moment, const std::string& output) {
  switch (moment) {
    case START_UP:
      return output.find(STATUS_LINE_END) == std::string::npos;
    case REBUILD:
      return CountOf(output, "Compiling text.vertexShader") == 2;
    case SCREENSHOT:
      return output.find("Open display[0]...") != std::string::npos;
    default:
      return true;
  }
}

enum StopKind {
  FIRST_STOP_KIND,
  SIGTERM_SENT = FIRST_STOP_KIND,
  SIGINT_SENT,
  SIGHUP_SENT,
  CTRL_C_TYPED,
  CTRL_BACKSLASH_TYPED,
  NUM_STOP_KINDS
};

const struct {
  const char* pName;
  int signalNumber;  // 0: typed
  char typed;
} stopKinds[NUM_STOP_KINDS] = {{"SIGTERM", SIGTERM, 0},  {"SIGINT", SIGINT, 0},          {"SIGHUP", SIGHUP, 0},
                               {"Ctrl-C", 0, '\x03'},     {"Ctrl-\\ (SIGQUIT)", 0, '\x1c'}};

void SendStop(const TerminalRun& run, StopKind kind) {
  if (stopKinds[kind].signalNumber == 0) {
    EXPECT_EQ(write(run.master, &stopKinds[kind].typed, 1), 1);
  } else {
    kill(run.pid, stopKinds[kind].signalNumber);
  }
}

int FailuresSoFar() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// GRIDMARK_SIGNAL_ROUNDS rounds, 12 unless set (bench/signals runs many more).
int SignalRounds() {
  const char* pRounds = getenv("GRIDMARK_SIGNAL_ROUNDS");
  return pRounds != nullptr ? atoi(pRounds) : 12;
}

// A stop signal at a random moment of the run: while it starts, while a key's
// work runs (F or P rebuilding the display, R taking a screenshot) or between
// frames. Each stop must be orderly: exit status 0, "Cleaning up", and the
// terminal as the user's shell needs it. The moments are drawn within the
// time start-up took on this machine in the rounds before, so they cover the
// slow steps wherever the machine's load puts them.
TEST_F(Terminal, SignalsAtAnyMomentStopInAnOrderlyWay) {
  std::mt19937 random(std::random_device{}());
  double startUpSeconds = 1.0;
  int rounds[NUM_MOMENTS] = {};
  int reached[NUM_MOMENTS] = {};
  int disorderly[NUM_MOMENTS] = {};
  for (int round = 0; round < SignalRounds(); ++round) {
    const Moment moment = static_cast<Moment>((round + LOOP) % NUM_MOMENTS);
    const StopKind stop = static_cast<StopKind>(random() % NUM_STOP_KINDS);
    // The screenshot at full size is the one slow enough to be hit while it is written.
    TerminalRun run = StartOnTerminal(folder, {moment == SCREENSHOT ? "--display=1920x1080" : "--display=64x36"});
    ASSERT_TRUE(WaitUntil(&run, [&run] { return CatchesStopSignals(run.pid); })) << run.output;
    const double started = Now();
    if (moment != START_UP) {
      ASSERT_TRUE(WaitForStatusLines(&run, 1)) << run.output;
      startUpSeconds = Now() - started;
      const char key = moment == REBUILD ? "fp"[random() % 2] : moment == SCREENSHOT ? 'r' : '\0';
      if (key != '\0') {
        ASSERT_EQ(write(run.master, &key, 1), 1);
      }
    }
    const int failuresBefore = FailuresSoFar();
    const double delay = std::uniform_real_distribution<double>(0.0, startUpSeconds)(random);
    Drain(&run, delay);
    SendStop(run, stop);
    const std::string what = std::string("round ") + std::to_string(round) + ": " + stopKinds[stop].pName + " after " +
                             std::to_string(delay) + " s of " + momentNames[moment];
    EXPECT_EQ(WaitForEnd(&run), 0) << what << ":\n" << run.output;
    EXPECT_NE(run.output.find("Cleaning up"), std::string::npos) << what << ":\n" << run.output;
    ExpectRestored(run, what);
    close(run.master);
    rounds[moment] += 1;
    reached[moment] += ReachedTheMoment(moment, run.output) ? 1 : 0;
    disorderly[moment] += FailuresSoFar() > failuresBefore ? 1 : 0;
  }
  for (int moment = FIRST_MOMENT; moment < NUM_MOMENTS; ++moment) {
    printf("signals during %s: %d rounds (%s in %d); %d not orderly\n", momentNames[moment], rounds[moment],
           reachedNames[moment], reached[moment], disorderly[moment]);
  }
}

}  // namespace
