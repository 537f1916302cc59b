#pragma once

#include <cstdint>

// Text over the scene in a 16 x 16-pixel bitmap font, positions in
// framebuffer pixels from the top-left corner, one draw call per frame.
void InitFont(uint32_t screenWidth, uint32_t screenHeight);
void AddText(const char* text, int x, int y);
void RenderText();
void DeInitFont();

// Text goes to a framebuffer of another size from now on (the font's
// pixels stay 16 x 16), until the next call or InitFont.
void SetTextScreenSize(uint32_t screenWidth, uint32_t screenHeight);
