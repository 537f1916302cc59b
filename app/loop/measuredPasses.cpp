#include "app/loop/measuredPasses.h"

#include "app/figures/loadAnalysis.h"
#include "app/loop/conditions.h"
#include "app/loop/displayActions.h"
#include "app/loop/frameLoop.h"
#include "app/loop/frameTimes.h"
#include "app/loop/keys.h"
#include "app/loop/presentSpans.h"
#include "app/loop/renderState.h"
#include "display/host.h"
#include "display/input.h"
#include "platform/clock.h"
#include "platform/signals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The frame-time buffer of a timed repeat holds this many times the frames
// the warm-up's rate promises, so that it never grows while frames are
// measured; a repeat that fills it anyway ends there.
constexpr double FRAME_CAPACITY_MARGIN = 4.0;
constexpr size_t MIN_FRAME_CAPACITY = 1024;
// Keys typed during a repeat are recorded up to this many.
constexpr size_t MAX_KEYS_RECORDED = 32;
// Pauses of a repeat noted without an allocation; more are noted all the same.
constexpr size_t PAUSES_NOTED = 8;

struct PassesState {
  MeasureRule rule;
  ShowPassProgress pShowProgress;
  timespec lastPresent;         // when the last pass's frame was presented
  uint32_t lastFrameMicrosecs;  // its frame time, which the next pass spins by and shows
  uint8_t drawnShader;          // the shader of the last frame drawn
  double recentFps;             // of the load's last warm-up or repeat: sizes the frame-time buffer
  bool stopped;                 // ESC, Ctrl-D or a signal
  bool capacityWarned;
  bool workSincePresent;  // the next repeat starts at a present after it
  // Of the repeat being measured: the frames, by their place, that span a
  // pause, left out once it ends.
  std::vector<size_t> pausedFrames;
  PassPhase phase;
  timespec phaseStart;
};

PassesState passes;

// The frames that span a pause go, in every list that holds a value per
// frame. The GPU's work of the frame before was in flight while the paused
// one was issued, so its GPU time may hold the pause too: it is unknown.
void LeaveOutPausedFrames(RepeatResult* pRepeat) {
  FrameSplit& split = pRepeat->split;
  for (const size_t frame : passes.pausedFrames) {
    if (frame > 0 && frame - 1 < split.gpuMicrosecs.size()) {
      split.gpuMicrosecs[frame - 1] = NAN;
    }
  }
  for (std::vector<double>* pList : {&pRepeat->frameMicrosecs, &split.threadCpuMicrosecs, &split.processCpuMicrosecs,
                                     &split.gpuMicrosecs, &split.waitMicrosecs, &split.waitCpuMicrosecs}) {
    for (auto at = passes.pausedFrames.rbegin(); at != passes.pausedFrames.rend(); ++at) {
      if (*at < pList->size()) {
        pList->erase(pList->begin() + static_cast<std::ptrdiff_t>(*at));
      }
    }
  }
  passes.pausedFrames.clear();
}

size_t FrameCapacity() {
  if (passes.rule.framesPerRepeat != 0) {
    return passes.rule.framesPerRepeat;
  }
  const double expected = passes.recentFps * passes.rule.durationSeconds * FRAME_CAPACITY_MARGIN;
  return std::max(MIN_FRAME_CAPACITY, static_cast<size_t>(std::min(expected, 1e8)));
}

// Under --analyse a measurement ends as soon as it has its minimum frames
// and seconds, --duration being its cap. A pause counts neither as frames
// nor as time measured.
bool RepeatDone(const RepeatResult& repeat, const timespec& start) {
  const size_t frames = repeat.frameMicrosecs.size() - passes.pausedFrames.size();
  if (passes.rule.framesPerRepeat != 0) {
    return frames >= passes.rule.framesPerRepeat;
  }
  const double seconds = SecondsBetween(start, passes.lastPresent) - repeat.pausedSeconds;
  const bool enough = frames >= ANALYSIS_MIN_FRAMES && seconds >= ANALYSIS_MIN_SECONDS;
  return (passes.rule.analyse && enough) || seconds >= passes.rule.durationSeconds;
}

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

}  // namespace

