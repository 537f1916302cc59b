#pragma once

// A run's figures in the Prometheus text format, for node_exporter's
// textfile collector: one file per board, which each run replaces, so that a
// fleet's dashboards keep the latest figures of every board.
//
// The families' names end in their base units (seconds, ratios, celsius,
// frames a second); every family has its HELP and TYPE; no sample carries a
// timestamp (node_exporter skips a whole file that does). A load's series
// are labelled with its name, framebuffer and object count; only loads with a
// complete repeat are written, so that a stopped run's last, cut-short load
// never stands for a measurement, and the score only where every load of the
// list was measured. gridmark_run_complete says whether the run ended as
// asked.

#include "app/records/run.h"

#include <string>
#include <vector>

// A run in the file: a whole run's results, or one side of an A/B run.
struct PrometheusRun {
  const RunResults* pResults;
  std::string side;  // "A" or "B": a label of every series; empty for a plain run
  size_t warnings;   // the warnings printed under the run's table
};

std::string PrometheusText(const std::vector<PrometheusRun>& runs);
