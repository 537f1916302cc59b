#pragma once

#include "display/host.h"

#include <cstdint>

// The rendering surface the program draws into: the EGL display, context and
// surface, opened at start, rebuilt when the framebuffer's size or
// multisampling changes (F, P), presented every frame and released at the
// end. InitPlatform and DeinitPlatform bring the keyboard up and down with
// it.

// Opens the display, with a single-sampled framebuffer of the display's
// size, which it returns, then switches the terminal to raw input.
FramebufferSize InitPlatform();
// Restores the terminal, then releases the display.
void DeinitPlatform();

// Opens the display with a framebuffer of fbWidth x fbHeight (0 for either:
// the display's size), makes its context current and returns the
// framebuffer's size.
FramebufferSize InitDisplay(uint32_t fbWidth, uint32_t fbHeight, bool multisampling);
// Releases the display and opens it again, as InitDisplay does.
FramebufferSize ReInitDisplay(uint32_t fbWidth, uint32_t fbHeight, bool multisampling);
void SwapBuffers();
// Called between draws: keeps the rendering of a long frame from falling far
// behind its commands. True when it handed a part of the frame to the GL,
// which may have waited for the GL.
bool PaceWithinFrame();
