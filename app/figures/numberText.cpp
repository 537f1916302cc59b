/*
 * Turns figures into short text through one snprintf wrapper, with fewer decimals as a value grows
 * and a dash for NaN or infinity.
 */
#include "app/figures/numberText.h"

#include <cmath>
#include <cstdio>

std::string FormatNumber(const char* pFormat, double value) {
  char text[64];
  snprintf(text, sizeof(text), pFormat, value);
  return text;
}

std::string FormatFps(double fps) {
  if (!std::isfinite(fps)) {
    return "-";
  }
  return FormatNumber(fps < 10 ? "%.2f" : fps < 1000 ? "%.1f" : "%.0f", fps);
}

std::string FormatMillisecs(double microsecs) {
  if (!std::isfinite(microsecs)) {
    return "-";
  }
  // The decimals are chosen after the conversion, so 12345 microseconds become 12.3.
  const double millisecs = microsecs / 1000.0;
  return FormatNumber(millisecs < 10 ? "%.2f" : millisecs < 1000 ? "%.1f" : "%.0f", millisecs);
}

std::string FormatPercent(double percent) {
  return std::isfinite(percent) ? FormatNumber("%.1f%%", percent) : "-";
}
