#pragma once

#include <EGL/egl.h>

#include <cstdint>

// Keeps the frame loop at most one frame ahead of the GPU: each frame gets a
// fence, waited for when the next frame is presented, so the next frame's
// commands are built while this one renders.
//
// A frame whose commands take long to issue (a million copies) is paced the
// same way in parts: otherwise the GL would run seconds behind within it,
// and a stop would wait for all of that to be finished.

// Called once a frame's commands are issued (after its swap, where there is
// one); flushes them.
void FramePacingFrameIssued(EGLDisplay display);

// Called between draws; ends a part of the frame, as a frame is ended, once
// its commands have taken long to issue (25 ms at most).
// Frames issued faster are never cut into parts.
void FramePacingWithinFrame(EGLDisplay display);

// The time spent waiting for fences since the program started: wall time
// and the calling thread's CPU time (a driver that spins, or a virtual GPU
// that holds the guest's processor while it renders, makes waiting cost CPU).
void FramePacingWaitTimes(int64_t* pWallNanosecs, int64_t* pCpuNanosecs);

// Finishes everything issued, a frame cut short by a stop included; called
// before the display goes away.
void FramePacingDrain(EGLDisplay display);
