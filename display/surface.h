#pragma once

#include <cstdint>

// The rendering surface the program draws into: the EGL display, context and
// surface, opened at start, rebuilt when the framebuffer's size or
// multisampling changes (F, P), presented every frame and released at the
// end. InitPlatform and DeinitPlatform bring the keyboard up and down with
// it.

// Opens the display (with a framebuffer of 0 x 0: the display's size, written
// through the two pointers), then switches the terminal to raw input.
void InitPlatform(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling);
// Restores the terminal, then releases the display.
void DeinitPlatform();

bool InitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling);
void ReInitDisplay(uint32_t* pFbWidth, uint32_t* pFbHeight, bool multisampling);
void SwapBuffers();
// Called between draws: keeps the rendering of a long frame from falling far
// behind its commands.
void PaceWithinFrame();
