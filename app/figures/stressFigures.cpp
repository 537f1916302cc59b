/*
 * Judges a stability run by comparing the frame rates of its complete loops, and finds when a
 * sensor first raised an alarm or a clock first dropped. ComputeStress stores these results in the
 * run's StressResult; the text functions and PrintStressSummary read them from there, so it has to
 * run before them. The run's first load holds the loops as its repeats, and the lists of
 * statistics, figures and spans beside them are matched by index. Loop numbers count from one,
 * which leaves zero free to mean that there is none.
 */
#include "app/figures/stressFigures.h"

#include "app/figures/conditionsFigures.h"
#include "app/figures/numberText.h"
#include "app/figures/printedTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// The first sample of the loops in which a sensor reads as the test says;
// its time since the first loop began, and the sensor's name.
template <typename Test>
void FindFirst(const ConditionsSeries& series, const TimeSpan& loops, Test test, double* pSeconds,
               std::string* pName) {
  *pSeconds = NAN;
  // Both results are reset before the search, so finding nothing leaves NAN and an empty name,
  // also when the figures are computed again.
  pName->clear();
  for (size_t i = 0; i < series.seconds.size(); ++i) {
    // The test is written as a negation so that a NAN time or bound skips the sample: comparisons
    // with NAN are false.
    if (!(series.seconds[i] >= loops.startSeconds && series.seconds[i] <= loops.endSeconds)) {
      continue;
    }
    // Where several sensors match in the same sample, the one listed first is named. Each sensor
    // needs a value for every entry of seconds, as one index serves both.
    for (const SensorSeries& sensor : series.sensors) {
      if (test(sensor, sensor.values[i])) {
        *pSeconds = series.seconds[i] - loops.startSeconds;
        *pName = sensor.name;
        return;
      }
    }
  }
}

}  // namespace

// The loop is given as an index from zero, must exist in the load's repeats, and is shown counted
// from one.
std::string LoopName(const LoadResult& load, size_t loop) {
  return std::to_string(loop + 1) + (load.repeats[loop].complete ? "" : " (cut short, not counted)");
}

// Needs repeatStatistics to hold an entry for each repeat already, as the loops' rates come from
// there. A run without loops, loads or repeats is left untouched.
void ComputeStress(RunResults* pResults) {
  if (pResults->stress.loops == 0 || pResults->loads.empty() || pResults->loads[0].repeats.empty()) {
    return;
  }
  StressResult& stress = pResults->stress;
  const LoadResult& load = pResults->loads[0];
  // The complete loops' rates, and each one's number among all loops.
  std::vector<double> rates;
  std::vector<uint32_t> loopNumbers;
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    if (load.repeats[i].complete) {
      rates.push_back(load.repeatStatistics[i].meanFps);
      // With the second of three loops cut short the numbers are 1 and 3, so a position in rates
      // still leads to the loop as the table lists it.
      loopNumbers.push_back(static_cast<uint32_t>(i + 1));
    }
  }
  stress.completeLoops = static_cast<uint32_t>(rates.size());
  // The defaults are what remains with fewer than two complete loops: no verdict, stability NAN
  // and loop numbers of zero.
  stress.verdict = NO_VERDICT;
  stress.stabilityPercent = NAN;
  stress.fastestLoop = 0;
  stress.slowestLoop = 0;
  stress.fellAtLoop = 0;
  if (rates.size() >= 2) {
    // Of equal rates both searches return the earliest, so loops that all ran alike name the same
    // loop as slowest and fastest, at a stability of 100 %.
    const auto pFastest = std::max_element(rates.begin(), rates.end());
    const auto pSlowest = std::min_element(rates.begin(), rates.end());
    stress.fastestLoop = loopNumbers[pFastest - rates.begin()];
    stress.slowestLoop = loopNumbers[pSlowest - rates.begin()];
    // With 60 FPS as the fastest, a slowest loop of 58.5 gives 97.5 % and passes, while 57 gives
    // 95 % and fails.
    stress.stabilityPercent = 100 * *pSlowest / *pFastest;
    stress.verdict = stress.stabilityPercent >= STABILITY_PASS_PERCENT ? PASSED : FAILED;
    // Looks for the first loop that fell below the passing share of the fastest loop before it.
    // With 60, 59, 61 and 58 FPS the bar stands at 58.2 for the second loop and at 59.17 for the
    // fourth, which is therefore named. With 50 and then 60 the stability is 83.3 % but nothing
    // fell, so fellAtLoop stays zero.
    double fastestSoFar = rates[0];
    for (size_t i = 1; i < rates.size() && stress.fellAtLoop == 0; ++i) {
      if (rates[i] < fastestSoFar * STABILITY_PASS_PERCENT / 100) {
        stress.fellAtLoop = loopNumbers[i];
      }
      // The rate joins the maximum after its own test, so a loop is measured against earlier ones
      // alone.
      fastestSoFar = std::max(fastestSoFar, rates[i]);
    }
  }
  // The window runs from the start of the first loop to the end of the last, including loops cut
  // short and any time between loops. Without spans its bounds are NAN and FindFirst matches no
  // sample.
  const std::vector<TimeSpan>& spans = load.conditions.repeatSpans;
  const TimeSpan loops =
      spans.empty() ? TimeSpan{.startSeconds = NAN, .endSeconds = NAN}
                    : TimeSpan{.startSeconds = spans.front().startSeconds, .endSeconds = spans.back().endSeconds};
  FindFirst(
      pResults->conditions, loops,
      [](const SensorSeries& sensor, double reading) {
        return shownSensorKinds[sensor.kind].role == ALARM_ROLE && AlarmRaised(reading);
      },
      &stress.firstAlarmSeconds, &stress.firstAlarmSensor);
  // A clock is judged against its own start reading, whereas an alarm above is judged from the
  // reading alone.
  FindFirst(
      pResults->conditions, loops,
      [](const SensorSeries& sensor, double reading) {
        return shownSensorKinds[sensor.kind].role == CLOCK_ROLE && ClockDropped(reading, StartReading(sensor));
      },
      &stress.firstClockDropSeconds, &stress.firstClockDropSensor);
}

