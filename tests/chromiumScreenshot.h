#pragma once

// Pages as a browser draws them: headless Chromium (Debian's chromium) on
// a page of ours, its screenshot read with the program's own PNG reader.

#include "formats/png.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// The chart colours of the first and second run (app/report/html.cpp); an
// A/B page's A and B.
constexpr Rgb FIRST_RUN_COLOUR = {0x1f, 0x77, 0xb4};
constexpr Rgb SECOND_RUN_COLOUR = {0xd6, 0x27, 0x28};

size_t CountPixels(const RgbImage& image, Rgb colour);

// Runs headless Chromium on folder/page, the way the report is meant to be
// seen, and reads its screenshot (1000 x 1500).
bool ScreenshotInChromium(const std::string& folder, const std::string& page, RgbImage* pImage);
