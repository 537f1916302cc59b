#pragma once

#include <EGL/egl.h>

// One frame in flight: each presented frame leaves a fence that is waited for
// when the next frame is presented, so the frame loop never runs more than
// one frame ahead of the rendering it reports, while the next frame's
// commands are built as this one renders.

// Call after the frame's commands were flushed or swapped, with the fence
// made just before that.
void FrameFenceSettle(EGLDisplay display, EGLSync frame);

// Waits for the frame in flight, if any; before the surface goes away.
void FrameFenceWaitPending(EGLDisplay display);
