#include "app/benchmarkRun.h"

#include "app/displayActions.h"
#include "app/frameLoop.h"
#include "app/keys.h"
#include "app/loadList.h"
#include "app/presentFigures.h"
#include "app/renderState.h"
#include "app/resultsFormats.h"
#include "app/systemDescription.h"
#include "display/host.h"
#include "display/input.h"
#include "display/statusLine.h"
#include "formats/file.h"
#include "platform/clock.h"
#include "sourceRevision.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The frame-time buffer of a timed repeat holds this many times the frames
// the warm-up's rate promises, so that it never grows while frames are
// measured; a repeat that fills it anyway ends there.
constexpr double FRAME_CAPACITY_MARGIN = 4.0;
constexpr size_t MIN_FRAME_CAPACITY = 1024;
// Keys typed during a repeat are recorded up to this many.
constexpr size_t MAX_KEYS_RECORDED = 32;

enum Phase { FIRST_PHASE = 0, WARMING_UP = 0, MEASURING, NUM_PHASES };

// What the frames of a repeat add up to, besides their times.
struct FrameTotals {
  double triangles;
  double vertices;
  uint64_t frames;
};

struct BenchmarkState {
  std::vector<Load> loads;
  std::string loadList;
  bool standardList;
  std::string resultsStem;
  double durationSeconds;    // 0 when framesPerRepeat counts instead
  uint32_t framesPerRepeat;  // 0 when durationSeconds counts instead
  uint32_t repeats;
  bool progressOnTerminal;

  timespec lastPresent;         // when the last pass's frame was presented
  uint32_t lastFrameMicrosecs;  // its frame time, which the next pass spins by and shows
  uint8_t drawnShader;          // the shader of the last frame drawn
  double recentFps;             // of the last warm-up or repeat: sizes the frame-time buffer
  bool stopped;                 // ESC, Ctrl-D or a signal
  bool capacityWarned;

  // Where the run is, for the progress line.
  size_t loadIndex;
  uint32_t repeatIndex;
  Phase phase;
  timespec phaseStart;
};

BenchmarkState bench;

