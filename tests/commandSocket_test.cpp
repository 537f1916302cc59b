// The lines between gridmark --ab and its sides: a socket pair made in the
// test, the other end written by a forked writer or by the test itself.

#include "platform/commandSocket.h"
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double DEADLINE_SECONDS = 120;

struct SocketPair {
  SocketPair() {
    std::string problem;
    EXPECT_TRUE(MakeCommandSocket(fds, &problem)) << problem;
  }
  ~SocketPair() {
    for (int fd : fds) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  void CloseWriter() {
    close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

// Lines come whole however the bytes were cut: in pieces with pauses
// between them, several in one write, an empty one.
TEST(CommandSocket, LinesComeWholeHoweverTheyWereWritten) {
  SocketPair pair;
  const pid_t writer = fork();
  if (writer == 0) {
    for (const char* pPiece : {"mea", "sure 0.", "5\nrep", "ort\n\nquit\nhalf"}) {
      [[maybe_unused]] const ssize_t written = write(pair.fds[1], pPiece, strlen(pPiece));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    _exit(0);
  }
  pair.CloseWriter();
  LineReader reader = {.fd = pair.fds[0], .buffer = {}};
  std::vector<std::string> lines;
  std::string line;
  LineRead read;
  while ((read = ReadLine(&reader, DEADLINE_SECONDS, false, &line)) == LINE_READ) {
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"measure 0.5", "report", "", "quit"}));
  EXPECT_EQ(read, LINE_CLOSED) << "a closed writer, and the half line never ended";
  waitpid(writer, nullptr, 0);
}

// A line written with WriteLine reads back as it was, a long one too; a
// write to a closed reader fails instead of raising SIGPIPE.
TEST(CommandSocket, WrittenLinesReadBackAndAGoneReaderFailsTheWrite) {
  SocketPair pair;
  const std::string longLine(3 << 20, 'x');
  std::thread writer([&] { EXPECT_TRUE(WriteLine(pair.fds[1], longLine)); });
  LineReader reader = {.fd = pair.fds[0], .buffer = {}};
  std::string line;
  EXPECT_EQ(ReadLine(&reader, DEADLINE_SECONDS, false, &line), LINE_READ);
  writer.join();
  EXPECT_EQ(line, longLine);
  close(pair.fds[0]);
  pair.fds[0] = -1;
  EXPECT_FALSE(WriteLine(pair.fds[1], "quit"));
}

// Nothing comes: the deadline ends the wait, not much later; a stop signal
// ends a wait that ends at a stop, and not one that does not.
TEST(CommandSocket, ADeadlineOrAStopEndsTheWait) {
  SocketPair pair;
  LineReader reader = {.fd = pair.fds[0], .buffer = {}};
  std::string line;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadLine(&reader, 0.2, false, &line), LINE_TIMED_OUT);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 0.2);
  EXPECT_LT(waited, DEADLINE_SECONDS);

  const pid_t reading = fork();
  if (reading == 0) {
    CatchStopSignals();
    WriteLine(pair.fds[0], "catching");
    std::string got;
    const LineRead first = ReadLine(&reader, DEADLINE_SECONDS, true, &got);
    const LineRead second = ReadLine(&reader, 0.2, false, &got);
    _exit(first == LINE_STOPPED && second == LINE_TIMED_OUT ? 0 : 1);
  }
  LineReader parentSide = {.fd = pair.fds[1], .buffer = {}};
  EXPECT_EQ(ReadLine(&parentSide, DEADLINE_SECONDS, false, &line), LINE_READ);
  EXPECT_EQ(line, "catching");
  kill(reading, SIGTERM);
  int status = 0;
  waitpid(reading, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
