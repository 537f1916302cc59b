/*
 * Narrows a stress run to one load and turns its loops into the run's repeats; the loop count
 * stays in a static that StressLoops reads.
 */
#include "app/run/stressRun.h"

#include <cstdio>

namespace {

struct StressRun {
  uint32_t loops;
};

StressRun stressRun = {0};

}  // namespace

bool PrepareStressRun(const BenchmarkOptions& options, const std::string& listName, std::vector<Load>* pLoads,
                      uint32_t* pRepeats) {
  if (!options.stress) {
    return true;
  }
  size_t chosen = 0;
  if (options.pStressLoad != nullptr) {
    while (chosen < pLoads->size() && (*pLoads)[chosen].name != options.pStressLoad) {
      chosen += 1;
    }
    if (chosen == pLoads->size()) {
      fprintf(stderr, "gridmark: --stress-load=%s: %s has no load of that name\n", options.pStressLoad,
              listName.c_str());
      return false;
    }
  }
  // Copied out first, because assigning the list destroys its elements. The list must not be
  // empty.
  const Load load = (*pLoads)[chosen];
  *pLoads = {load};
  stressRun.loops = options.stressLoops != 0 ? options.stressLoops : DEFAULT_STRESS_LOOPS;
  *pRepeats = stressRun.loops;
  return true;
}

uint32_t StressLoops() {
  return stressRun.loops;
}
