#pragma once

// A/B runs: gridmark --ab measures two set-ups that differ only in their
// environment (a driver, a Mesa build) in rounds that alternate, A B B A A B
// B A ..., so that whatever the machine does over the minutes falls on both
// sides alike. Each round of each side is a child gridmark of its own: this
// same binary with the same options and --repeat=1, started directly (no
// shell) in a private temporary folder, into which alone it writes its
// results; its start-up comes before its warm-up and is never measured. The
// parent opens no display. When the rounds have run it prints per load B over
// A with its 95 % interval, and writes one results file holding both sides
// and the comparison page beside it. A child that fails is shown with its
// output, and the A/B run ends there with status 1.

#include "app/run/commandLine.h"

// After ChooseDataFolder; the options were checked. Returns the exit status.
int RunAbComparison(const Options& options);
