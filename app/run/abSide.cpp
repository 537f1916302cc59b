#include "app/run/abSide.h"

#include "app/files/resultsJsonRead.h"
#include "app/files/resultsJsonWrite.h"
#include "app/files/settingsJson.h"
#include "app/loop/loadList.h"
#include "app/loop/measuredPasses.h"
#include "app/loop/renderState.h"
#include "app/records/loadSettings.h"
#include "app/run/benchmarkRun.h"
#include "app/run/systemDescription.h"
#include "app/run/validation.h"
#include "platform/clock.h"
#include "platform/commandSocket.h"
#include "platform/signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using OrderedJson = nlohmann::ordered_json;

// How long a side that a stop cut short waits for the report of its slice.
constexpr double STOPPED_REPORT_SECONDS = 10;
// How long a stopped side waits for its socket's end, to learn whether the
// stop was its parent's death.
constexpr double ORPHAN_CHECK_SECONDS = 1;
// An orphaned side tries this often, this far apart, to remove the private
// folder once the other side's log is gone too.
constexpr int FOLDER_ATTEMPTS = 40;
constexpr long FOLDER_PAUSE_NANOSECS = 50 * 1000 * 1000;
// A side whose parent is gone ends within this, even if the GL holds it.
constexpr unsigned int ORPHAN_SECONDS = 5;
// A slice lasts at most this long (the parent's --slice is at most 60 s).
constexpr double MAX_SLICE_SECONDS = 3600;

struct SideState {
  LineReader commands;
  pid_t parent;
  std::vector<Load> load;  // the load set up, one or none
  RepeatResult slice;      // the last slice measured
  FrameTotals totals;
};

SideState side;

double MonotonicSeconds(const timespec& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

void Reply(const char* pWord, const OrderedJson& data) {
  WriteLine(AB_COMMAND_FD, std::string(pWord) + " " + data.dump());
}

void Fail(const std::string& reason) {
  Reply("failed", OrderedJson{{"reason", reason}});
}

// The parent is gone: nobody else removes what this side leaves in the
// private folder. Its own log goes, then the folder, which only the last
// side to go finds empty.
void LeaveNothingBehind() {
  alarm(ORPHAN_SECONDS);
  char logPath[PATH_MAX];
  const ssize_t length = readlink("/proc/self/fd/1", logPath, sizeof(logPath) - 1);
  if (length > 0) {
    logPath[length] = '\0';
    unlink(logPath);
  }
  // The other side may be a moment behind with its own log: the folder goes
  // with whichever finds it empty.
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof(folder)) == nullptr) {
    return;
  }
  for (int attempt = 0; attempt < FOLDER_ATTEMPTS && rmdir(folder) != 0 && errno == ENOTEMPTY; ++attempt) {
    const timespec pause = {.tv_sec = 0, .tv_nsec = FOLDER_PAUSE_NANOSECS};
    nanosleep(&pause, nullptr);
  }
}

bool ParentGone() {
  return getppid() != side.parent;
}

void SetUp(const std::string& line) {
  std::vector<Load> loads;
  std::vector<LoadListProblem> problems;
  side.load.clear();
  if (!ParseLoadList(line, &loads, &problems) || loads.size() != 1) {
    Fail("not one load: " + (problems.empty() ? line : problems.front().message));
    return;
  }
  const Load& load = loads.front();
  // Warmed up in full whatever the load before left: the slices of both
  // sides start from the same state.
  SetUpLoadSettings(load);
  const std::string whyNot = WhyLoadNotAvailable(load);
  if (!whyNot.empty()) {
    Fail("not available here (" + whyNot + ")");
    return;
  }
  const timespec start = MonotonicNow();
  const LoadSettings settings = TakeLoadSettings(rs);
  const LoadValidation validation = ValidateLoad(load, 1);
  RepeatResult warmUp = {};
  WarmUp(true, start, 1, &warmUp);
  if (PassesStopped()) {
    return;
  }
  side.load = loads;
  Reply("ready", OrderedJson{{"settings", LoadSettingsJson(settings)},
                             {"validation", ValidationJson(validation)},
                             {"warmUpFps", RecentFps()}});
}

