#pragma once

#include <EGL/egl.h>

// Keeps the frame loop at most one frame ahead of the GPU: each frame gets a
// fence, waited for when the next frame is presented, so the next frame's
// commands are built while this one renders.

// Called once a frame's commands are issued (after its swap, where there is
// one); flushes them.
void FramePacingFrameIssued(EGLDisplay display);

// Waits for the frame in flight; called before the display goes away.
void FramePacingDrain(EGLDisplay display);
