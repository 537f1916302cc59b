#pragma once

// The machine's sensors (platform/sensors.h) sampled on a thread of their
// own, so that a read that blocks (a slow I2C sensor, a thermal zone behind
// ACPI) costs the rendering thread no frame and a stop no wait. The thread
// owns the sensors' files from StartSensorSampling until it ends, and
// touches nothing else: no GL, no settings. The rendering thread takes the
// latest sample when there is a new one, never waiting for it.
//
// While sampling, a sensor whose read takes longer than SLOW_SENSOR_SECONDS
// is dropped, and one that fails to read at two samples in a row is lost:
// each is reported once with the sample that found it.

#include "platform/sensors.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The thread's name, as ps and top show it.
constexpr const char* SAMPLING_THREAD_NAME = "sensors";

struct SensorSample {
  uint32_t number;   // 1 for the first of a run; 0 for none
  timespec takenAt;  // on the monotonic clock, as its reads began
  double loadAverage;
  std::vector<double> values;  // one per SensorDescriptions(); NaN unknown
};

// Finds the sensors (FindSensors; those too slow at once are named in *pSlow),
// takes the first sample on the calling thread and returns it, then starts
// the thread, which samples every intervalSeconds from then on. Waits first
// for the thread of an earlier start to have ended.
SensorSample StartSensorSampling(const char* pSysfsRoot, const char* pProcRoot, double intervalSeconds,
                                 std::vector<std::string>* pSlow);

// Copies the latest sample into *pSample when it is newer than the one
// there (by number) and appends the losses found since the last take to
// *pLosses; false when there is nothing new. Never waits: a sample being
// stored just then is taken at the next call. pSample's values keep their
// room, so that a take allocates nothing.
bool TakeLatestSample(SensorSample* pSample, std::vector<SensorLoss>* pLosses);

// Asks for a sample now and waits at most waitSeconds for it: what the end of
// a run measures in. True when it came in time; false when it did not (a read
// that blocks), and the latest there is then is the end's. Either way takes
// as TakeLatestSample does, waiting for the lock.
bool TakeFinalSample(double waitSeconds, SensorSample* pSample, std::vector<SensorLoss>* pLosses);

// Ends the sampling without waiting: the thread ends, and closes the sensors,
// once a read it may be in has returned. SensorDescriptions() must not be
// used from here on.
void StopSensorSampling();
