/*
 * Turns the gate's verdict into plain lines, the loads in their order and the score last, with
 * numbers formatted alike in any locale.
 */
#include "app/files/resultLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::string ResultLine(const Check& check) {
  std::string line = check.name + " " + CheckResultWord(check.outcome);
  if (std::isfinite(check.fps)) {
    line += " " + DecimalText(check.fps) + " fps";
  }
  return line + "\n";
}

}  // namespace

std::string DecimalText(double value) {
  const int magnitude = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // Six significant digits: 59.9401 has magnitude 1 and gets 4 decimals. From a million up there
  // are none, and whole digits stay.
  const int decimals = std::clamp(5 - magnitude, 0, 17);
  // Room for the largest double written out whole.
  char text[400];
  // to_chars, unlike printf, never takes the locale's decimal point.
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
  std::string decimal(text, written.ptr);
  if (decimal.find('.') != std::string::npos) {
    // Only behind a point are zeros trimmed, so 100 stays 100.
    decimal.erase(decimal.find_last_not_of('0') + 1);
    if (decimal.back() == '.') {
      decimal.pop_back();
    }
  }
  return decimal;
}

std::string ResultLinesText(const GateVerdict& verdict) {
  std::string lines;
  for (const Check& check : verdict.loads) {
    lines += ResultLine(check);
  }
  return lines + ResultLine(verdict.score);
}
