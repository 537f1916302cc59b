#include "platform/keyboard.h"

#include "platform/check.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

termios origTermAattr;
termios newTermAttr;
bool termInitialized = false;

constexpr tcflag_t CANONICAL_AND_ECHO = ICANON | ECHO;

}  // namespace

void InitKeyboard() {
  tcgetattr(fileno(stdin), &origTermAattr);
  newTermAttr = origTermAattr;
  newTermAttr.c_lflag &= ~CANONICAL_AND_ECHO;
  newTermAttr.c_cc[VTIME] = 0;
  newTermAttr.c_cc[VMIN] = 0;
  tcsetattr(fileno(stdin), TCSANOW, &newTermAttr);
  termInitialized = true;
  UndoAtFatalCheck(ResetKeyboard);
}

void ResetKeyboard() {
  if (!termInitialized) {
    return;
  }
  origTermAattr.c_lflag |= CANONICAL_AND_ECHO;
  tcsetattr(fileno(stdin), TCSANOW, &origTermAattr);
}

// The terminal settings do nothing for a pipe or a file, so the wait is ruled
// out by polling; a plain read() keeps no end-of-file state between calls.
int32_t ReadKeyFromStandardInput() {
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  unsigned char byte;
  if (poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0 && read(STDIN_FILENO, &byte, 1) == 1) {
    return byte;
  }
  return -1;
}
