/*
 * Hands arbitrary bytes to ParseLoadList as text and aborts if the outcome breaks its contract. An
 * accepted list must come without problems and pass CheckLoads; a refused one must leave the loads
 * empty and give at least one problem.
 */
#include "app/loop/loadList.h"
#include "tests/fuzz/fuzzRequire.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// What a run relies on from a list it was handed: names it can print and
// tell apart, and keys it can press.
void CheckLoads(const std::vector<Load>& loads, uint32_t lines) {
  FuzzRequire(!loads.empty(), "an accepted list holds a load");
  std::set<std::string> names;
  for (const Load& load : loads) {
    // isalnum is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    FuzzRequire(!load.name.empty() && load.name.size() <= MAX_LOAD_NAME_LENGTH &&
                    isalnum(static_cast<unsigned char>(load.name[0])),
                "a name starts with a letter or a digit and is not too long");
    FuzzRequire(names.insert(load.name).second, "no two loads share a name");
    FuzzRequire(load.keys.size() <= MAX_LOAD_KEYS, "a load has no more keys than allowed");
    for (char key : load.keys) {
      // strchr also finds the terminating zero of its string, so a zero key has to be ruled out
      // first.
      FuzzRequire(key != '\0' && strchr("+=-scdwfimzyhlxpSCDWFIMZYHLXP", key) != nullptr,
                  "every key of a load is one a load may press");
    }
    FuzzRequire(load.objectCount <= MAX_LOAD_OBJECTS, "the object count is within bounds");
    FuzzRequire(load.objectCountGiven || load.objectCount == 0, "no object count appears from nowhere");
    FuzzRequire(load.lineNumber >= 1 && load.lineNumber <= lines, "a load names a line of the list");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  const std::string text(reinterpret_cast<const char*>(pData), size);
  // Counting starts at 1 because text without a line break is still one line; "a\nb" gives 2.
  uint32_t lines = 1;
  for (char c : text) {
    lines += c == '\n' ? 1 : 0;
  }
  std::vector<Load> loads;
  std::vector<LoadListProblem> problems;
  if (ParseLoadList(text, &loads, &problems)) {
    FuzzRequire(problems.empty(), "an accepted list has no problem");
    CheckLoads(loads, lines);
    return 0;
  }
  FuzzRequire(loads.empty(), "a refused list hands out no load");
  FuzzRequire(!problems.empty(), "a refused list says why");
  for (const LoadListProblem& problem : problems) {
    // Unlike a load, a problem may carry line number 0.
    FuzzRequire(problem.lineNumber <= lines && !problem.message.empty(), "each problem names a line and a cause");
  }
  return 0;
}
