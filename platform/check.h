#pragma once

// A fatal check stays in every build type: the conditions it guards leave
// nothing to draw with, so carrying on would only hide the cause.
#define FATAL_CHECK(expr) \
  ((expr) ? (void)0 : FatalCheckFailed(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))

// Undoes what was registered with UndoAtFatalCheck (the terminal's raw mode,
// the display) and flushes standard output before the standard assertion
// report and the abnormal end, so the user's shell and screen stay usable
// and the messages printed just before are not lost.
[[noreturn]] void FatalCheckFailed(const char* pExpression, const char* pFile,
                                   unsigned int line, const char* pFunction);

// Registers what a fatal check must give back, by whoever takes it; once per
// function, however often it is registered. A fatal check undoes in the
// reverse order of registering, as the taking is unwound.
void UndoAtFatalCheck(void (*Undo)());
