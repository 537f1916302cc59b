#include "platform/check.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The terminal and the display are all a fatal check gives back.
constexpr int MAX_UNDOS = 4;

struct FatalCheckState {
  void (*undos[MAX_UNDOS])();
  int undoCount;
};

FatalCheckState fatal = {};

}  // namespace

void UndoAtFatalCheck(void (*Undo)()) {
  for (int i = 0; i < fatal.undoCount; ++i) {
    if (fatal.undos[i] == Undo) {
      return;
    }
  }
  FATAL_CHECK(fatal.undoCount < MAX_UNDOS);
  fatal.undos[fatal.undoCount] = Undo;
  fatal.undoCount += 1;
}

// Each undo is taken off the list before it runs, so one that fails a check
// itself is not run again.
void FatalCheckFailed(const char* pExpression, const char* pFile, unsigned int line, const char* pFunction) {
  while (fatal.undoCount > 0) {
    fatal.undoCount -= 1;
    fatal.undos[fatal.undoCount]();
  }
  fflush(stdout);
  fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name, pFile, line, pFunction,
          pExpression);
  abort();
}
