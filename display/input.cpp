#include "display/input.h"

#include "display/host.h"
#include "display/windowEvents.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

int32_t GetKey() {
  HostPollEvents();
  const int32_t windowKey = WindowEventsTakeKey();
  if (windowKey != -1) {
    return windowKey;
  }
  return ReadKeyFromStandardInput();
}

// Closing the display's window stops the program like a signal.
bool ShouldTerminate() {
  return StopSignalCaught() || WindowEventsCloseRequested();
}

bool DisplaySizeChanged() {
  return WindowEventsTakeResize();
}
