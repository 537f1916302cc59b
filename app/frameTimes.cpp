/*
 * Keeps the CPU and GPU time of frames in one shared state: the latest figures for display,
 * running totals, and optionally a record per frame. CPU times are differences between clock
 * readings at successive frame ends, so StartFrameTimes must come before the first EndFrameTimes.
 * GPU results arrive later, tagged with their frame's number, and are matched to the record by it.
 */
#include "app/frameTimes.h"

#include "platform/clock.h"
#include "platform/drmUsage.h"

#include <cmath>

namespace {

struct FrameTimesState {
  timespec threadCpu;
  timespec processCpu;
  TimeSplitShown shown;
  TimeSplitTotals totals;
  std::vector<double>* pRecord;
  uint64_t recordFirstFrame;
  // The DRM engines' busy times when the totals started.
  std::vector<DrmEngineBusy> startBusy;
  timespec start;
};

constexpr const char* PROC_SELF = "/proc/self";

FrameTimesState times = {{0, 0}, {0, 0}, {GPU_TIME_UNKNOWN, NAN, NAN, NAN, NAN}, {0, 0, 0, 0, 0, NAN}, nullptr, 0,
                         {}, {0, 0}};

void TakeGpuTimes() {
  GpuFrameTime gpu;
  while (GpuTimeTakeResult(&gpu)) {
    times.shown.gpuMicrosecs = gpu.microsecs;
    times.totals.gpuFrames += 1;
    times.totals.gpuSeconds += gpu.microsecs / 1e6;
    // Results of frames from before the record may still arrive and must stay out of it; testing
    // that first also keeps the unsigned subtraction from wrapping. With a first frame of 101,
    // frame 103 goes to index 2.
    if (times.pRecord != nullptr && gpu.frame >= times.recordFirstFrame &&
        gpu.frame - times.recordFirstFrame < times.pRecord->size()) {
      (*times.pRecord)[gpu.frame - times.recordFirstFrame] = gpu.microsecs;
    }
  }
}

}  // namespace

void StartFrameTimes() {
  times.threadCpu = ThreadCpuNow();
  times.processCpu = ProcessCpuNow();
  times.totals = {0, 0, 0, 0, 0, NAN};
  times.startBusy = GpuTimeSourceInUse() == GPU_DRM_BUSY ? ReadDrmBusy(PROC_SELF) : std::vector<DrmEngineBusy>();
  times.start = MonotonicNow();
}

FrameTimes EndFrameTimes() {
  const timespec threadCpu = ThreadCpuNow();
  const timespec processCpu = ProcessCpuNow();
  const FrameTimes frame = {GpuTimeFramesPresented(),
                            static_cast<double>(NanosecsBetween(times.threadCpu, threadCpu)) / 1000.0,
                            static_cast<double>(NanosecsBetween(times.processCpu, processCpu)) / 1000.0};
  // The next frame is measured from these readings, so work done after them, such as taking GPU
  // times below, counts towards that frame.
  times.threadCpu = threadCpu;
  times.processCpu = processCpu;
  times.shown.threadCpuMicrosecs = frame.threadCpuMicrosecs;
  times.shown.processCpuMicrosecs = frame.processCpuMicrosecs;
  times.shown.gpuBusyPercent = GpuBusyPercent();
  times.totals.frames += 1;
  times.totals.threadCpuSeconds += frame.threadCpuMicrosecs / 1e6;
  times.totals.processCpuSeconds += frame.processCpuMicrosecs / 1e6;
  TakeGpuTimes();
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
  // TakeGpuTimes writes through this pointer, so *pSplit must stay in place until EndSplitRecord.
  times.pRecord = &pSplit->gpuMicrosecs;
  times.recordFirstFrame = GpuTimeFramesPresented() + 1;
}

void AddToSplitRecord(FrameSplit* pSplit, const FrameTimes& frame) {
  pSplit->threadCpuMicrosecs.push_back(frame.threadCpuMicrosecs);
  pSplit->processCpuMicrosecs.push_back(frame.processCpuMicrosecs);
  // Holds the frame's place until its GPU result comes; it stays NAN if none does.
  pSplit->gpuMicrosecs.push_back(NAN);
}

void EndSplitRecord(FrameSplit* pSplit) {
  // Must run while pRecord is still set, or the last results would miss the record.
  CollectGpuTimes();
  times.pRecord = nullptr;
  pSplit->gpuBusyPercent = TimeSplitTotalsSoFar().gpuBusyPercent;
}

TimeSplitTotals TimeSplitTotalsSoFar() {
  TimeSplitTotals totals = times.totals;
  // Empty unless DRM busy times were read at the start; the percentage then stays NAN.
  if (!times.startBusy.empty()) {
    totals.gpuBusyPercent = BusiestEnginePercent(times.startBusy, ReadDrmBusy(PROC_SELF), SecondsSince(times.start));
  }
  return totals;
}
