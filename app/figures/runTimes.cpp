/*
 * Reads a run's start time from its text, and finds how far into the run its measuring reached.
 */
#include "app/figures/runTimes.h"

#include <cmath>
#include <cstdio>
#include <ctime>

double RunStartEpochSeconds(const RunResults& results) {
  tm utc = {};
  char zone = 0;
  int consumed = 0;
  const int fields = sscanf(results.startedAt.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &utc.tm_year, &utc.tm_mon,
                            &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zone, &consumed);
  // %n is not counted among the fields; it gives the length read, so text after the Z is refused
  // as well.
  if (fields != 7 || zone != 'Z' || static_cast<size_t>(consumed) != results.startedAt.size()) {
    return NAN;
  }
  // tm counts years from 1900 and months from 0: May 2024 becomes 124 and 4. timegm then reads the
  // fields as UTC, whatever the local time zone.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  return static_cast<double>(timegm(&utc));
}

double RunMeasuredSeconds(const RunResults& results) {
  double end = NAN;
  for (const LoadResult& load : results.loads) {
    for (const RepeatResult& repeat : load.repeats) {
      double microsecs = 0;
      for (double frame : repeat.frameMicrosecs) {
        microsecs += frame;
      }
      // fmax passes over a value that is not a number, so a repeat without a start time does not
      // spoil the others. A start at 12 s with 3,000,000 microseconds of frames ends at 15 s.
      end = std::fmax(end, repeat.startSeconds + microsecs / 1e6);
    }
  }
  return end;
}
