/*
 * Derives a run's figures from its raw frame times and answers questions about its loads, such as
 * which were paused, disturbed by keys or capped by the display. ComputeResultStatistics fills the
 * records in place, from repeats to loads to the score, and then lets the conditions, stress and
 * drift figures add theirs. RepeatFps and the queries on the display read what it stored, so they
 * need it to have run; the queries on pauses and keys read the raw repeats.
 */
#include "app/figures/runFigures.h"

#include "app/figures/conditionsFigures.h"
#include "app/figures/drift.h"
#include "app/figures/frameStatistics.h"
#include "app/figures/numberText.h"
#include "app/figures/presentFigures.h"
#include "app/figures/splitStatistics.h"
#include "app/figures/stressFigures.h"

std::vector<double> RepeatFps(const LoadResult& load) {
  std::vector<double> rates;
  for (const FrameStatistics& repeat : load.repeatStatistics) {
    rates.push_back(repeat.meanFps);
  }
  return rates;
}

namespace {

std::vector<double> AllFrameMicrosecs(const LoadResult& load) {
  std::vector<double> times;
  for (const RepeatResult& repeat : load.repeats) {
    times.insert(times.end(), repeat.frameMicrosecs.begin(), repeat.frameMicrosecs.end());
  }
  return times;
}

// The display's side of a load: its repeats' spans and the capped verdict.
LoadPresent ComputeLoadPresentOf(const LoadResult& load, const RunPresent& run) {
  std::vector<const PresentSpan*> spans;
  for (const RepeatResult& repeat : load.repeats) {
    // Pointers into the load's own repeats, which hold still for the length of the call.
    spans.push_back(&repeat.present);
  }
  return ComputeLoadPresent(spans, AllFrameMicrosecs(load), run);
}

}  // namespace

std::string LoadsCappedByTheDisplay(const RunResults& results) {
  std::string names;
  for (const LoadResult& load : results.loads) {
    if (load.present.cap == CAPPED_AT_REFRESH) {
      names += (names.empty() ? "" : ", ") + load.name;
    }
  }
  return names;
}

bool RunReportsFramesShown(const RunResults& results) {
  for (const LoadResult& load : results.loads) {
    if (load.present.reported) {
      return true;
    }
  }
  return false;
}

std::string PausedText(const RepeatResult& repeat) {
  const std::string seconds = FormatNumber("%.1f s", repeat.pausedSeconds);
  return repeat.pauses == 1 ? "paused by a stop signal for " + seconds + "; that frame is left out"
                            : "paused " + std::to_string(repeat.pauses) + " times by a stop signal, for " + seconds +
                                  " in all; those frames are left out";
}

std::string PausedRepeats(const RunResults& results) {
  std::string repeats;
  for (const LoadResult& load : results.loads) {
    for (size_t i = 0; i < load.repeats.size(); ++i) {
      if (load.repeats[i].pauses > 0) {
        // Repeats are numbered from 1 in the text, while the index counts from 0.
        repeats += (repeats.empty() ? "" : ", ") + load.name + "'s repeat " + std::to_string(i + 1) + " for " +
                   FormatNumber("%.1f s", load.repeats[i].pausedSeconds);
      }
    }
  }
  return repeats;
}

std::string LoadsWithKeysPressed(const RunResults& results) {
  std::string names;
  for (const LoadResult& load : results.loads) {
    bool pressed = false;
    for (const RepeatResult& repeat : load.repeats) {
      // One repeat with a key press is enough to name the load, and it is named once however many
      // repeats had one.
      pressed = pressed || !repeat.keysPressed.empty();
    }
    if (pressed) {
      names += (names.empty() ? "" : ", ") + load.name;
    }
  }
  return names;
}

void ComputeResultStatistics(RunResults* pResults) {
  std::vector<double> loadFps;
  std::vector<std::vector<double>> repeatFps;
  for (LoadResult& load : pResults->loads) {
    // Cleared first, so that computing the figures a second time replaces the repeats' figures
    // instead of adding to them.
    load.repeatStatistics.clear();
    for (const RepeatResult& repeat : load.repeats) {
      load.repeatStatistics.push_back(ComputeFrameStatistics(repeat.frameMicrosecs));
    }
    // Taken over the frames of all repeats pooled together, not as an average of the repeats' own
    // figures.
    load.statistics = ComputeFrameStatistics(AllFrameMicrosecs(load));
    // RepeatFps reads repeatStatistics, so the loop above must have filled them by now.
    load.spreadPercent = SpreadPercent(RepeatFps(load));
    load.splitStatistics = ComputeSplitStatistics(load.repeats);
    loadFps.push_back(load.statistics.meanFps);
    repeatFps.push_back(RepeatFps(load));
    load.present = ComputeLoadPresentOf(load, pResults->present);
  }
  pResults->score = ComputeScore(loadFps, repeatFps);
  // These three take the whole run and come last, when the loads' figures and the score are in
  // place.
  ComputeConditions(pResults);
  ComputeStress(pResults);
  ComputeDrift(pResults);
}
