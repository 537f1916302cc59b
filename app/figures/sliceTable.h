#pragma once

// An A/B run's comparison of slices (app/figures/sliceComparison.h) as a
// table on standard output, with what it says under it.

#include "app/figures/sliceComparison.h"
#include "app/records/abResults.h"

#include <cstdio>
#include <string>

// "B (LD_PRELOAD=/x/libslow.so)", "A (no change)": printable, whatever the
// assignments hold.
std::string AbSideLabel(const AbSideRecord& side);

// Each side's label with its renderer and GL version, the protocol, the
// table (per load both sides' FPS, B/A with its interval, degrees of
// freedom, blocks, wander), what its marks mean, the loads that wander, were
// not compared or have frames too long for their slices, the score, the
// drift of both sides and the count of loads faster and slower.
void PrintSliceComparison(FILE* pStream, const AbResults& results, const SliceComparison& comparison);
