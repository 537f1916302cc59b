#pragma once

#include <cstdint>

// The framebuffer the program draws into when the surface cannot take its
// frames as they are: a framebuffer of fbWidth x fbHeight, 4-sampled when
// multisampling is on, that presenting resolves and, where the display has
// no scaler of its own, stretches over the display-sized surface with one
// bilinear textured draw. The program never binds a framebuffer itself, so
// with this one bound all its drawing lands here.

// Makes the framebuffer in the current context when the layer needs one:
// multisampling, a surface of another size than the framebuffer, or a
// picture that must stay readable after presenting (a window's surface,
// whose buffer is gone after a swap): then it is drawn 1:1 when the sizes
// agree. True when it was made.
bool StretchPassCreate(uint32_t fbWidth, uint32_t fbHeight, bool multisampling, uint32_t surfaceWidth,
                       uint32_t surfaceHeight, bool readable);

// Resolves and stretches the frame into the surface, then binds the
// program's framebuffer again, leaving the GL state the program relies on as
// it was found. Does nothing when no framebuffer was made.
void StretchPassDraw();

// Deletes what StretchPassCreate made; the default framebuffer is bound after.
void StretchPassDelete();

// The picture the last StretchPassDraw showed, stretched to width x height
// on the CPU as the display's scaler would: RGB rows from the top. -1 when
// the pass draws no picture (it only resolves, or was not made).
int StretchPassRead(uint8_t* pImage, uint32_t width, uint32_t height);
