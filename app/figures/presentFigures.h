#pragma once

// What the display's word on a run's frames comes to (app/records/present.h):
// a load's counts and display interval, and whether the display set the
// frames' pace.

#include "app/records/present.h"

#include <string>
#include <vector>

// A run whose median and mean frame time both lie within this share of the
// refresh interval ran at one frame a refresh: capped. Not each frame's time:
// a program that waits for the refresh wakes late by a varying amount on a
// busy machine, and the frames of a capped run scatter about the interval,
// while their mean keeps to it. A GPU that happens to render at the refresh
// rate cannot be told from a capped one. A display whose refresh paces
// nothing (virtio-gpu completes each flip at once) caps no run, whatever
// its frames take.
constexpr double CAP_TOLERANCE = 0.10;

CapVerdict JudgeRefreshCap(const std::vector<double>& frameMicrosecs, double refreshHz, bool refreshPaces);

LoadPresent ComputeLoadPresent(const std::vector<const PresentSpan*>& spans, const std::vector<double>& frameMicrosecs,
                               const RunPresent& run);

// "refresh 60.00 Hz (16.67 ms)", or "refresh unknown".
std::string RefreshText(double refreshHz);
