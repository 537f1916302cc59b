#include "app/loop/frameTimes.h"

#include "display/host.h"
#include "platform/clock.h"
#include "platform/drmUsage.h"

#include <algorithm>
#include <cmath>

namespace {

struct FrameTimesState {
  timespec threadCpu = {};
  timespec processCpu = {};
  // The kernel adds a running thread's time to its process's clock only at
  // its next accounting (a tick, a switch), so over a frame the process's
  // clock can fall short of the rendering thread's own, by tens of
  // microseconds. A frame is given at least its thread's time; what it was
  // given beyond the process's clock is taken back from the frames after,
  // so that the process's total stays its clock's.
  int64_t processOwedNanosecs = 0;
  HostWaitTimes waits = {};  // at the end of the last frame
  bool gaveWay = false;      // the timer query had given way when last looked at
  TimeSplitShown shown;
  TimeSplitTotals totals;
  std::vector<double>* pRecord = nullptr;
  uint64_t recordFirstFrame = 0;
  // The DRM engines' busy times when the totals started.
  std::vector<DrmEngineBusy> startBusy;
  timespec start = {};
};

constexpr const char* PROC_SELF = "/proc/self";

FrameTimesState times;

// The DRM busy totals count from now, where the source in use is DRM busy
// time.
void StartDrmTotals() {
  times.startBusy = GpuTimeSourceInUse() == GPU_DRM_BUSY ? ReadDrmBusy(PROC_SELF) : std::vector<DrmEngineBusy>();
  times.start = MonotonicNow();
}

// Where the timer query gave way since the last look, the stretch's GPU
// figure starts again from here with the next source: the timer's times
// taken so far no longer count. (No timer time comes in after it; the ones
// a split record took are its owner's to drop.)
void NoticeGivingWay() {
  const bool gaveWay = GpuTimeJudgedSoFar().gaveWay;
  if (gaveWay == times.gaveWay) {
    return;
  }
  times.gaveWay = gaveWay;
  times.totals.gpuFrames = 0;
  times.totals.gpuSeconds = 0;
  times.totals.framesBeforeGivingWay = times.totals.frames;
  times.shown.gpuMicrosecs = NAN;
  StartDrmTotals();
}

int64_t WaitNanosecs(const HostWaitTimes& waits) {
  return waits.presentNanosecs + waits.fenceNanosecs;
}

int64_t WaitCpuNanosecs(const HostWaitTimes& waits) {
  return waits.presentCpuNanosecs + waits.fenceCpuNanosecs;
}

void TakeGpuTimes() {
  GpuFrameTime gpu;
  while (GpuTimeTakeResult(&gpu)) {
    times.shown.gpuMicrosecs = gpu.microsecs;
    times.totals.gpuFrames += 1;
    times.totals.gpuSeconds += gpu.microsecs / 1e6;
    if (times.pRecord != nullptr && gpu.frame >= times.recordFirstFrame &&
        gpu.frame - times.recordFirstFrame < times.pRecord->size()) {
      (*times.pRecord)[gpu.frame - times.recordFirstFrame] = gpu.microsecs;
    }
  }
}

int64_t ProcessNanosecsOfFrame(int64_t processNanosecs, int64_t threadNanosecs) {
  const int64_t owed = processNanosecs - times.processOwedNanosecs;
  const int64_t given = std::max(owed, threadNanosecs);
  times.processOwedNanosecs = given - owed;
  return given;
}

}  // namespace

void StartFrameTimes() {
  times.threadCpu = ThreadCpuNow();
  times.processCpu = ProcessCpuNow();
  times.processOwedNanosecs = 0;
  times.waits = HostWaitTimesSoFar();
  times.gaveWay = GpuTimeJudgedSoFar().gaveWay;
  times.totals = {};
  StartDrmTotals();
}

