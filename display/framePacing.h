#pragma once

#include <EGL/egl.h>

#include <cstdint>

// Keeps the frame loop at most one frame ahead of the GPU: each frame gets a
// fence, waited for when the next frame is presented, so the next frame's
// commands are built while this one renders.
//
// A frame whose commands take long to issue (a million copies) is handed to
// the GL in parts, each with a fence: otherwise the GL would run seconds
// behind within it, and a stop would wait for all of that to be finished.
// How long the parts are and when one is waited for is display/partPlan.h's:
// the rendering left stays within a budget, and where the rendering keeps up
// with the issuing the parts are long and never waited for.

// Called once a frame's commands are issued (after its swap, where there is
// one); flushes them.
void FramePacingFrameIssued(EGLDisplay display);

// Called every few draws; reads the clock only every so many calls, and ends
// a part of the frame once its commands have taken long enough to issue.
// Frames issued in less than 15 ms are never cut into parts. True when it
// ended a part: handed it to the GL and perhaps waited for an older one.
bool FramePacingWithinFrame(EGLDisplay display);

// The time spent waiting for fences since the program started: wall time
// and the calling thread's CPU time (a driver that spins, or a virtual GPU
// that holds the guest's processor while it renders, makes waiting cost CPU).
void FramePacingWaitTimes(int64_t* pWallNanosecs, int64_t* pCpuNanosecs);

// The next frame may render at another pace than the last (a key was
// pressed, a load set up): its parts start short again until one has been
// rendered.
void FramePacingNewLoad();

// Finishes everything issued, a frame cut short by a stop included; called
// before the display goes away.
void FramePacingDrain(EGLDisplay display);
