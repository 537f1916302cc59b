#pragma once

#include <cstdint>

// Stretches bottom-up RGBA source rows over a top-down RGB destination with a
// bilinear filter, as a display's scaler shows a smaller layer.
void StretchToDisplay(const uint8_t* pSource, uint32_t sourceWidth, uint32_t sourceHeight, uint8_t* pImage,
                      uint32_t width, uint32_t height);
