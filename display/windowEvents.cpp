/*
 * Holds posted window events in one static record until they are taken: keys in a ring buffer,
 * first in, first out, and resize and close as flags, so repeated posts of either merge into one.
 */
#include "display/windowEvents.h"

#include <cstddef>

namespace {

// Far more than one frame's typing; the frame loop takes one key a frame.
constexpr size_t KEY_QUEUE_SIZE = 64;

struct WindowEvents {
  uint8_t keys[KEY_QUEUE_SIZE];
  size_t firstKey;
  size_t keyCount;
  bool resized;
  bool closeRequested;
};

WindowEvents events = {};

}  // namespace

void WindowEventsPostKey(uint8_t byte) {
  if (events.keyCount == KEY_QUEUE_SIZE) {
    return;
  }
  // The index wraps: with firstKey 62 and keyCount 3, the byte goes to slot 65 % 64 = 1.
  events.keys[(events.firstKey + events.keyCount) % KEY_QUEUE_SIZE] = byte;
  events.keyCount += 1;
}

void WindowEventsPostResize() {
  events.resized = true;
}

void WindowEventsPostClose() {
  events.closeRequested = true;
}

int32_t WindowEventsTakeKey() {
  if (events.keyCount == 0) {
    return -1;
  }
  const uint8_t byte = events.keys[events.firstKey];
  events.firstKey = (events.firstKey + 1) % KEY_QUEUE_SIZE;
  events.keyCount -= 1;
  // Widened from unsigned, a byte gives 0 to 255 and can't be mistaken for -1.
  return byte;
}

bool WindowEventsKeyMatches(bool (*Matches)(int32_t key)) {
  // Only looks, oldest first: a matching key stays queued for WindowEventsTakeKey.
  for (size_t i = 0; i < events.keyCount; ++i) {
    if (Matches(events.keys[(events.firstKey + i) % KEY_QUEUE_SIZE])) {
      return true;
    }
  }
  return false;
}

bool WindowEventsTakeResize() {
  const bool resized = events.resized;
  events.resized = false;
  return resized;
}

bool WindowEventsCloseRequested() {
  return events.closeRequested;
}
