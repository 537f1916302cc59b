#pragma once

// A fatal check stays in every build type: the conditions it guards leave
// nothing to draw with, so carrying on would only hide the cause.
#define FATAL_CHECK(expr) \
  ((expr) ? (void)0 : FatalCheckFailed(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))

// Restores the terminal and flushes standard output before the standard
// assertion report and the abnormal end, so the user's shell stays usable and
// the messages printed just before are not lost.
[[noreturn]] void FatalCheckFailed(const char* pExpression, const char* pFile,
                                   unsigned int line, const char* pFunction);
