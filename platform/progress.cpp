/*
 * Formats each progress line on the stack and hands it to the receiver last set, or to standard
 * output while there is none.
 */
#include "platform/progress.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Longer than any file name the data folder holds.
constexpr size_t MAX_PROGRESS_LINE = 256;

struct Progress {
  void (*Show)(const char* pLine);
};

Progress progress = {nullptr};

}  // namespace

void PrintProgress(const char* pFormat, ...) {
  char line[MAX_PROGRESS_LINE];
  va_list arguments;
  va_start(arguments, pFormat);
  // Longer text is cut to 255 characters and the terminating zero.
  vsnprintf(line, sizeof(line), pFormat, arguments);
  va_end(arguments);
  if (progress.Show != nullptr) {
    // The buffer ends with this call, so Show must copy what it keeps.
    progress.Show(line);
  } else {
    puts(line);
  }
}

void SendProgressTo(void (*Show)(const char* pLine)) {
  progress.Show = Show;
}
