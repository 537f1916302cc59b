#pragma once

// A/B runs (app/run/abRun.h): two set-ups measured in alternating rounds,
// each round of each side a child gridmark of its own. Their results file is
// of its own format (AB_RESULTS_FORMAT_NAME), from ROUNDS_SCHEMA_VERSION on,
// and holds each side as a whole run's results.

#include "app/records/run.h"

#include <string>
#include <vector>

struct AbResults {
  std::string startedAt;  // UTC, ISO 8601
  std::string order;      // the sides' names in the order their rounds ran: "ABBAAB"
  bool complete;          // false when stopped, or when a child failed
  // Per side, A first: its name, the assignments its environment differed by,
  // and its rounds as one run, their start times on the A/B run's clock.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> environments;
  std::vector<RunResults> sides;
};
