#include "app/loop/frameTimes.h"

#include "platform/clock.h"
#include "platform/drmUsage.h"

#include <algorithm>
#include <cmath>

namespace {

struct FrameTimesState {
  timespec threadCpu;
  timespec processCpu;
  // The kernel adds a running thread's time to its process's clock only at
  // its next accounting (a tick, a switch), so over a frame the process's
  // clock can fall short of the rendering thread's own, by tens of
  // microseconds. A frame is given at least its thread's time; what it was
  // given beyond the process's clock is taken back from the frames after,
  // so that the process's total stays its clock's.
  int64_t processOwedNanosecs;
  TimeSplitShown shown;
  TimeSplitTotals totals;
  std::vector<double>* pRecord;
  uint64_t recordFirstFrame;
  // The DRM engines' busy times when the totals started.
  std::vector<DrmEngineBusy> startBusy;
  timespec start;
};

constexpr const char* PROC_SELF = "/proc/self";

FrameTimesState times = {{0, 0}, {0, 0}, 0, {GPU_TIME_UNKNOWN, NAN, NAN, NAN, NAN}, {0, 0, 0, 0, 0, NAN}, nullptr, 0,
                         {}, {0, 0}};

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
  times.totals = {0, 0, 0, 0, 0, NAN};
  times.startBusy = GpuTimeSourceInUse() == GPU_DRM_BUSY ? ReadDrmBusy(PROC_SELF) : std::vector<DrmEngineBusy>();
  times.start = MonotonicNow();
}

FrameTimes EndFrameTimes() {
  const timespec threadCpu = ThreadCpuNow();
  const timespec processCpu = ProcessCpuNow();
  const int64_t threadNanosecs = NanosecsBetween(times.threadCpu, threadCpu);
  const int64_t processNanosecs =
      ProcessNanosecsOfFrame(NanosecsBetween(times.processCpu, processCpu), threadNanosecs);
  const FrameTimes frame = {GpuTimeFramesPresented(), static_cast<double>(threadNanosecs) / 1000.0,
                            static_cast<double>(processNanosecs) / 1000.0};
  times.threadCpu = threadCpu;
  times.processCpu = processCpu;
  times.shown.threadCpuMicrosecs = frame.threadCpuMicrosecs;
  times.shown.processCpuMicrosecs = frame.processCpuMicrosecs;
  times.shown.gpuBusyPercent = GpuBusyPercent();
  times.totals.frames += 1;
  times.totals.threadCpuSeconds += frame.threadCpuMicrosecs / 1e6;
  times.totals.processCpuSeconds += frame.processCpuMicrosecs / 1e6;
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
  TakeGpuTimes();
}

void StartSplitRecord(FrameSplit* pSplit, size_t capacity) {
  pSplit->threadCpuMicrosecs.reserve(capacity);
  pSplit->processCpuMicrosecs.reserve(capacity);
  pSplit->gpuMicrosecs.reserve(capacity);
  StartFrameTimes();
  times.pRecord = &pSplit->gpuMicrosecs;
  times.recordFirstFrame = GpuTimeFramesPresented() + 1;
}

void AddToSplitRecord(FrameSplit* pSplit, const FrameTimes& frame) {
  pSplit->threadCpuMicrosecs.push_back(frame.threadCpuMicrosecs);
  pSplit->processCpuMicrosecs.push_back(frame.processCpuMicrosecs);
  pSplit->gpuMicrosecs.push_back(NAN);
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
