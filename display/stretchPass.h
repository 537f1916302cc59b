#pragma once

#include <cstdint>

// The samples of a multisampled layer, whether the stretch pass or the
// surface itself holds them.
constexpr int32_t LAYER_SAMPLES = 4;

// The framebuffer the program draws into when the surface cannot take its
// frames as they are: a framebuffer of fbWidth x fbHeight, 4-sampled when
// multisampling is on, that presenting resolves and, where the display has
// no scaler of its own, stretches over the display-sized surface with one
// bilinear textured draw. The program never binds a framebuffer itself, so
// with this one bound all its drawing lands here.

// Makes the framebuffer in the current context, 4-sampled with
// multisampling, and with a picture (a single-sample texture of the
// framebuffer's size) that presenting draws over the surface. The display
// host decides when a layer needs it.
void StretchPassCreate(uint32_t fbWidth, uint32_t fbHeight, bool multisampling, bool withPicture,
                       uint32_t surfaceWidth, uint32_t surfaceHeight);

// Resolves and stretches the frame into the surface, then binds the
// program's framebuffer again, leaving the GL state the program relies on as
// it was found. Does nothing when no framebuffer was made.
void StretchPassDraw();

// Deletes what StretchPassCreate made; the default framebuffer is bound after.
void StretchPassDelete();
