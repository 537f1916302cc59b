#include "app/run/abRun.h"

#include "app/figures/sliceComparison.h"
#include "app/figures/sliceTable.h"
#include "app/files/jsonFields.h"
#include "app/files/resultsJsonRead.h"
#include "app/files/resultsJsonWrite.h"
#include "app/files/settingsJson.h"
#include "app/loop/conditions.h"
#include "app/loop/loadList.h"
#include "app/loop/measuredPasses.h"
#include "app/records/abResults.h"
#include "app/records/schema.h"
#include "app/report/comparisonPage.h"
#include "app/run/abSide.h"
#include "app/run/benchmarkRun.h"
#include "app/run/dataFolder.h"
#include "app/run/resultsFiles.h"
#include "app/run/toolFiles.h"
#include "display/statusLine.h"
#include "formats/file.h"
#include "formats/utf8.h"
#include "platform/childProcess.h"
#include "platform/clock.h"
#include "platform/commandSocket.h"
#include "platform/signals.h"
#include "sourceRevision.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

constexpr uint32_t DEFAULT_TRIALS = 5;
constexpr double DEFAULT_SLICE_SECONDS = 1;
constexpr double DEFAULT_AB_DURATION_SECONDS = 3;

// How long a side may take to answer. A start takes the display's and the
// models' set-up; a load the set-up and the warm-up, and a slow load's
// frames; a slice its seconds and a few of its frames.
constexpr double HELLO_SECONDS = 120;
constexpr double LOAD_SECONDS = 60;
constexpr double LOAD_FRAMES = 40;
constexpr double MEASURE_SECONDS = 30;
constexpr double MEASURE_FRAMES = 3;
constexpr double SHORT_ANSWER_SECONDS = 10;
// After a stop, how long the sides have to end by themselves.
constexpr double STOP_SECONDS = 10;
// A wait looks this often whether a stop came or was hurried.
constexpr double LOOK_SECONDS = 0.1;
// Of a child's output, this much of the end is shown when it failed.
constexpr long MAX_OUTPUT_SHOWN_BYTES = 16 * 1024;
// Between two slices: the dropped frame and the exchanges (about 60 ms
// measured on 1 s slices), for the time left that the progress line shows.
constexpr double BETWEEN_SLICES_SECONDS = 0.06;
// A slice that holds fewer frames than this measures a frame or two.
constexpr double FRAMES_A_SLICE_WARNED = 4;

// gridmark's own lines in a side's log; the others (the dynamic loader's,
// the driver's) are the side's messages.
constexpr const char* ownLineStarts[] = {"gridmark: ", "Compiling ", "Cleaning up"};

enum Answer {
  FIRST_ANSWER = 0,
  ANSWERED = 0,  // the expected word and its object
  REFUSED,       // "failed": the side could not; *pReason
  ENDED,         // the side is gone (it ended, or was killed for its silence); *pReason
  NUM_ANSWERS
};

// A side's child of this trial.
struct SideChild {
  pid_t pid = -1;
  int fd = -1;
  LineReader reader;
  std::string logPath;
  size_t span = 0;  // its AbChildSpan among the side's
  double longestFrameSeconds = 0;
};

// What a hurried stop removes, in a signal handler: the folder and the logs
// in it, by paths made beforehand.
struct HurriedRemoval {
  char folder[PATH_MAX];
  char logs[NUM_AB_SIDES][PATH_MAX];
};

struct AbRunState {
  std::vector<std::string> childArguments;
  std::vector<Load> loads;
  std::string folder;  // private and temporary: the children work and write their logs in it
  std::string stem;    // of the results files
  const char* pPrometheus;
  bool progressOnTerminal;
  timespec start;  // the run's clock starts here
  std::mt19937_64 generator;
  AbResults results;
  SideChild children[NUM_AB_SIDES];
  std::vector<bool> leftOut;  // per load: a side could not set it up, so no trial measures it again
  bool stopPassedOn;
  bool hurried;
  bool failed;  // a child ended the run, or one failed to set a load up: status 1
  uint32_t trial;
  size_t loadsDone;  // of this trial, for the progress line
  HurriedRemoval hurriedRemoval;
};

AbRunState ab;

// ---------------------------------------------------------------------------
// Labels, progress, messages

