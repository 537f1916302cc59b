#pragma once

#include <cstdint>

// Stretches bottom-up RGBA source rows over a top-down RGB destination with a
// bilinear filter, as a display's scaler shows a smaller layer.
void StretchToDisplay(const uint8_t* pSource, uint32_t sourceWidth, uint32_t sourceHeight, uint8_t* pImage,
                      uint32_t width, uint32_t height);

// Reads the current surface's colour buffer, width x height pixels (the
// framebuffer bound for drawing stays as it was), and stretches it over the
// display's width x height as StretchToDisplay does.
void SnapshotSurface(uint32_t surfaceWidth, uint32_t surfaceHeight, uint8_t* pImage, uint32_t width,
                     uint32_t height);
