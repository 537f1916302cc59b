#include "platform/standardOutput.h"

#include "platform/check.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

struct StandardOutput {
  int firstError = 0;  // errno of the first write that failed; 0 while none did
};

StandardOutput output;

// An output left non-blocking by whoever opened it must not cost a line. A
// write that a stop signal cut short gives its line up, as it always did:
// the stop must not wait for a reader that may never read.
ssize_t WriteOut(void*, const char* pBytes, size_t size) {
  for (;;) {
    const ssize_t written = write(STDOUT_FILENO, pBytes, size);
    if (written >= 0) {
      return written;
    }
    if (errno != EAGAIN) {
      output.firstError = output.firstError != 0 || errno == EINTR ? output.firstError : errno;
      return -1;
    }
    pollfd writable = {STDOUT_FILENO, POLLOUT, 0};
    poll(&writable, 1, -1);
  }
}

}  // namespace

void TakeOverStandardOutput() {
  FILE* const pStream =
      fopencookie(nullptr, "w", {.read = nullptr, .write = WriteOut, .seek = nullptr, .close = nullptr});
  FATAL_CHECK(pStream != nullptr);
  // A log or a pipe follows the run line by line, as a terminal does.
  setvbuf(pStream, nullptr, _IOLBF, 0);
  stdout = pStream;
}

int StandardOutputError() {
  fflush(stdout);
  return output.firstError;
}
