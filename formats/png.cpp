/*
 * Converts between PNG bytes in memory and tightly packed 8-bit RGB pixels through libpng's
 * simplified interface. Each call starts from a fresh record, and the output image is changed only
 * when decoding succeeds.
 */
#include "formats/png.h"

#include <png.h>

#include <cstring>

namespace {

// libpng's simplified interface keeps its state in one record and reports
// every failure through it, so nothing jumps across our frames.
png_image EmptyPngImage() {
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  return png;
}

std::string ProblemOf(const png_image& png) {
  return std::string("it is damaged: ") + (png.message[0] != '\0' ? png.message : "libpng refuses it");
}

}  // namespace

bool DecodePng(const void* pBytes, size_t size, RgbImage* pImage, std::string* pProblem) {
  png_image png = EmptyPngImage();
  if (size == 0) {
    *pProblem = "it is empty";
    return false;
  }
  // This reads only the header, so the dimensions can be checked before memory is reserved for the
  // pixels.
  if (!png_image_begin_read_from_memory(&png, pBytes, size)) {
    *pProblem = ProblemOf(png);
    return false;
  }
  if (png.width > MAX_PNG_SIDE || png.height > MAX_PNG_SIDE ||
      static_cast<uint64_t>(png.width) * png.height > MAX_PNG_PIXELS) {
    png_image_free(&png);
    *pProblem = "it is " + std::to_string(png.width) + " x " + std::to_string(png.height) + " pixels, larger than " +
                "a picture of ours";
    return false;
  }
  // The format has to be set before PNG_IMAGE_SIZE, which depends on it: 4 x 2 pixels at 3 bytes
  // each need 24.
  png.format = PNG_FORMAT_RGB;
  // The zeroed buffer matters: without a background colour libpng blends transparent pixels onto
  // what the buffer already holds.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  // The background stands in for what a transparent pixel shows: black.
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    *pProblem = ProblemOf(png);
    png_image_free(&png);
    return false;
  }
  pImage->width = png.width;
  pImage->height = png.height;
  pImage->pixels = std::move(pixels);
  return true;
}

std::string EncodePng(const RgbImage& image) {
  png_image png = EmptyPngImage();
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The length is checked first because libpng trusts the dimensions and would read past a shorter
  // vector. The second call only measures the encoded size.
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3 ||
      !png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return "";
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return "";
  }
  // The write call puts the number of bytes it produced into size.
  bytes.resize(size);
  return bytes;
}