std::string EnvironmentText(int side) {
  std::string assignments;
  for (const std::string& assignment : ab.results.sides[side].environment) {
    assignments += (assignments.empty() ? "" : " ") + assignment;
  }
  return assignments.empty() ? "no change" : assignments;
}

// "B (GALLIUM_DRIVER=softpipe)", printable.
std::string SideLabel(int side) {
  return TerminalText(std::string(AbSideName(static_cast<AbSide>(side))) + " (" + EnvironmentText(side) + ")");
}

std::string SecondsText(double seconds) {
  char text[32];
  snprintf(text, sizeof(text), "%g", seconds);
  return text;
}

double RunSeconds() {
  return SecondsSince(ab.start);
}

// The schedule's time still to go, by the protocol's counts: a load's
// set-up about as long as a warm-up and the slices with a little between.
double SecondsLeft() {
  const AbProtocol& protocol = ab.results.protocol;
  const double load = protocol.warmUpSeconds + 2.0 * protocol.pairsPerLoad * (protocol.sliceSeconds + BETWEEN_SLICES_SECONDS);
  const double loadsLeft = static_cast<double>(ab.loads.size() - ab.loadsDone) +
                           static_cast<double>(protocol.trials - ab.trial) * static_cast<double>(ab.loads.size());
  return loadsLeft * load;
}

// On a terminal a line rewritten at each step; elsewhere (a log) a line
// when a load's slices begin, once a load and trial.
void ShowProgress(const std::string& where, bool slicesBegin) {
  const int seconds = static_cast<int>(std::ceil(SecondsLeft()));
  char line[256];
  snprintf(line, sizeof(line), "trial %u of %u: load %zu of %zu: %s, about %d:%02d left", ab.trial,
           ab.results.protocol.trials, ab.loadsDone + 1, ab.loads.size(), where.c_str(), seconds / 60, seconds % 60);
  if (ab.progressOnTerminal) {
    StatusLineShow(line);
  } else if (slicesBegin) {
    fprintf(stderr, "gridmark: %s\n", line);
  }
}

// Said on standard error, after the progress line.
void Say(const std::string& text) {
  StatusLineEnd();
  fprintf(stderr, "gridmark: %s\n", text.c_str());
}

// The end of a file, at most maxBytes of it.
std::string EndOfFile(const std::string& path, long maxBytes) {
  FILE* pFile = fopen(path.c_str(), "rb");
  if (pFile == nullptr) {
    return "";
  }
  std::string text;
  if (fseek(pFile, 0, SEEK_END) == 0) {
    const long size = ftell(pFile);
    fseek(pFile, size > maxBytes ? size - maxBytes : 0, SEEK_SET);
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof(buffer), pFile)) > 0;) {
      text.append(buffer, count);
    }
  }
  fclose(pFile);
  return text;
}

bool OwnLine(const std::string& line) {
  return line.empty() ||
         std::any_of(std::begin(ownLineStarts), std::end(ownLineStarts),
                     [&](const char* pStart) { return line.compare(0, strlen(pStart), pStart) == 0; });
}

// The side's lines that are not gridmark's, each once a run: kept in the
// results as written, shown under the side's label, printable.
void TakeMessages(int side, const std::string& log) {
  std::vector<std::string>& messages = ab.results.sides[side].messages;
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = std::min(log.find('\n', start), log.size());
    std::string line = log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    start = end + 1;
    if (OwnLine(line) || std::find(messages.begin(), messages.end(), line) != messages.end()) {
      continue;
    }
    messages.push_back(line);
    StatusLineEnd();
    fprintf(stderr, "%s says: %s\n", AbSideName(static_cast<AbSide>(side)), TerminalText(line).c_str());
  }
}

