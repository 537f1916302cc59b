#pragma once

// The line-by-line talk between gridmark --ab and its sides: one stream
// socket per side, one line each way per exchange. A reader waits with a
// deadline and looks every STOP_CHECK_MILLISECS whether a stop signal came,
// which another thread may have taken (llvmpipe's threads can receive a
// process-directed signal), so that no wait outlives a stop.

#include <string>

enum LineRead {
  FIRST_LINE_READ = 0,
  LINE_READ = 0,   // *pLine holds it, without its newline
  LINE_CLOSED,     // the other end closed (or failed) before a whole line came
  LINE_TIMED_OUT,  // the deadline passed first
  LINE_STOPPED,    // a stop signal came first (only when the wait ends at a stop)
  LINE_TOO_LONG,   // more than MAX_LINE_BYTES without a newline
  NUM_LINE_READS
};

// A line longer than this is no reply of a side: the frames of a 60 s slice
// at 100,000 frames a second fit.
constexpr size_t MAX_LINE_BYTES = 256u << 20;

// A reading end and what came through it beyond the last whole line.
struct LineReader {
  int fd = -1;
  std::string buffer;
};

// A connected pair of stream sockets, both ends closed on exec (the child's
// end is handed over as a copy, which StartOwnProgram makes). False with the
// reason in *pProblem.
bool MakeCommandSocket(int fds[2], std::string* pProblem);

// The next line. deadlineSeconds from now, or a negative value to wait as
// long as it takes; endAtStop: a stop signal ends the wait (LINE_STOPPED).
LineRead ReadLine(LineReader* pReader, double deadlineSeconds, bool endAtStop, std::string* pLine);

// Writes the line and its newline, whole; false when the other end is gone
// (never SIGPIPE: the writer learns it from the result).
bool WriteLine(int fd, const std::string& line);

// "timed out", "closed" ...: for messages.
const char* LineReadText(LineRead read);