std::string IsoTimeUtc(time_t time) {
  tm utc;
  gmtime_r(&time, &utc);
  char text[32];
  strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// ---------------------------------------------------------------------------
// Progress: a line rewritten in place on a terminal, else a line per repeat.

double SecondsLeft(double elapsedInRepeat) {
  const size_t loadsAfter = bench.loads.size() - bench.loadIndex - 1;
  const double repeatsLeft = static_cast<double>(bench.repeats - bench.repeatIndex - 1);
  const double current = bench.phase == MEASURING ? std::max(0.0, bench.durationSeconds - elapsedInRepeat)
                                                  : bench.durationSeconds;
  return current + repeatsLeft * bench.durationSeconds +
         static_cast<double>(loadsAfter) * (bench.repeats * bench.durationSeconds + WARM_UP_SECONDS);
}

void ShowProgress(float fps, size_t framesMeasured) {
  if (!bench.progressOnTerminal) {
    return;
  }
  char remaining[48];
  if (bench.framesPerRepeat != 0) {
    snprintf(remaining, sizeof(remaining), "frame %zu of %u", framesMeasured, bench.framesPerRepeat);
  } else {
    const int seconds = static_cast<int>(std::ceil(SecondsLeft(SecondsSince(bench.phaseStart))));
    snprintf(remaining, sizeof(remaining), "about %d:%02d left", seconds / 60, seconds % 60);
  }
  char line[200];
  snprintf(line, sizeof(line), "load %zu of %zu: %s, repeat %u of %u, %s, %.1f FPS, %s", bench.loadIndex + 1,
           bench.loads.size(), bench.loads[bench.loadIndex].name.c_str(), bench.repeatIndex + 1, bench.repeats,
           bench.phase == WARMING_UP ? "warming up" : "measuring", static_cast<double>(fps), remaining);
  StatusLineShow(line);
}

// Where standard error is no terminal (a log), one line per repeat.
void ReportRepeat(const RepeatResult& repeat) {
  if (bench.progressOnTerminal || repeat.frameMicrosecs.empty()) {
    return;
  }
  double microsecs = 0;
  for (double frame : repeat.frameMicrosecs) {
    microsecs += frame;
  }
  fprintf(stderr, "gridmark: load %zu of %zu: %s, repeat %u of %u: %zu frames, %.2f FPS\n", bench.loadIndex + 1,
          bench.loads.size(), bench.loads[bench.loadIndex].name.c_str(), bench.repeatIndex + 1, bench.repeats,
          repeat.frameMicrosecs.size(), static_cast<double>(repeat.frameMicrosecs.size()) * 1e6 / microsecs);
}

// ---------------------------------------------------------------------------
// Passes

// One pass of the frame loop; the frame's time runs from the previous pass's
// present to this one's. Keys act as in interactive use, and are noted in
// pRepeat; false when the run is to stop.
bool BenchmarkPass(RepeatResult* pRepeat, FrameTotals* pTotals) {
  if (ShouldTerminate()) {
    bench.stopped = true;
    return false;
  }
  const int32_t key = GetKey();
  if (key != -1) {
    if (!ApplyKey(key)) {
      bench.stopped = true;
      return false;
    }
    if (pRepeat->keysPressed.size() < MAX_KEYS_RECORDED) {
      pRepeat->keysPressed += static_cast<char>(key);
    }
  }
  const FrameFigures figures = DrawPass(bench.lastFrameMicrosecs, {false, false});
  const timespec presented = MonotonicNow();
  const int64_t nanosecs = NanosecsBetween(bench.lastPresent, presented);
  bench.lastPresent = presented;
  bench.lastFrameMicrosecs = static_cast<uint32_t>(std::min<int64_t>(nanosecs / 1000, UINT32_MAX));
  bench.drawnShader = rs.shaderType;
  if (bench.phase == MEASURING) {
    pRepeat->frameMicrosecs.push_back(static_cast<double>(nanosecs) / 1000.0);
    pTotals->triangles += figures.tris;
    pTotals->vertices += figures.verts;
    pTotals->frames += 1;
  }
  ShowProgress(figures.fps, pRepeat->frameMicrosecs.size());
  return true;
}

// Passes until WARM_UP_SECONDS and WARM_UP_FRAMES have gone by; at least one
// pass in any case, so that the first measured frame starts at a present.
void WarmUp(bool full, RepeatResult* pRepeat) {
  bench.phase = WARMING_UP;
  bench.phaseStart = MonotonicNow();
  FrameTotals unused = {0, 0, 0};
  uint32_t frames = 0;
  const uint32_t minimumFrames = full ? WARM_UP_FRAMES : 1;
  const double minimumSeconds = full ? WARM_UP_SECONDS : 0;
  while (frames < minimumFrames || SecondsSince(bench.phaseStart) < minimumSeconds) {
    if (!BenchmarkPass(pRepeat, &unused)) {
      return;
    }
    frames += 1;
  }
  if (full) {
    bench.recentFps = frames / SecondsSince(bench.phaseStart);
  }
}

bool RepeatDone(const RepeatResult& repeat, const timespec& start) {
  if (bench.framesPerRepeat != 0) {
    return repeat.frameMicrosecs.size() >= bench.framesPerRepeat;
  }
  return SecondsBetween(start, bench.lastPresent) >= bench.durationSeconds;
}

size_t FrameCapacity() {
  if (bench.framesPerRepeat != 0) {
    return bench.framesPerRepeat;
  }
  const double expected = bench.recentFps * bench.durationSeconds * FRAME_CAPACITY_MARGIN;
  return std::max(MIN_FRAME_CAPACITY, static_cast<size_t>(std::min(expected, 1e8)));
}

// The measured part of a repeat. Everything it stores into was made
// beforehand: no allocation while frames are measured.
void Measure(RepeatResult* pRepeat, FrameTotals* pTotals) {
  const size_t capacity = FrameCapacity();
  pRepeat->frameMicrosecs.reserve(capacity);
  bench.phase = MEASURING;
  bench.phaseStart = bench.lastPresent;
  BeginPresentSpan(&pRepeat->present, capacity, bench.phaseStart);
  while (!RepeatDone(*pRepeat, bench.phaseStart)) {
    if (pRepeat->frameMicrosecs.size() == capacity) {
      if (!bench.capacityWarned) {
        fprintf(stderr, "\ngridmark: %s ran far faster than in its warm-up; its repeats end after %zu frames\n",
                bench.loads[bench.loadIndex].name.c_str(), capacity);
        bench.capacityWarned = true;
      }
      break;
    }
    if (!BenchmarkPass(pRepeat, pTotals)) {
      EndPresentSpan();
      return;
    }
    CollectPresentFates();
  }
  EndPresentSpan();
  pRepeat->complete = true;
  const double seconds = SecondsBetween(bench.phaseStart, bench.lastPresent);
  bench.recentFps = seconds > 0 ? static_cast<double>(pRepeat->frameMicrosecs.size()) / seconds : bench.recentFps;
}

// ---------------------------------------------------------------------------
// Loads

// The start settings and the display they were measured on; true when that
// took a display rebuild (a framebuffer or multisampling left by a load
// before).
bool ReturnToStartSettings(const Load& load) {
  uint32_t displayWidth = 0;
  uint32_t displayHeight = 0;
  HostGetDisplaySize(&displayWidth, &displayHeight);
  const bool rebuild = rs.multisampling || rs.fbWidth != displayWidth || rs.fbHeight != displayHeight;
  SetStartValues();
  if (load.objectCountGiven) {
    rs.numObjects = load.objectCount;
  }
  RestartSpin();
  if (rebuild) {
    rs.fbWidth = 0;
    rs.fbHeight = 0;
    ResetFramebuffer();
  } else {
    ApplyTextureFilter();
  }
  return rebuild;
}

// Sets the load up as a user would: start settings, then its keys. True when
// a warm-up must follow: the display was rebuilt or the shader changed.
bool SetUpLoad(const Load& load) {
  bool rebuilt = ReturnToStartSettings(load);
  // Every key of a load is one of the table's: the list was checked.
  for (char key : load.keys) {
    ApplyKey(key);
    rebuilt = rebuilt || FindKeyCommand(key)->rebuildsDisplay;
  }
  return rebuilt || rs.shaderType != bench.drawnShader;
}

LoadResult MeasureLoad(const Load& load) {
  LoadResult result = {};
  result.name = load.name;
  result.keys = load.keys;
  FrameTotals totals = {0, 0, 0};
  for (bench.repeatIndex = 0; bench.repeatIndex < bench.repeats && !bench.stopped; ++bench.repeatIndex) {
    const bool warmUpNeeded = SetUpLoad(load);
    if (bench.repeatIndex == 0) {
      result.settings = TakeLoadSettings(rs);
    }
    RepeatResult repeat = {{}, false, "", {}};
    repeat.keysPressed.reserve(MAX_KEYS_RECORDED);
    WarmUp(bench.repeatIndex == 0 || warmUpNeeded, &repeat);
    if (!bench.stopped) {
      Measure(&repeat, &totals);
    }
    ReportRepeat(repeat);
    if (!repeat.frameMicrosecs.empty()) {
      result.repeats.push_back(std::move(repeat));
    }
  }
  if (totals.frames > 0) {
    result.trianglesPerFrame = totals.triangles / static_cast<double>(totals.frames);
    result.verticesPerFrame = totals.vertices / static_cast<double>(totals.frames);
  }
  return result;
}

RunResults RunHeader() {
  RunResults results = {};
  results.gridmarkVersion = GRIDMARK_VERSION;
  results.sourceRevision = GRIDMARK_SOURCE_REVISION;
  results.startedAt = IsoTimeUtc(time(nullptr));
  results.loadList = bench.loadList;
  results.standardList = bench.standardList;
  results.loadsInList = static_cast<uint32_t>(bench.loads.size());
  results.durationSeconds = bench.durationSeconds;
  results.framesPerRepeat = bench.framesPerRepeat;
  results.repeats = bench.repeats;
  results.warmUpSeconds = WARM_UP_SECONDS;
  results.warmUpFrames = WARM_UP_FRAMES;
  results.system = DescribeSystem();
  return results;
}

// ", .csv or .html": the files that go beside the JSON that --results names.
std::string OtherResultsExtensions() {
  std::string others;
  const size_t count = std::size(resultsFormats);
  for (size_t i = 1; i < count; ++i) {
    others += (i + 1 == count ? " or " : ", ") + std::string(resultsFormats[i].pExtension);
  }
  return others;
}

// The stem of the results files, checked before the run: a named one must
// be free and its folder writable.
bool ChooseResultsStem(const char* pResults) {
  if (pResults == nullptr) {
    bench.resultsStem = FreeResultsStem(DefaultResultsStem("results", time(nullptr)));
  } else {
    const std::string path = pResults;
    bench.resultsStem = path.substr(0, path.size() - 5);
    if (AnyResultsFileExists(bench.resultsStem)) {
      fprintf(stderr, "gridmark: %s%s exists; results are never written over a file: name another\n", pResults,
              OtherResultsExtensions().c_str());
      return false;
    }
  }
  const std::string folder = FolderOf(bench.resultsStem);
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    fprintf(stderr, "gridmark: the results cannot be written into %s: %s\n", folder.c_str(), strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int PrepareBenchmark(const BenchmarkOptions& benchmark, uint32_t framesPerRepeat) {
  bench.standardList = benchmark.pLoadList == nullptr;
  bench.loadList = bench.standardList ? STANDARD_LOAD_LIST : benchmark.pLoadList;
  bench.framesPerRepeat = framesPerRepeat;
  bench.durationSeconds =
      framesPerRepeat != 0 ? 0 : benchmark.durationSeconds != 0 ? benchmark.durationSeconds : DEFAULT_DURATION_SECONDS;
  bench.repeats = benchmark.repeats != 0 ? benchmark.repeats : DEFAULT_REPEATS;
  // The standard list is one of gridmark's data files; a user's list is
  // named from the working directory.
  if (!ReadLoadList(bench.standardList ? DATA_FOLDER : WORKING_FOLDER, bench.loadList.c_str(), &bench.loads)) {
    fprintf(stderr, "gridmark: nothing was run\n");
    return 1;
  }
  return ChooseResultsStem(benchmark.pResults) ? -1 : 1;
}

int RunBenchmark() {
  bench.progressOnTerminal = isatty(STDERR_FILENO) == 1;
  bench.drawnShader = rs.shaderType;
  RunResults results = RunHeader();
  bench.lastPresent = MonotonicNow();
  for (bench.loadIndex = 0; bench.loadIndex < bench.loads.size() && !bench.stopped; ++bench.loadIndex) {
    LoadResult load = MeasureLoad(bench.loads[bench.loadIndex]);
    if (!load.repeats.empty()) {
      results.loads.push_back(std::move(load));
    }
  }
  StatusLineEnd();
  results.complete = !bench.stopped;
  results.present = TakeRunPresent();
  if (results.loads.empty()) {
    printf("Stopped before a frame was measured: no results written.\n");
    return 0;
  }
  ComputeResultStatistics(&results);
  PrintResultsTable(stdout, results);
  const std::string stem = WriteResultsFiles(results, bench.resultsStem);
  if (stem.empty()) {
    return 1;
  }
  printf("Results: %s\n", ResultsFilesText(stem).c_str());
  return 0;
}
