#include "display/input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Puts something else on standard input for one test and restores it after.
class StandardInput : public ::testing::Test {
 protected:
  void SetUp() override { savedInput = dup(STDIN_FILENO); }
  void TearDown() override {
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
  }
  void Use(int fd) {
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  int savedInput = -1;
};

TEST_F(StandardInput, PipeGivesBytesInOrderAndNeverWaits) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Use(fds[0]);
  // An open pipe with nothing in it: a blocking read would hang here for
  // good, so the alarm's default action ends the test instead.
  alarm(60);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(GetKey(), -1);
  alarm(0);

  // Bytes that arrive after a call found nothing still come out.
  ASSERT_EQ(write(fds[1], "ab\xff", 3), 3);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(GetKey(), 255);
  EXPECT_EQ(GetKey(), -1);
  ASSERT_EQ(write(fds[1], "c", 1), 1);
  EXPECT_EQ(GetKey(), 'c');

  // End of input is -1 on every call, not a stop.
  close(fds[1]);
  EXPECT_EQ(GetKey(), -1);
  EXPECT_EQ(GetKey(), -1);
}

TEST_F(StandardInput, FileGivesItsBytesThenMinusOne) {
  char path[] = "/tmp/gridmark-keysXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "\x1bx", 2), 2);
  lseek(fd, 0, SEEK_SET);
  unlink(path);
  Use(fd);
  EXPECT_EQ(GetKey(), 27);
  EXPECT_EQ(GetKey(), 'x');
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(GetKey(), -1);
  }
}

TEST_F(StandardInput, DevNullAndClosedInputGiveMinusOne) {
  Use(open("/dev/null", O_RDONLY));
  EXPECT_EQ(GetKey(), -1);
  close(STDIN_FILENO);
  EXPECT_EQ(GetKey(), -1);
}

}  // namespace
