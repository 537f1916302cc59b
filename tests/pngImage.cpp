/*
 * Turns PNG bytes into a list of RGB pixels and counts those of one exact colour. ReadPng checks
 * the header, joins the image data chunks, inflates them with zlib, has Unfilter rebuild the rows
 * in place and copies the colours out, dropping alpha. The output image is written after every
 * check has passed, so a failed read leaves it as it was.
 */
#include "tests/pngImage.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t COLOUR_TYPE_RGB = 2;
constexpr uint8_t COLOUR_TYPE_RGBA = 6;

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Picks the neighbour nearest to left + up - upLeft; ties go to left, then up. With left 10, up 20
// and upLeft 15 the estimate is 15, the distances are 5, 5 and 0, and 15 comes back.
uint8_t Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left);
  const int toUp = std::abs(estimate - up);
  const int toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) {
    return static_cast<uint8_t>(left);
  }
  return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes each row's filter in place; false for an unknown filter.
bool Unfilter(std::vector<uint8_t>* pData, uint32_t height, size_t rowBytes, size_t pixelBytes) {
  std::vector<uint8_t>& data = *pData;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* pRow = &data[y * (rowBytes + 1) + 1];
    // Rows go top to bottom, so the row above already holds the final bytes that filters 2 to 4
    // build on.
    const uint8_t* pAbove = y == 0 ? nullptr : pRow - (rowBytes + 1);
    const uint8_t filter = pRow[-1];
    for (size_t x = 0; x < rowBytes; ++x) {
      const int left = x >= pixelBytes ? pRow[x - pixelBytes] : 0;
      const int up = pAbove != nullptr ? pAbove[x] : 0;
      const int upLeft = pAbove != nullptr && x >= pixelBytes ? pAbove[x - pixelBytes] : 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          pRow[x] = static_cast<uint8_t>(pRow[x] + left);
          break;
        case 2:
          pRow[x] = static_cast<uint8_t>(pRow[x] + up);
          break;
        case 3:
          // The sum is an int, so 255 + 255 halves to 255; adding that to the byte then wraps
          // modulo 256.
          pRow[x] = static_cast<uint8_t>(pRow[x] + (left + up) / 2);
          break;
        case 4:
          pRow[x] = static_cast<uint8_t>(pRow[x] + Paeth(left, up, upLeft));
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

}  // namespace

bool ReadPng(const std::string& bytes, PngImage* pImage) {
  // The signature (8 bytes) and a whole IHDR chunk (25) make 33, so the fixed offsets read below
  // lie inside the string.
  if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return false;
  }
  const uint32_t width = BigEndian32(bytes, 16);
  const uint32_t height = BigEndian32(bytes, 20);
  const uint8_t bitDepth = static_cast<uint8_t>(bytes[24]);
  const uint8_t colourType = static_cast<uint8_t>(bytes[25]);
  const uint8_t interlace = static_cast<uint8_t>(bytes[28]);
  if (bitDepth != 8 || (colourType != COLOUR_TYPE_RGB && colourType != COLOUR_TYPE_RGBA) || interlace != 0 ||
      width == 0 || height == 0 || width > 16384 || height > 16384) {
    return false;
  }
  std::string compressed;
  // A chunk has 12 bytes around its data: length, type and checksum. One compressed stream may be
  // split over several IDAT chunks, so they are joined before inflating.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = BigEndian32(bytes, at);
    if (at + 12 + length > bytes.size()) {
      return false;
    }
    if (bytes.compare(at + 4, 4, "IDAT") == 0) {
      compressed.append(bytes, at + 8, length);
    }
    at += 12 + length;
  }
  const size_t pixelBytes = colourType == COLOUR_TYPE_RGBA ? 4 : 3;
  const size_t rowBytes = width * pixelBytes;
  std::vector<uint8_t> data(height * (rowBytes + 1));
  // Room available going in, bytes written coming out: a stream that is too short still gives
  // Z_OK, which is why size is compared afterwards.
  uLongf size = data.size();
  if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
      size != data.size() || !Unfilter(&data, height, rowBytes, pixelBytes)) {
    return false;
  }
  pImage->width = width;
  pImage->height = height;
  pImage->pixels.clear();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* pPixel = &data[y * (rowBytes + 1) + 1 + x * pixelBytes];
      pImage->pixels.push_back({pPixel[0], pPixel[1], pPixel[2]});
    }
  }
  return true;
}

size_t CountPixels(const PngImage& image, Rgb colour) {
  size_t count = 0;
  for (const Rgb& pixel : image.pixels) {
    count += pixel.red == colour.red && pixel.green == colour.green && pixel.blue == colour.blue ? 1 : 0;
  }
  return count;
}