FrameTimes EndFrameTimes() {
  const timespec threadCpu = ThreadCpuNow();
  const timespec processCpu = ProcessCpuNow();
  const HostWaitTimes waits = HostWaitTimesSoFar();
  const int64_t threadNanosecs = NanosecsBetween(times.threadCpu, threadCpu);
  const int64_t processNanosecs =
      ProcessNanosecsOfFrame(NanosecsBetween(times.processCpu, processCpu), threadNanosecs);
  // The waits' CPU time lies within the thread's since the last frame; the
  // clocks' steps aside, never more than all of it, so that the work left
  // is never below 0.
  const int64_t waitCpuNanosecs = std::min(WaitCpuNanosecs(waits) - WaitCpuNanosecs(times.waits), threadNanosecs);
  const FrameTimes frame = {
      .frame = GpuTimeFramesPresented(),
      .threadCpuMicrosecs = static_cast<double>(threadNanosecs) / 1000.0,
      .processCpuMicrosecs = static_cast<double>(processNanosecs) / 1000.0,
      .waitMicrosecs = static_cast<double>(WaitNanosecs(waits) - WaitNanosecs(times.waits)) / 1000.0,
      .waitCpuMicrosecs = static_cast<double>(waitCpuNanosecs) / 1000.0};
  times.threadCpu = threadCpu;
  times.processCpu = processCpu;
  times.waits = waits;
  times.shown.threadCpuMicrosecs = frame.threadCpuMicrosecs;
  times.shown.processCpuMicrosecs = frame.processCpuMicrosecs;
  times.shown.gpuBusyPercent = GpuBusyPercent();
  times.totals.frames += 1;
  times.totals.threadCpuSeconds += frame.threadCpuMicrosecs / 1e6;
  times.totals.processCpuSeconds += frame.processCpuMicrosecs / 1e6;
  times.totals.waitSeconds += frame.waitMicrosecs / 1e6;
  times.totals.waitCpuSeconds += frame.waitCpuMicrosecs / 1e6;
  NoticeGivingWay();
  // A frame's GPU time can be there as soon as it is presented: while a
  // record is open, it is taken once the frame has its place there.
  if (times.pRecord == nullptr) {
    TakeGpuTimes();
  }
  return frame;
}

TimeSplitShown ShownTimeSplit() {
  TimeSplitShown shown = times.shown;
  shown.source = GpuTimeSourceInUse();
  return shown;
}

void CollectGpuTimes() {
  GpuTimeWaitForFrames();
  NoticeGivingWay();
  TakeGpuTimes();
}

void StartSplitRecord(FrameSplit* pSplit, size_t capacity) {
  pSplit->threadCpuMicrosecs.reserve(capacity);
  pSplit->processCpuMicrosecs.reserve(capacity);
  pSplit->gpuMicrosecs.reserve(capacity);
  pSplit->waitMicrosecs.reserve(capacity);
  pSplit->waitCpuMicrosecs.reserve(capacity);
  StartFrameTimes();
  times.pRecord = &pSplit->gpuMicrosecs;
  times.recordFirstFrame = GpuTimeFramesPresented() + 1;
}

void AddToSplitRecord(FrameSplit* pSplit, const FrameTimes& frame) {
  pSplit->threadCpuMicrosecs.push_back(frame.threadCpuMicrosecs);
  pSplit->processCpuMicrosecs.push_back(frame.processCpuMicrosecs);
  pSplit->gpuMicrosecs.push_back(NAN);
  pSplit->waitMicrosecs.push_back(frame.waitMicrosecs);
  pSplit->waitCpuMicrosecs.push_back(frame.waitCpuMicrosecs);
  TakeGpuTimes();
}

void EndSplitRecord(FrameSplit* pSplit) {
  CollectGpuTimes();
  times.pRecord = nullptr;
  pSplit->gpuBusyPercent = TimeSplitTotalsSoFar().gpuBusyPercent;
}

TimeSplitTotals TimeSplitTotalsSoFar() {
  TimeSplitTotals totals = times.totals;
  if (!times.startBusy.empty()) {
    totals.gpuBusyPercent = BusiestEnginePercent(times.startBusy, ReadDrmBusy(PROC_SELF), SecondsSince(times.start));
  }
  return totals;
}