void StartPasses(const MeasureRule& rule, ShowPassProgress pShowProgress) {
  passes.rule = rule;
  passes.pShowProgress = pShowProgress;
  passes.lastPresent = MonotonicNow();
  passes.lastFrameMicrosecs = 0;
  passes.drawnShader = rs.shaderType;
  passes.recentFps = 0;
  passes.stopped = false;
  passes.capacityWarned = false;
  passes.workSincePresent = false;
  passes.phase = WARMING_UP;
  passes.phaseStart = passes.lastPresent;
}

void SetMeasureRule(const MeasureRule& rule) {
  passes.rule = rule;
}

const MeasureRule& CurrentMeasureRule() {
  return passes.rule;
}

bool BenchmarkPass(RepeatResult* pRepeat, FrameTotals* pTotals) {
  if (ShouldTerminate()) {
    passes.stopped = true;
    return false;
  }
  const int32_t key = GetKey();
  if (key != -1) {
    if (!ApplyKey(key)) {
      passes.stopped = true;
      return false;
    }
    if (pRepeat->keysPressed.size() < MAX_KEYS_RECORDED) {
      pRepeat->keysPressed += static_cast<char>(key);
    }
  }
  PassResult pass = {};
  if (!DrawPass(passes.lastFrameMicrosecs, {.printOverlay = false, .mirrorStatus = false}, &pass)) {
    passes.stopped = true;
    return false;
  }
  const FrameFigures& figures = pass.figures;
  const timespec presented = MonotonicNow();
  // Taken every pass, so that a pause before the measured frames is not
  // laid on the first of them.
  const bool paused = TakeContinuedCount() > 0;
  const int64_t nanosecs = NanosecsBetween(passes.lastPresent, presented);
  passes.lastPresent = presented;
  passes.workSincePresent = false;
  TickConditions();
  passes.lastFrameMicrosecs = static_cast<uint32_t>(std::min<int64_t>(nanosecs / 1000, UINT32_MAX));
  passes.drawnShader = rs.shaderType;
  if (passes.phase == MEASURING) {
    // The frame keeps its place until the repeat ends: the GPU's time of each
    // frame comes in later, by that place.
    if (paused) {
      passes.pausedFrames.push_back(pRepeat->frameMicrosecs.size());
      pRepeat->pausedSeconds += static_cast<double>(nanosecs) / 1e9;
      pRepeat->pauses += 1;
    } else {
      pTotals->triangles += figures.tris;
      pTotals->vertices += figures.verts;
      pTotals->frames += 1;
    }
    pRepeat->frameMicrosecs.push_back(static_cast<double>(nanosecs) / 1000.0);
    AddToSplitRecord(&pRepeat->split, pass.times);
  }
  if (passes.pShowProgress != nullptr) {
    passes.pShowProgress(figures.fps, pRepeat->frameMicrosecs.size());
  }
  return true;
}

void WarmUp(bool full, const timespec& since, uint32_t framesDrawn, RepeatResult* pRepeat) {
  passes.phase = WARMING_UP;
  passes.phaseStart = since;
  FrameTotals unused;
  uint32_t frames = framesDrawn;
  const uint32_t minimumFrames = std::max(full ? passes.rule.warmUpFrames : 1, framesDrawn + 1);
  const double minimumSeconds = full ? passes.rule.warmUpSeconds : 0;
  while (frames < minimumFrames || SecondsSince(passes.phaseStart) < minimumSeconds) {
    if (!BenchmarkPass(pRepeat, &unused)) {
      return;
    }
    frames += 1;
  }
  if (full) {
    passes.recentFps = frames / SecondsSince(passes.phaseStart);
  }
}

