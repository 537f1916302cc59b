#pragma once

// A framebuffer of gridmark's own, off screen, for frames that must come out
// the same whatever the display: the renderer and the text overlay draw
// into whatever framebuffer is bound, so between Begin and End they draw
// here. It lives only that long, so a display rebuild never finds it.

#include "formats/png.h"

#include <cstdint>

// Makes the framebuffer (8-bit RGBA colour, 24-bit depth where the GL has it), binds it and sets
// the viewport to it, remembering the framebuffer and the viewport that
// were in use. With samples, what is drawn is multisampled: the GL must
// offer that many (GL_MAX_SAMPLES).
void OffscreenFrameBegin(uint32_t width, uint32_t height, int32_t samples = 0);

// What has been drawn into it, resolved where multisampled: RGB, rows from
// the top.
void OffscreenFrameRead(RgbImage* pImage);

// Deletes it and binds the framebuffer and the viewport that were in use.
void OffscreenFrameEnd();