std::string StressVerdictText(const RunResults& results) {
  const StressResult& stress = results.stress;
  if (stress.verdict == NO_VERDICT) {
    return "No verdict: " + std::to_string(stress.completeLoops) +
           (stress.completeLoops == 1 ? " complete loop" : " complete loops") +
           " (a verdict compares two at least)";
  }
  const std::string passing = FormatNumber("%.0f", STABILITY_PASS_PERCENT) + " %";
  const std::string text = "Stability " + FormatNumber("%.1f", stress.stabilityPercent) +
                           " % (the slowest loop's frame rate over the fastest's): ";
  const std::string loops =
      " (slowest loop " + std::to_string(stress.slowestLoop) + ", fastest " + std::to_string(stress.fastestLoop) + ")";
  if (stress.verdict == PASSED) {
    return text + "PASS, at least " + passing + loops;
  }
  // A failed run in which no loop fell below an earlier one had its slow loops at the beginning,
  // so the text says that instead of naming a loop.
  if (stress.fellAtLoop == 0) {
    return text + "FAIL, below " + passing + loops + ": the first loops were the slow ones";
  }
  return text + "FAIL, below " + passing + loops + ": loop " + std::to_string(stress.fellAtLoop) + " fell below " +
         passing + " of the fastest loop before it";
}

// Keeps three cases apart that would otherwise look alike: conditions never sampled, no sensor of
// the kind present, and a sensor present that showed nothing, which ComputeStress leaves as NAN.
std::string StressThrottlingText(const RunResults& results) {
  const StressResult& stress = results.stress;
  const ConditionsSeries& series = results.conditions;
  if (!series.sampled) {
    return "Conditions were not sampled.";
  }
  const auto first = [](const char* pWhat, double seconds, const std::string& sensor) {
    return std::isnan(seconds) ? std::string("no ") + pWhat
                               : std::string("first ") + pWhat + " after " + FormatNumber("%.1f s", seconds) + " (" +
                                     sensor + ")";
  };
  const std::string alarm = AnySensorOfRole(series, ALARM_ROLE)
                                ? first("alarm", stress.firstAlarmSeconds, stress.firstAlarmSensor)
                                : "no alarm sensor";
  const std::string clock = AnySensorOfRole(series, CLOCK_ROLE)
                                ? first("clock drop", stress.firstClockDropSeconds, stress.firstClockDropSensor)
                                : "no clock sensor";
  std::string text = alarm + ", " + clock + " during the loops.";
  // The sentence begins with "no" or "first" in lower case, depending on the alarm part. The cast
  // matters because toupper is undefined for negative char values.
  text[0] = static_cast<char>(toupper(static_cast<unsigned char>(text[0])));
  return text;
}

void PrintStressSummary(FILE* pStream, const RunResults& results) {
  if (results.stress.loops == 0 || results.loads.empty() || results.loads[0].repeats.empty()) {
    return;
  }
  const LoadResult& load = results.loads[0];
  // A frame count of zero means that the loops were bounded by time, so their length is given in
  // seconds.
  const std::string each = results.framesPerRepeat != 0 ? std::to_string(results.framesPerRepeat) + " frames"
                                                        : FormatNumber("%g s", results.durationSeconds);
  fprintf(pStream, "\nStress: %s, %u of %u loops of %s complete, without a rebuild between them\n",
          load.name.c_str(), results.stress.completeLoops, results.stress.loops, each.c_str());
  std::vector<std::string> header = {"loop", "FPS"};
  // The headers and the cells below are chosen through the same member, loopTable; changing one
  // without the other would shift the columns.
  const std::vector<std::string> conditions = ConditionsHeaders(&SensorKindShown::loopTable);
  header.insert(header.end(), conditions.begin(), conditions.end());
  header.push_back("load avg");
  std::vector<std::vector<std::string>> rows = {header};
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    const ConditionsFigures& figures = load.conditions.repeatFigures[i];
    // A loop cut short still gets its row and its rate, marked by LoopName, although the verdict
    // leaves it out.
    std::vector<std::string> row = {LoopName(load, i), FormatFps(load.repeatStatistics[i].meanFps)};
    const std::vector<std::string> cells =
        MarkedConditionsCells(results.conditions, figures, &SensorKindShown::loopTable);
    row.insert(row.end(), cells.begin(), cells.end());
    row.push_back(std::isnan(figures.loadAverageHighest) ? "-" : FormatNumber("%.2f", figures.loadAverageHighest));
    rows.push_back(row);
  }
  PrintAlignedTable(pStream, rows);
  fprintf(pStream, "\n%s\n%s\n", StressVerdictText(results).c_str(), StressThrottlingText(results).c_str());
}
