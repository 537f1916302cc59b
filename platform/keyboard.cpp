#include "platform/keyboard.h"

#include "platform/check.h"
#include "platform/signals.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

namespace {

// Far more than a user types during one frame; what does not fit stays with
// the terminal until the queue has room.
constexpr size_t KEY_QUEUE_SIZE = 64;

constexpr tcflag_t CANONICAL_AND_ECHO = ICANON | ECHO;

struct Keyboard {
  termios origTermAattr;
  termios newTermAttr;
  // What the end writes back, canonical input and echo on whatever they were
  // at the start; made at the start, as a hurried stop writes it from a
  // signal handler.
  termios restoredTermAttr;
  bool termInitialized;
  bool isTerminal;
  uint8_t typed[KEY_QUEUE_SIZE];  // read ahead, not yet taken
  size_t firstTyped;
  size_t typedCount;
};

Keyboard keyboard = {};

void RestoreTerminal() {
  tcsetattr(STDIN_FILENO, TCSANOW, &keyboard.restoredTermAttr);
}

bool ByteWaiting() {
  pollfd input = {.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

// Fills the queue with what the terminal holds; it never waits, as the
// terminal's reads return at once.
void ReadAheadTyped() {
  while (keyboard.typedCount < KEY_QUEUE_SIZE && ByteWaiting()) {
    const size_t end = (keyboard.firstTyped + keyboard.typedCount) % KEY_QUEUE_SIZE;
    const size_t room = end < keyboard.firstTyped ? keyboard.firstTyped - end : KEY_QUEUE_SIZE - end;
    const ssize_t count = read(STDIN_FILENO, &keyboard.typed[end], room);
    if (count <= 0) {
      return;
    }
    keyboard.typedCount += static_cast<size_t>(count);
  }
}

}  // namespace

void InitKeyboard() {
  tcgetattr(STDIN_FILENO, &keyboard.origTermAattr);
  keyboard.newTermAttr = keyboard.origTermAattr;
  keyboard.newTermAttr.c_lflag &= ~CANONICAL_AND_ECHO;
  keyboard.newTermAttr.c_cc[VTIME] = 0;
  keyboard.newTermAttr.c_cc[VMIN] = 0;
  keyboard.restoredTermAttr = keyboard.origTermAattr;
  keyboard.restoredTermAttr.c_lflag |= CANONICAL_AND_ECHO;
  tcsetattr(STDIN_FILENO, TCSANOW, &keyboard.newTermAttr);
  keyboard.termInitialized = true;
  keyboard.isTerminal = isatty(STDIN_FILENO) == 1;
  UndoAtFatalCheck(ResetKeyboard);
  GiveBackAtHurriedStop(RestoreTerminal);
}

void ResetKeyboard() {
  if (!keyboard.termInitialized) {
    return;
  }
  RestoreTerminal();
}

// The terminal settings do nothing for a pipe or a file, so the wait is ruled
// out by polling; a plain read() keeps no end-of-file state between calls.
int32_t ReadKeyFromStandardInput() {
  if (keyboard.typedCount > 0) {
    const uint8_t byte = keyboard.typed[keyboard.firstTyped];
    keyboard.firstTyped = (keyboard.firstTyped + 1) % KEY_QUEUE_SIZE;
    keyboard.typedCount -= 1;
    return byte;
  }
  unsigned char byte;
  if (ByteWaiting() && read(STDIN_FILENO, &byte, 1) == 1) {
    return byte;
  }
  return -1;
}

bool TypedKeyMatches(bool (*Matches)(int32_t key)) {
  if (!keyboard.isTerminal) {
    return false;
  }
  ReadAheadTyped();
  for (size_t i = 0; i < keyboard.typedCount; ++i) {
    if (Matches(keyboard.typed[(keyboard.firstTyped + i) % KEY_QUEUE_SIZE])) {
      return true;
    }
  }
  return false;
}