// The log's lines, each made printable, and their line ends.
std::string PrintableLines(const std::string& log) {
  std::string shown;
  for (size_t start = 0; start < log.size();) {
    const size_t end = std::min(log.find('\n', start), log.size());
    shown += TerminalText(log.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return shown;
}

// "; the end of its output:\n...\n(end of its output)", printable.
std::string OutputEnd(const std::string& log) {
  const size_t shown = std::min(log.size(), static_cast<size_t>(MAX_OUTPUT_SHOWN_BYTES));
  return "; the end of its output:\n" + PrintableLines(log.substr(log.size() - shown)) + "(end of its output)";
}

// ---------------------------------------------------------------------------
// The sides' children

// A hurried stop, in its signal handler, after the children were killed:
// their logs and the folder go. Only unlink and rmdir.
void RemoveFolderAtOnce() {
  for (const char* pLog : ab.hurriedRemoval.logs) {
    if (pLog[0] != '\0') {
      unlink(pLog);
    }
  }
  if (ab.hurriedRemoval.folder[0] != '\0') {
    rmdir(ab.hurriedRemoval.folder);
  }
}

void CopyPath(const std::string& path, char* pTo) {
  const size_t length = std::min(path.size(), static_cast<size_t>(PATH_MAX - 1));
  memcpy(pTo, path.data(), length);
  pTo[length] = '\0';
}

// Ends the child's wait for good: how it ended goes into its span, its log
// into the side's messages, and the log is removed. The text of its end.
std::string EndChild(int side, ChildEnd end, bool ended) {
  SideChild& child = ab.children[side];
  if (!ended) {
    SignalChild(child.pid, SIGKILL);
    WaitForChildUntil(child.pid, STOP_SECONDS, &end);
  }
  close(child.fd);
  const std::string log = EndOfFile(child.logPath, MAX_LINE_BYTES);
  TakeMessages(side, log);
  unlink(child.logPath.c_str());
  ab.hurriedRemoval.logs[side][0] = '\0';
  AbChildSpan& span = ab.results.sides[side].children[child.span];
  span.endSeconds = RunSeconds();
  span.end = end.exited && end.exitStatus == 0 && span.end == "quit" ? "quit" : DescribeChildEnd(end);
  child = SideChild{};
  return OutputEnd(log);
}

// A stop passed on to both sides, once: the measuring one ends its slice
// and answers for it, the idle one ends.
void PassStopOn() {
  if (ab.stopPassedOn) {
    return;
  }
  ab.stopPassedOn = true;
  for (const SideChild& child : ab.children) {
    if (child.pid > 0) {
      SignalChild(child.pid, SIGTERM);
    }
  }
}

// A second stop: no more waiting for the sides.
void KillSidesAtOnce() {
  ab.hurried = true;
  for (const SideChild& child : ab.children) {
    if (child.pid > 0) {
      SignalChild(child.pid, SIGKILL);
    }
  }
}

// The side's next line within the deadline, or until a stop leaves it
// STOP_SECONDS; a stop is passed on as it comes, a hurried one kills.
LineRead AwaitLine(int side, double deadlineSeconds, std::string* pLine) {
  const timespec start = MonotonicNow();
  for (;;) {
    double left = deadlineSeconds - SecondsSince(start);
    if (ab.stopPassedOn) {
      left = std::min(left, STOP_SECONDS);
    }
    if (left <= 0) {
      return LINE_TIMED_OUT;
    }
    const LineRead read = ReadLine(&ab.children[side].reader, std::min(left, LOOK_SECONDS), false, pLine);
    if (read != LINE_TIMED_OUT) {
      return read;
    }
    if (StopSignalCaught() && !ab.stopPassedOn) {
      PassStopOn();
    }
    if (HurryAsked() && !ab.hurried) {
      KillSidesAtOnce();
    }
    TakeConditionsWithoutFrames();
  }
}

// Waits for the side's reply: the word expected and its object; or
// "failed" and its reason; or the side's end, waited for and described.
Answer AwaitAnswer(int side, const char* pWord, double deadlineSeconds, Json* pData, std::string* pReason) {
  std::string line;
  const LineRead read = AwaitLine(side, deadlineSeconds, &line);
  if (read == LINE_READ) {
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    try {
      *pData = Json::parse(blank == std::string::npos ? "{}" : line.substr(blank + 1));
      if (word == pWord && pData->is_object()) {
        return ANSWERED;
      }
      if (word == "failed") {
        *pReason = TextAt(*pData, "reason", "its answer");
        return REFUSED;
      }
    } catch (const Json::exception&) {
    } catch (const ResultsProblem&) {
    }
    *pReason = "answered what gridmark cannot read ('" + TerminalText(line.substr(0, 80)) + "')";
  } else if (read == LINE_TIMED_OUT) {
    *pReason = "did not answer within " + SecondsText(std::round(deadlineSeconds)) + " s";
  }
  ChildEnd end = {};
  const bool ended = read == LINE_CLOSED && WaitForChildUntil(ab.children[side].pid, STOP_SECONDS, &end);
  const std::string reason = *pReason;
  const std::string output = EndChild(side, end, ended);
  *pReason = (reason.empty() ? DescribeChildEnd(end) : reason + " and was killed") + output;
  return ENDED;
}

bool Send(int side, const std::string& command) {
  return WriteLine(ab.children[side].fd, command);
}

// Starts the side's child for the trial and waits for its hello; false
// with the reason said.
bool StartSide(int side) {
  int fds[2];
  std::string problem;
  AbSideRecord& record = ab.results.sides[side];
  const std::string base = ab.folder + "/" + static_cast<char>('a' + side) + "-" + std::to_string(ab.trial) + "-" +
                           std::to_string(record.children.size() + 1);
  SideChild& child = ab.children[side];
  child.logPath = base + ".log";
  CopyPath(child.logPath, ab.hurriedRemoval.logs[side]);
  if (!MakeCommandSocket(fds, &problem)) {
    Say(SideLabel(side) + ": cannot make its command socket: " + problem);
    return false;
  }
  child.pid = StartOwnProgram(ab.childArguments, EnvironmentWith(record.environment), ab.folder, child.logPath,
                              {{.parentFd = fds[1], .childFd = AB_COMMAND_FD}}, &problem);
  close(fds[1]);
  if (child.pid < 0) {
    close(fds[0]);
    Say(SideLabel(side) + ", trial " + std::to_string(ab.trial) + ": cannot start a child gridmark: " + problem);
    child = SideChild{};
    return false;
  }
  child.fd = fds[0];
  child.reader = {.fd = fds[0], .buffer = {}};
  child.span = record.children.size();
  record.children.push_back({.trial = ab.trial, .startSeconds = RunSeconds(), .endSeconds = NAN, .end = ""});
  Json hello;
  std::string reason;
  if (AwaitAnswer(side, "hello", HELLO_SECONDS, &hello, &reason) != ANSWERED) {
    if (!StopSignalCaught()) {
      Say(SideLabel(side) + ", trial " + std::to_string(ab.trial) + ": the child gridmark " + reason);
    }
    return false;
  }
  try {
    const SystemDescription system = ReadSystem(Member(hello, "system", "hello"), "hello.system");
    if (record.system.glRenderer.empty()) {
      record.system = system;
    }
  } catch (const ResultsProblem& refusal) {
    Say(SideLabel(side) + ": its hello is not understood: " + refusal.message);
    return false;
  }
  return true;
}

// A side that ends other than by its exit with status 0 after quit (a
// crash on the way out, a sanitizer's report) is a fault of that side: said,
// and the run's status is 1.
void SayBadEnd(int side, const std::string& how) {
  Say(SideLabel(side) + ", trial " + std::to_string(ab.trial) + ": the child gridmark " + how);
  ab.failed = true;
}

// Both sides' quit, and their ends.
void EndSides() {
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    const bool quitting = ab.children[side].pid > 0 && !ab.stopPassedOn && Send(side, "quit");
    if (quitting) {
      Json bye;
      std::string reason;
      ab.results.sides[side].children[ab.children[side].span].end = "quit";
      if (AwaitAnswer(side, "bye", SHORT_ANSWER_SECONDS, &bye, &reason) == ENDED) {
        SayBadEnd(side, reason + " instead of its answer to quit");
        continue;
      }
    }
    if (ab.children[side].pid > 0) {
      ChildEnd end = {};
      const bool ended = WaitForChildUntil(ab.children[side].pid, ab.hurried ? 0 : STOP_SECONDS, &end);
      const std::string output = EndChild(side, end, ended);
      if (quitting && (!ended || !end.exited || end.exitStatus != 0)) {
        SayBadEnd(side, (ended ? DescribeChildEnd(end) : "did not end") + " after quit" + output);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// A load in a trial

// The list's line that sets the load up.
std::string LoadLine(const Load& load) {
  std::string line = load.name;
  if (load.objectCountGiven) {
    line += " objects=" + std::to_string(load.objectCount);
  }
  if (!load.keys.empty()) {
    line += " keys=" + load.keys;
  }
  return line;
}

AbSetUp ReadSetUp(const Json& ready, LoadSettings* pSettings) {
  AbSetUp setUp;
  setUp.ready = true;
  setUp.warmUpFps = NumberAt(ready, "warmUpFps", "ready");
  setUp.validation = ReadValidation(ready, "ready", RESULTS_SCHEMA_VERSION);
  *pSettings = ReadLoadSettings(Member(ready, "settings", "ready"), "ready.settings", RESULTS_SCHEMA_VERSION);
  return setUp;
}

// The load set up on both sides at once, both warming up together; false
// when a side could not (said, the load left out from then on) or a stop
// came. A side that ended is started anew for the rest of the trial.
bool SetUpOnBoth(size_t loadIndex, AbLoad* pLoad, AbLoadTrial* pTrial, bool* pRunGoesOn) {
  const std::string command = "load " + LoadLine(ab.loads[loadIndex]);
  bool sent[NUM_AB_SIDES];
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    sent[side] = Send(side, command);
  }
  // Each side's deadline counts from here: both warm up at once.
  bool ready = true;
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    SideChild& child = ab.children[side];
    Json answer;
    std::string reason;
    const double deadline = LOAD_SECONDS + LOAD_FRAMES * child.longestFrameSeconds;
    Answer got = AwaitAnswer(side, "ready", sent[side] ? deadline : SHORT_ANSWER_SECONDS, &answer, &reason);
    if (got == ANSWERED) {
      try {
        LoadSettings settings;
        pTrial->setUp[side] = ReadSetUp(answer, &settings);
        if (pLoad->trials.size() == 1 && side == SIDE_A) {
          pLoad->settings = settings;
        }
        child.longestFrameSeconds = std::max(child.longestFrameSeconds, 1 / pTrial->setUp[side].warmUpFps);
        continue;
      } catch (const ResultsProblem& refusal) {
        got = ENDED;
        reason = "answered a set-up gridmark cannot read (" + refusal.message + ")" + EndChild(side, {}, false);
      }
    }
    ready = false;
    if (StopSignalCaught()) {
      continue;
    }
    const std::string what = std::string(AbSideName(static_cast<AbSide>(side))) + " could not set it up: " +
                             (got == REFUSED ? reason : "the child " + reason.substr(0, reason.find(';')));
    pTrial->failed = pTrial->failed.empty() ? what : pTrial->failed;
    Say(SideLabel(side) + " could not set up " + pLoad->name + ", trial " + std::to_string(ab.trial) + " of " +
        std::to_string(ab.results.protocol.trials) + ": " + (got == REFUSED ? reason : "the child " + reason));
    ab.leftOut[loadIndex] = true;
    ab.failed = true;
    if (got == ENDED && !StartSide(side)) {
      *pRunGoesOn = false;
    }
  }
  return ready;
}

// Puts a side's answer to measure and report into its slice.
void ReadSlice(const Json& measured, const Json& report, double runStartSeconds, SliceRecord* pSlice) {
  pSlice->startSeconds = NumberAt(measured, "start", "measured") - runStartSeconds;
  pSlice->endSeconds = NumberAt(measured, "end", "measured") - runStartSeconds;
  pSlice->droppedMicrosecs = NumberAt(measured, "droppedMicrosecs", "measured");
  pSlice->complete = FlagAt(measured, "complete", "measured");
  const Json& frames = ListAt(report, "frameMicrosecs", "slice");
  for (const Json& frame : frames) {
    if (!frame.is_number() || !std::isfinite(frame.get<double>()) || frame.get<double>() <= 0) {
      Refuse("slice.frameMicrosecs holds what is no positive number");
    }
    pSlice->frameMicrosecs.push_back(frame.get<double>());
  }
  pSlice->split = ReadSplit(Member(report, "split", "slice"), "slice.split", frames.size(), RESULTS_SCHEMA_VERSION);
}

double MonotonicSeconds(const timespec& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// One side's slice; false when the side ended (said) or a stop came.
bool MeasureSlice(int side, uint32_t pair, AbLoadTrial* pTrial, const std::string& loadName) {
  SideChild& child = ab.children[side];
  SliceRecord slice;
  slice.pair = pair;
  slice.side = static_cast<AbSide>(side);
  slice.startSeconds = RunSeconds();
  slice.endSeconds = slice.startSeconds;
  slice.droppedMicrosecs = NAN;
  slice.complete = false;
  const double sliceSeconds = ab.results.protocol.sliceSeconds;
  Json measured;
  Json report;
  std::string reason;
  const double deadline = sliceSeconds + MEASURE_SECONDS + MEASURE_FRAMES * child.longestFrameSeconds;
  const bool sent = Send(side, "measure " + SecondsText(sliceSeconds));
  Answer got = AwaitAnswer(side, "measured", sent ? deadline : SHORT_ANSWER_SECONDS, &measured, &reason);
  if (got == ANSWERED) {
    Send(side, "report");
    got = AwaitAnswer(side, "slice", SHORT_ANSWER_SECONDS, &report, &reason);
  }
  if (got == ANSWERED) {
    try {
      ReadSlice(measured, report, MonotonicSeconds(ab.start), &slice);
      double longest = 0;
      for (double frame : slice.frameMicrosecs) {
        longest = std::max(longest, frame / 1e6);
      }
      child.longestFrameSeconds = std::max(child.longestFrameSeconds, longest);
      AbSetUp& setUp = pTrial->setUp[side];
      if (std::isnan(setUp.trianglesPerFrame)) {
        setUp.trianglesPerFrame = NumberAt(report, "trianglesPerFrame", "slice");
        setUp.verticesPerFrame = NumberAt(report, "verticesPerFrame", "slice");
      }
    } catch (const ResultsProblem& refusal) {
      got = ENDED;
      reason = "answered a slice gridmark cannot read (" + refusal.message + ")" + EndChild(side, {}, false);
    }
  } else {
    slice.endSeconds = RunSeconds();
  }
  pTrial->slices.push_back(std::move(slice));
  if (got != ANSWERED && !StopSignalCaught()) {
    Say(SideLabel(side) + " " + (got == REFUSED ? "refused" : reason.substr(0, reason.find(';')) + " during") +
        " a slice of " + loadName + ", trial " + std::to_string(ab.trial) + " of " +
        std::to_string(ab.results.protocol.trials) + (got == REFUSED ? ": " + reason : reason.substr(reason.find(';'))));
    ab.failed = true;
  }
  return got == ANSWERED && !StopSignalCaught();
}

// The load's pairs, each in an order by a coin from the generator: the
// generator's top bit, not a distribution, so that a seed gives the same
// schedule with every standard library.
bool MeasurePairs(AbLoadTrial* pTrial, const std::string& loadName) {
  const uint32_t pairs = ab.results.protocol.pairsPerLoad;
  for (uint32_t pair = 1; pair <= pairs; ++pair) {
    const int first = (ab.generator() >> 63) == 0 ? SIDE_A : SIDE_B;
    for (int side : {first, 1 - first}) {
      ShowProgress(TerminalText(loadName) + ", pair " + std::to_string(pair) + " of " + std::to_string(pairs) + ", " +
                       AbSideName(static_cast<AbSide>(side)) + " measuring",
                   pair == 1 && side == first);
      if (!MeasureSlice(side, pair, pTrial, loadName)) {
        return false;
      }
    }
  }
  return true;
}

// Warns once a load when its slices hold a frame or two: as much time again
// goes to the dropped frames.
void WarnOfSlowFrames(const AbLoadTrial& trial, const std::string& loadName) {
  std::vector<double> frames;
  for (const SliceRecord& slice : trial.slices) {
    frames.insert(frames.end(), slice.frameMicrosecs.begin(), slice.frameMicrosecs.end());
  }
  if (frames.empty() || ab.trial != 1) {
    return;
  }
  std::nth_element(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2), frames.end());
  const double median = frames[frames.size() / 2] / 1e6;
  const double slice = ab.results.protocol.sliceSeconds;
  if (median * FRAMES_A_SLICE_WARNED > slice) {
    Say(TerminalText(loadName) + "'s frames take " + SecondsText(std::round(median * 100) / 100) + " s: its " +
        SecondsText(slice) + " s slices hold a frame or a few each, and as long again is dropped; --slice=" +
        SecondsText(std::ceil(median * 8)) + " measures it better");
  }
}

// ---------------------------------------------------------------------------
// The schedule

// The loads in an order of their own for the trial: Fisher-Yates on the
// generator's raw bits.
std::vector<size_t> ShuffledLoads() {
  std::vector<size_t> order(ab.loads.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  for (size_t i = order.size(); i > 1; --i) {
    std::swap(order[i - 1], order[ab.generator() % i]);
  }
  return order;
}

AbLoadTrial& TrialOf(AbLoad* pLoad) {
  pLoad->trials.push_back({.trial = ab.trial, .setUp = {}, .failed = "", .slices = {}});
  return pLoad->trials.back();
}

// One trial: fresh sides, the loads in their order, then quit. False when
// the run ends here (a stop, or a side that ended it).
bool RunTrial() {
  bool goesOn = true;
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES && goesOn; ++side) {
    goesOn = StartSide(side);
  }
  if (!goesOn) {
    ab.failed = ab.failed || !StopSignalCaught();
    EndSides();
    return false;
  }
  ab.loadsDone = 0;
  for (const size_t index : ShuffledLoads()) {
    if (!goesOn || StopSignalCaught()) {
      break;
    }
    AbLoad& load = ab.results.loads[index];
    if (ab.leftOut[index]) {
      ab.loadsDone += 1;
      continue;
    }
    ShowProgress(TerminalText(load.name) + ", setting up", false);
    AbLoadTrial& trial = TrialOf(&load);
    if (SetUpOnBoth(index, &load, &trial, &goesOn)) {
      goesOn = MeasurePairs(&trial, load.name);
      WarnOfSlowFrames(trial, load.name);
    }
    ab.loadsDone += 1;
  }
  goesOn = goesOn && !StopSignalCaught();
  EndSides();
  return goesOn;
}

// What every side is started with: the data folder the parent chose and the
// display; everything else comes through the socket. The parent samples the
// machine's conditions itself, once for the run.
std::vector<std::string> ChildArguments(const Options& options) {
  std::vector<std::string> arguments = {"gridmark", AB_SIDE_OPTION, std::string("--data-dir=") + ChosenDataFolder()};
  if (options.displayWidth != 0) {
    arguments.push_back("--display=" + std::to_string(options.displayWidth) + "x" +
                        std::to_string(options.displayHeight));
  }
  const HostSettings& host = options.host;
  arguments.push_back(std::string("--backend=") + host.pBackend);
  if (host.pDevice != nullptr) {
    arguments.push_back(std::string("--device=") + host.pDevice);
  }
  if (host.pConnector != nullptr) {
    arguments.push_back(std::string("--connector=") + host.pConnector);
  }
  if (host.modeWidth != 0) {
    arguments.push_back("--mode=" + std::to_string(host.modeWidth) + "x" + std::to_string(host.modeHeight) +
                        (host.modeRefresh != 0 ? "@" + std::to_string(host.modeRefresh) : ""));
  }
  if (host.windowWidth != 0) {
    arguments.push_back("--windowed=" + std::to_string(host.windowWidth) + "x" + std::to_string(host.windowHeight));
  }
  arguments.push_back("--no-conditions");
  return arguments;
}

AbProtocol ProtocolOf(const BenchmarkOptions& benchmark) {
  AbProtocol protocol;
  protocol.trials = benchmark.trials != 0 ? benchmark.trials : DEFAULT_TRIALS;
  protocol.sliceSeconds = benchmark.sliceSeconds != 0 ? benchmark.sliceSeconds : DEFAULT_SLICE_SECONDS;
  protocol.durationSeconds = benchmark.durationSeconds != 0 ? benchmark.durationSeconds : DEFAULT_AB_DURATION_SECONDS;
  protocol.pairsPerLoad =
      std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(protocol.durationSeconds / protocol.sliceSeconds)));
  const timespec now = MonotonicNow();
  protocol.seed = benchmark.seedGiven ? benchmark.seed
                                      : static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                                            (static_cast<uint64_t>(getpid()) << 48);
  protocol.warmUpSeconds = WARM_UP_SECONDS;
  protocol.warmUpFrames = WARM_UP_FRAMES;
  return protocol;
}

bool Prepare(const Options& options) {
  const BenchmarkOptions& benchmark = options.benchmark;
  AbResults& results = ab.results;
  results = AbResults{};
  results.gridmarkVersion = GRIDMARK_VERSION;
  results.sourceRevision = GRIDMARK_SOURCE_REVISION;
  results.startedAt = IsoTimeUtc(time(nullptr));
  results.standardList = benchmark.pLoadList == nullptr;
  results.loadList = results.standardList ? STANDARD_LOAD_LIST : benchmark.pLoadList;
  results.protocol = ProtocolOf(benchmark);
  for (int side = FIRST_AB_SIDE; side < NUM_AB_SIDES; ++side) {
    std::string problem;
    results.sides[side].name = AbSideName(static_cast<AbSide>(side));
    ParseAssignments(benchmark.pAbEnvironments[side], &results.sides[side].environment, &problem);
  }
  if (!ReadRunLoads(benchmark.pLoadList, &ab.loads)) {
    fprintf(stderr, "gridmark: nothing was run\n");
    return false;
  }
  for (const Load& load : ab.loads) {
    results.loads.push_back({.name = load.name, .keys = load.keys, .settings = {}, .trials = {}});
  }
  ab.leftOut.assign(ab.loads.size(), false);
  if (!ChooseResultsStem(benchmark.pResults, "ab", &ab.stem)) {
    return false;
  }
  ab.pPrometheus = benchmark.pPrometheus;
  ab.childArguments = ChildArguments(options);
  ab.generator.seed(results.protocol.seed);
  ab.progressOnTerminal = isatty(STDERR_FILENO) == 1;
  std::string problem;
  ab.folder = MakePrivateFolder("gridmark-ab", &problem);
  if (ab.folder.empty()) {
    fprintf(stderr, "gridmark: cannot make a temporary folder for the A/B run's sides: %s\n", problem.c_str());
    return false;
  }
  CopyPath(ab.folder, ab.hurriedRemoval.folder);
  // Registered before any child is started, so that a hurried stop runs it
  // after the children are killed.
  GiveBackAtHurriedStop(RemoveFolderAtOnce);
  return true;
}

void PrintHeader() {
  const AbProtocol& protocol = ab.results.protocol;
  fprintf(stderr,
          "gridmark: A/B run of %zu loads, %u trials of fresh sides, %u pairs of %s s slices a load a trial in "
          "random order (seed %llu): %s, %s\n",
          ab.loads.size(), protocol.trials, protocol.pairsPerLoad, SecondsText(protocol.sliceSeconds).c_str(),
          static_cast<unsigned long long>(protocol.seed), SideLabel(SIDE_A).c_str(), SideLabel(SIDE_B).c_str());
}

// The table, the files; the exit status.
int Finish() {
  StatusLineEnd();
  AbResults& results = ab.results;
  results.complete = !ab.failed && !StopSignalCaught();
  bool anySlice = false;
  for (const AbLoad& load : results.loads) {
    for (const AbLoadTrial& trial : load.trials) {
      anySlice = anySlice || !trial.slices.empty();
    }
  }
  if (!anySlice) {
    printf("No slice was measured: no results written.\n");
    return ab.failed ? 1 : 0;
  }
  const SliceComparison comparison = CompareSlices(results);
  PrintSliceComparison(stdout, results, comparison);
  if (!results.complete) {
    printf("Incomplete: the A/B run ended before its last trial; the figures are those of the slices measured.\n");
  }
  const StemWrite written = WriteStemFiles(
      {{".json", AbResultsJson(results)}, {".html", AbReportHtml(results, comparison)}}, ab.stem, false);
  if (!written.complete) {
    return 1;
  }
  printf("Results: %s.json; comparison page: %s.html\n", written.stem.c_str(), written.stem.c_str());
  const bool toolFileWritten = ab.pPrometheus == nullptr || WriteAbPrometheus(ab.pPrometheus, results);
  return ab.failed || !toolFileWritten ? 1 : 0;
}

}  // namespace

int RunAbComparison(const Options& options) {
  if (!Prepare(options)) {
    return 1;
  }
  HoldHurriedStop();
  StatusLineInit();
  PrintHeader();
  // The parent samples the machine for the run, the sides being told not
  // to: one series on the run's clock.
  StartConditions(true);
  ab.start = MonotonicNow();
  for (ab.trial = 1; ab.trial <= ab.results.protocol.trials; ++ab.trial) {
    if (!RunTrial()) {
      break;
    }
  }
  RemoveFolderWithFiles(ab.folder);
  ab.hurriedRemoval.folder[0] = '\0';
  ab.results.conditions = EndConditions();
  const int status = Finish();
  // A stop hurried meanwhile ends the process at the release.
  fflush(stdout);
  ReleaseHurriedStop();
  return status;
}
