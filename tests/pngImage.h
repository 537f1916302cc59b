// Reads the PNG screenshots a browser takes, to look for what it drew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

struct PngImage {
  uint32_t width;
  uint32_t height;
  std::vector<Rgb> pixels;  // rows from the top
};

// 8-bit RGB or RGBA, not interlaced: what Chromium writes. False for
// anything else or a damaged file.
bool ReadPng(const std::string& bytes, PngImage* pImage);

size_t CountPixels(const PngImage& image, Rgb colour);
