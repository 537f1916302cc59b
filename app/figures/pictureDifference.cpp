#include "app/figures/pictureDifference.h"

#include "app/figures/numberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int LargestChannelDifference(const uint8_t* pA, const uint8_t* pB) {
  return std::max({std::abs(pA[0] - pB[0]), std::abs(pA[1] - pB[1]), std::abs(pA[2] - pB[2])});
}

}  // namespace

PictureDifference ComparePictures(const RgbImage& drawn, const RgbImage& reference) {
  const size_t pixels = static_cast<size_t>(drawn.width) * drawn.height;
  uint64_t squares = 0;
  size_t off = 0;
  for (size_t i = 0; i < pixels * 3; i += 3) {
    for (size_t channel = 0; channel < 3; ++channel) {
      const int difference = drawn.pixels[i + channel] - reference.pixels[i + channel];
      squares += static_cast<uint64_t>(difference * difference);
    }
    off += LargestChannelDifference(&drawn.pixels[i], &reference.pixels[i]) > PIXEL_TOLERANCE ? 1 : 0;
  }
  const double meanSquare = static_cast<double>(squares) / static_cast<double>(pixels * 3);
  return {squares == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / meanSquare),
          100.0 * static_cast<double>(off) / static_cast<double>(pixels)};
}

bool PassesCheck(const PictureDifference& difference) {
  return difference.psnrDb >= PASS_MIN_PSNR_DB && difference.pixelsOffPercent <= PASS_MAX_PIXELS_OFF_PERCENT;
}

RgbImage DifferenceMap(const RgbImage& drawn, const RgbImage& reference) {
  RgbImage map = {reference.width, reference.height, std::vector<uint8_t>(reference.pixels.size())};
  for (size_t i = 0; i < map.pixels.size(); i += 3) {
    const uint8_t* pReference = &reference.pixels[i];
    const int grey = (pReference[0] * 30 + pReference[1] * 59 + pReference[2] * 11) / 400;
    const int difference = LargestChannelDifference(&drawn.pixels[i], pReference);
    const bool off = difference > PIXEL_TOLERANCE;
    map.pixels[i] = static_cast<uint8_t>(off ? 128 + difference / 2 : grey);
    map.pixels[i + 1] = static_cast<uint8_t>(off ? 0 : grey);
    map.pixels[i + 2] = static_cast<uint8_t>(off ? 0 : grey);
  }
  return map;
}

std::string ThresholdsText() {
  return "a frame passes with a PSNR of at least " + FormatNumber("%.0f", PASS_MIN_PSNR_DB) + " dB and at most " +
         FormatNumber("%.1f", PASS_MAX_PIXELS_OFF_PERCENT) + " % of its pixels off by more than " +
         std::to_string(PIXEL_TOLERANCE) + " in a channel";
}