void Measure(const std::string& loadName, RepeatResult* pRepeat, FrameTotals* pTotals) {
  const size_t capacity = FrameCapacity();
  pRepeat->frameMicrosecs.reserve(capacity);
  pRepeat->keysPressed.reserve(MAX_KEYS_RECORDED);
  passes.pausedFrames.clear();
  passes.pausedFrames.reserve(PAUSES_NOTED);
  StartSplitRecord(&pRepeat->split, capacity);
  passes.phase = MEASURING;
  passes.phaseStart = passes.lastPresent;
  BeginPresentSpan(&pRepeat->present, capacity, passes.phaseStart);
  while (!RepeatDone(*pRepeat, passes.phaseStart)) {
    if (pRepeat->frameMicrosecs.size() == capacity) {
      if (!passes.capacityWarned) {
        fprintf(stderr, "\ngridmark: %s ran far faster than in its warm-up; its repeats end after %zu frames\n",
                loadName.c_str(), capacity);
        passes.capacityWarned = true;
      }
      break;
    }
    if (!BenchmarkPass(pRepeat, pTotals)) {
      EndPresentSpan();
      EndSplitRecord(&pRepeat->split);
      LeaveOutPausedFrames(pRepeat);
      return;
    }
    CollectPresentFates();
  }
  EndPresentSpan();
  EndSplitRecord(&pRepeat->split);
  LeaveOutPausedFrames(pRepeat);
  pRepeat->complete = true;
  const double seconds = SecondsBetween(passes.phaseStart, passes.lastPresent) - pRepeat->pausedSeconds;
  passes.recentFps = seconds > 0 ? static_cast<double>(pRepeat->frameMicrosecs.size()) / seconds : passes.recentFps;
}

bool SetUpLoad(const Load& load) {
  return SetUpLoadSettings(load) || rs.shaderType != passes.drawnShader;
}

bool SetUpLoadSettings(const Load& load) {
  // The load before may have rendered at another pace: a stop in this one's
  // first frame must not find its parts sized by the other's.
  HostPaceNewLoad();
  bool rebuilt = ReturnToStartSettings(load);
  // Every key of a load is one of the table's: the list was checked.
  for (char key : load.keys) {
    ApplyKey(key);
    rebuilt = rebuilt || FindKeyCommand(key)->rebuildsDisplay;
  }
  rs.sceneWidth = load.sceneWidth;
  rs.sceneHeight = load.sceneHeight;
  // The load's settings are those its keys ask for, multisampling too where
  // P left it off for want of it: the layer stays single-sampled, the load is
  // not available to measure (WhyLoadNotAvailable), and its check and its
  // reference are those of the multisampled load it is.
  rs.multisampling = KeysTurnMultisamplingOn(load.keys);
  return rebuilt;
}

std::string WhyLoadNotAvailable(const Load& load) {
  return KeysTurnMultisamplingOn(load.keys) && !HostLayerMultisampled() ? MULTISAMPLING_NOT_OFFERED : "";
}

bool PassesStopped() {
  return passes.stopped;
}

void StopPasses() {
  passes.stopped = true;
}

PassPhase CurrentPassPhase() {
  return passes.phase;
}

timespec PhaseStart() {
  return passes.phaseStart;
}

timespec LastPresent() {
  return passes.lastPresent;
}

double RecentFps() {
  return passes.recentFps;
}

void SetRecentFps(double fps) {
  passes.recentFps = fps;
}

void NoteWorkBetweenPasses() {
  passes.workSincePresent = true;
}

bool WorkSinceLastPresent() {
  return passes.workSincePresent;
}

double RepeatFps(const RepeatResult& repeat) {
  double microsecs = 0;
  for (double frame : repeat.frameMicrosecs) {
    microsecs += frame;
  }
  return static_cast<double>(repeat.frameMicrosecs.size()) * 1e6 / microsecs;
}
