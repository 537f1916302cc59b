/*
 * Carries newline-ended text over a connected pair of stream sockets. ReadLine loops: it hands out
 * a whole line from the reader's buffer if there is one, else checks length, stop and deadline,
 * then polls and appends what arrives. Bytes past a newline stay in the buffer for the next call,
 * so the same LineReader must serve its descriptor throughout.
 */
#include "platform/commandSocket.h"

#include "platform/clock.h"
#include "platform/signals.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

constexpr int STOP_CHECK_MILLISECS = 100;
constexpr size_t READ_BYTES = 64 * 1024;

// Indexed by LineRead, so the order must follow the enum's.
constexpr const char* lineReadTexts[NUM_LINE_READS] = {"read", "closed", "timed out", "stopped", "too long"};

// Moves the first whole line out of the buffer.
bool TakeLine(LineReader* pReader, std::string* pLine) {
  const size_t end = pReader->buffer.find('\n');
  if (end == std::string::npos) {
    return false;
  }
  pLine->assign(pReader->buffer, 0, end);
  pReader->buffer.erase(0, end + 1);
  return true;
}

}  // namespace

bool MakeCommandSocket(int fds[2], std::string* pProblem) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    *pProblem = strerror(errno);
    return false;
  }
  return true;
}

LineRead ReadLine(LineReader* pReader, double deadlineSeconds, bool endAtStop, std::string* pLine) {
  const timespec start = MonotonicNow();
  for (;;) {
    // Looked at before the stop and the deadline, so a line already buffered is returned even with
    // a deadline of 0.
    if (TakeLine(pReader, pLine)) {
      return LINE_READ;
    }
    if (pReader->buffer.size() > MAX_LINE_BYTES) {
      return LINE_TOO_LONG;
    }
    if (endAtStop && StopSignalCaught()) {
      return LINE_STOPPED;
    }
    int waitMillisecs = STOP_CHECK_MILLISECS;
    if (deadlineSeconds >= 0) {
      const double left = deadlineSeconds - SecondsSince(start);
      if (left <= 0) {
        return LINE_TIMED_OUT;
      }
      // Rounded up: 0.4 ms left waits 1 ms, where truncating to 0 would make poll return at once
      // and the loop spin.
      waitMillisecs = std::min(waitMillisecs, static_cast<int>(std::ceil(left * 1000)));
    }
    pollfd waiting = {.fd = pReader->fd, .events = POLLIN, .revents = 0};
    const int ready = poll(&waiting, 1, waitMillisecs);
    if (ready < 0 && errno != EINTR) {
      return LINE_CLOSED;
    }
    // A timeout or an interrupted poll goes round again, to the stop and deadline checks.
    if (ready <= 0) {
      continue;
    }
    char bytes[READ_BYTES];
    const ssize_t count = read(pReader->fd, bytes, sizeof(bytes));
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (count <= 0) {
      return LINE_CLOSED;
    }
    pReader->buffer.append(bytes, static_cast<size_t>(count));
  }
}

bool WriteLine(int fd, const std::string& line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    // A send may take only part of the text; the next pass goes on from done.
    const ssize_t count = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    done += static_cast<size_t>(count);
  }
  return true;
}

const char* LineReadText(LineRead read) {
  return lineReadTexts[read];
}
