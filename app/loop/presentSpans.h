#pragma once

// Recording what the display did with the frames of a span while they run
// (app/records/present.h). Storage for capacity frames is made when a span
// begins: nothing is allocated while its frames are drawn.

#include "app/records/present.h"

#include <cstddef>
#include <ctime>
#include <vector>

// Starts a span with the next frame presented; start is the time of the
// present before it.
void BeginPresentSpan(PresentSpan* pSpan, size_t capacity, const timespec& start);

// Takes what the display said since the last call; after every frame.
void CollectPresentFates();

// Ends the span with the last frame presented, waiting briefly for the
// display's word on its last frames.
void EndPresentSpan();

// The run's present mode and refresh as the display gives them, with the
// frames it showed so far.
RunPresent TakeRunPresent();

// The display's refresh interval, in microseconds, where the display paces
// frames and their times say it set theirs; else 0, for frames that only
// happen to take a refresh's time on a display that never makes them wait
// or whose refresh paces nothing. --analyse's "display" verdict reads it.
double CappedRefreshMicrosecs(const std::vector<double>& frameMicrosecs);
