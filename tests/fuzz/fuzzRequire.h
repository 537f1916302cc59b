#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test ends the run, which the fuzzer
// reports as a finding together with the input that caused it.
inline void FuzzRequire(bool condition, const char* pPromise) {
  if (!condition) {
    fprintf(stderr, "broken promise: %s\n", pPromise);
    abort();
  }
}