void MeasureSlice(const std::string& secondsText) {
  char* pEnd = nullptr;
  const double seconds = strtod(secondsText.c_str(), &pEnd);
  if (*pEnd != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > MAX_SLICE_SECONDS) {
    Fail("no slice of '" + secondsText + "' seconds");
    return;
  }
  if (side.load.empty()) {
    Fail("no load set up to measure");
    return;
  }
  MeasureRule rule = CurrentMeasureRule();
  rule.durationSeconds = seconds;
  SetMeasureRule(rule);
  // The first frame after the pause runs from before it: drawn, not counted.
  const timespec asked = MonotonicNow();
  RepeatResult dropped = {};
  WarmUp(false, asked, 0, &dropped);
  const double droppedMicrosecs = SecondsBetween(asked, LastPresent()) * 1e6;
  side.slice = {};
  side.totals = {};
  if (!PassesStopped()) {
    Measure(side.load.front().name, &side.slice, &side.totals);
  }
  const bool measured = !side.slice.frameMicrosecs.empty();
  Reply("measured", OrderedJson{{"start", measured ? MonotonicSeconds(PhaseStart()) : MonotonicSeconds(asked)},
                                {"end", MonotonicSeconds(LastPresent())},
                                {"frames", side.slice.frameMicrosecs.size()},
                                {"droppedMicrosecs", droppedMicrosecs},
                                {"complete", side.slice.complete}});
}

void ReportSlice() {
  const double frames = static_cast<double>(side.totals.frames);
  Reply("slice", OrderedJson{{"frameMicrosecs", side.slice.frameMicrosecs},
                             {"split", SplitJson(side.slice.split)},
                             {"trianglesPerFrame", frames > 0 ? side.totals.triangles / frames : 0.0},
                             {"verticesPerFrame", frames > 0 ? side.totals.vertices / frames : 0.0},
                             {"keysPressed", side.slice.keysPressed}});
}

// Carries out one command; false when the side is to end.
bool Obey(const std::string& line) {
  const size_t blank = line.find(' ');
  const std::string word = line.substr(0, blank);
  const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (word == "load") {
    SetUp(rest);
  } else if (word == "measure") {
    MeasureSlice(rest);
  } else if (word == "report") {
    ReportSlice();
  } else if (word == "quit") {
    Reply("bye", OrderedJson::object());
    return false;
  } else {
    Fail("unknown command '" + word + "'");
  }
  return !PassesStopped();
}

// A stop cut the slice short: its report is still asked for, and answered.
LineRead AnswerLastReport() {
  std::string line;
  const LineRead read = ReadLine(&side.commands, STOPPED_REPORT_SECONDS, false, &line);
  if (read == LINE_READ && line == "report") {
    ReportSlice();
  }
  return read;
}

// A stop came: passed on by the parent, or the SIGTERM of its death, which
// comes when the thread that started this side ends, while the parent's
// other threads may still hold its process id. Its socket's end tells.
bool StopMeansParentGone(LineRead read, const std::string& line) {
  if (ParentGone()) {
    return true;
  }
  std::string next;
  const bool sliceCut = read == LINE_READ && line.compare(0, 8, "measure ") == 0;
  const LineRead after = sliceCut ? AnswerLastReport() : ReadLine(&side.commands, ORPHAN_CHECK_SECONDS, false, &next);
  return after == LINE_CLOSED || ParentGone();
}

}  // namespace

bool StartedAsAbSide() {
  int type = 0;
  socklen_t length = sizeof(type);
  sockaddr_storage peer = {};
  socklen_t peerLength = sizeof(peer);
  return getsockopt(AB_COMMAND_FD, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM &&
         getpeername(AB_COMMAND_FD, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 && getppid() != 1;
}

int RunAbSide() {
  side.commands = {.fd = AB_COMMAND_FD, .buffer = {}};
  side.parent = getppid();
  StartPasses({.durationSeconds = 1,
               .framesPerRepeat = 0,
               .analyse = false,
               .warmUpSeconds = WARM_UP_SECONDS,
               .warmUpFrames = WARM_UP_FRAMES},
              nullptr);
  PrepareValidation();
  Reply("hello", OrderedJson{{"system", SystemJson(DescribeSystem())}, {"pid", getpid()}});
  std::string line;
  for (;;) {
    const LineRead read = ReadLine(&side.commands, -1, true, &line);
    if (read == LINE_READ && Obey(line)) {
      continue;
    }
    const bool stopped = read == LINE_STOPPED || (read == LINE_READ && PassesStopped());
    if (read == LINE_CLOSED || (stopped && StopMeansParentGone(read, line))) {
      LeaveNothingBehind();
      return 1;
    }
    return read == LINE_READ || read == LINE_STOPPED ? 0 : 1;
  }
}
