#include "platform/sensorSampling.h"

#include "platform/clock.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Shared between the rendering thread and the sampling thread: every field
// under the mutex but latestNumber, which lets a take see there is nothing
// new without locking.
struct SamplingState {
  std::mutex mutex;
  std::condition_variable wake;     // the thread: a sample asked for, or the end
  std::condition_variable sampled;  // a sample stored, or the thread ended
  bool threadRunning = false;       // until it has closed the sensors
  bool stopAsked = false;
  bool sampleAsked = false;
  SteadyClock::duration interval{};
  SensorSample latest = {};
  std::vector<SensorLoss> losses;  // found since the last take
  std::atomic<uint32_t> latestNumber{0};
};

// Never destroyed: the thread may still be inside a read while the process
// exits.
SamplingState& sampling = *new SamplingState;

void Sample(SensorSample* pSample, std::vector<SensorLoss>* pLosses) {
  pSample->number += 1;
  pSample->takenAt = MonotonicNow();
  ReadSensors(pSample->values.data(), pLosses);
  pSample->loadAverage = ReadLoadAverage();
}

// Holds the lock when it returns.
void Store(const SensorSample& sample, std::vector<SensorLoss>* pLosses, std::unique_lock<std::mutex>* pLock) {
  pLock->lock();
  sampling.latest.number = sample.number;
  sampling.latest.takenAt = sample.takenAt;
  sampling.latest.loadAverage = sample.loadAverage;
  sampling.latest.values = sample.values;
  sampling.losses.insert(sampling.losses.end(), pLosses->begin(), pLosses->end());
  pLosses->clear();
  sampling.latestNumber.store(sample.number, std::memory_order_release);
  sampling.sampled.notify_all();
}

// Samples at a steady cadence, or at once when asked, until asked to stop.
// The reads happen without the lock, so that nobody waits for them.
void SampleUntilStopped(SensorSample sample) {
  pthread_setname_np(pthread_self(), SAMPLING_THREAD_NAME);
  std::vector<SensorLoss> losses;
  std::unique_lock<std::mutex> lock(sampling.mutex);
  SteadyClock::time_point next = SteadyClock::now() + sampling.interval;
  for (;;) {
    sampling.wake.wait_until(lock, next, [] { return sampling.stopAsked || sampling.sampleAsked; });
    if (sampling.stopAsked) {
      break;
    }
    sampling.sampleAsked = false;
    lock.unlock();
    Sample(&sample, &losses);
    Store(sample, &losses, &lock);
    // A sample that ran long (a slow sensor before it was dropped) moves the
    // cadence on rather than making up for it with samples in a row.
    const SteadyClock::time_point now = SteadyClock::now();
    next = std::max(next + sampling.interval, now);
  }
  lock.unlock();
  CloseSensors();
  lock.lock();
  sampling.threadRunning = false;
  sampling.sampled.notify_all();
}

// Signals go to the other threads: the stop signals' handler and the waits
// they break belong to the rendering thread. False when no thread could be
// had: the run then keeps its first sample.
bool StartThread(const SensorSample& first) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  bool started = true;
  try {
    std::thread(SampleUntilStopped, first).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

// Takes what is stored, the lock held.
void TakeStored(SensorSample* pSample, std::vector<SensorLoss>* pLosses) {
  pSample->number = sampling.latest.number;
  pSample->takenAt = sampling.latest.takenAt;
  pSample->loadAverage = sampling.latest.loadAverage;
  pSample->values = sampling.latest.values;
  pLosses->insert(pLosses->end(), sampling.losses.begin(), sampling.losses.end());
  sampling.losses.clear();
}

}  // namespace

SensorSample StartSensorSampling(const char* pSysfsRoot, const char* pProcRoot, double intervalSeconds,
                                 std::vector<std::string>* pSlow) {
  std::unique_lock<std::mutex> lock(sampling.mutex);
  sampling.sampled.wait(lock, [] { return !sampling.threadRunning; });
  FindSensors(pSysfsRoot, pProcRoot, pSlow);
  SensorSample first = {.number = 0, .takenAt = {}, .loadAverage = NAN, .values = {}};
  first.values.assign(SensorDescriptions().size(), NAN);
  std::vector<SensorLoss> losses;
  Sample(&first, &losses);
  sampling.latest = first;
  sampling.losses = std::move(losses);
  sampling.latestNumber.store(first.number, std::memory_order_release);
  sampling.interval = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(intervalSeconds));
  sampling.stopAsked = false;
  sampling.sampleAsked = false;
  sampling.threadRunning = StartThread(first);
  if (!sampling.threadRunning) {
    CloseSensors();
  }
  return first;
}

bool TakeLatestSample(SensorSample* pSample, std::vector<SensorLoss>* pLosses) {
  if (sampling.latestNumber.load(std::memory_order_acquire) == pSample->number) {
    return false;
  }
  std::unique_lock<std::mutex> lock(sampling.mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    return false;
  }
  TakeStored(pSample, pLosses);
  return true;
}

bool TakeFinalSample(double waitSeconds, SensorSample* pSample, std::vector<SensorLoss>* pLosses) {
  std::unique_lock<std::mutex> lock(sampling.mutex);
  const uint32_t asked = sampling.latest.number;
  if (sampling.threadRunning && !sampling.stopAsked) {
    sampling.sampleAsked = true;
    sampling.wake.notify_one();
    sampling.sampled.wait_for(lock, std::chrono::duration<double>(waitSeconds),
                              [asked] { return sampling.latest.number != asked || !sampling.threadRunning; });
  }
  if (sampling.latest.number != pSample->number) {
    TakeStored(pSample, pLosses);
  }
  return sampling.latest.number != asked;
}

void StopSensorSampling() {
  const std::lock_guard<std::mutex> lock(sampling.mutex);
  sampling.stopAsked = true;
  sampling.wake.notify_one();
}
