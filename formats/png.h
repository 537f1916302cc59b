#pragma once

// PNG pictures, through libpng: the reference pictures a frame is checked
// against, and the pictures written when it does not match. Whatever a file
// holds (any bit depth, palette, alpha, interlacing) is read as 8-bit RGB;
// a damaged file is refused with the reason, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Larger pictures are not ours: decoding them would only fill memory.
constexpr uint32_t MAX_PNG_SIDE = 16384;
constexpr uint64_t MAX_PNG_PIXELS = 1 << 26;

// 8-bit RGB, rows from the top, no gaps between rows.
struct RgbImage {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> pixels;
};

// The picture a PNG file's bytes hold; false with the reason in *pProblem
// (a phrase about the file: "it is damaged: ...") and *pImage untouched.
bool DecodePng(const void* pBytes, size_t size, RgbImage* pImage, std::string* pProblem);

// The PNG file of an RGB picture, or empty when libpng refuses it.
std::string EncodePng(const RgbImage& image);
