/*
 * Scores a drawn picture against its reference, keeping separate sums for the pixels a mask covers
 * and for the rest, and turns them into PSNRs and percentages that are held against thresholds.
 * The mask comes from comparing a frame with and without its objects, and can be turned into a
 * picture and back. The loops run over the mask and index three bytes a pixel in the pictures
 * without checking sizes, so the pictures and the mask must have the same dimensions.
 */
#include "app/figures/pictureDifference.h"

#include "app/figures/numberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The bytes are promoted to int before the subtraction, so a negative difference does not wrap
// round.
int LargestChannelDifference(const uint8_t* pA, const uint8_t* pB) {
  return std::max({std::abs(pA[0] - pB[0]), std::abs(pA[1] - pB[1]), std::abs(pA[2] - pB[2])});
}

int SquaredDifference(const uint8_t* pA, const uint8_t* pB) {
  int squares = 0;
  for (size_t channel = 0; channel < 3; ++channel) {
    const int difference = pA[channel] - pB[channel];
    squares += difference * difference;
  }
  return squares;
}

// The sums of one side of the mask.
struct PixelTally {
  // One pixel adds up to 3 x 255 x 255 = 195075, so 32 bits could overflow after some 22000
  // pixels.
  uint64_t squares;
  size_t pixels;
  size_t off;
};

double PsnrDb(uint64_t squares, size_t pixels) {
  // This also catches a side without pixels, whose sum is 0, before the division by its pixel
  // count.
  if (squares == 0) {
    return INFINITY;
  }
  // The sum runs over three channels a pixel, hence the factor 3. With every channel off by 8 the
  // mean square is 64, which gives about 30.1 dB.
  const double meanSquare = static_cast<double>(squares) / static_cast<double>(pixels * 3);
  return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

double Percent(size_t part, size_t whole) {
  return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

PictureDifference ComparePictures(const RgbImage& drawn, const RgbImage& reference, const PictureMask& mask) {
  PixelTally inside = {.squares = 0, .pixels = 0, .off = 0};
  PixelTally outside = {.squares = 0, .pixels = 0, .off = 0};
  for (size_t pixel = 0; pixel < mask.covered.size(); ++pixel) {
    const uint8_t* pDrawn = &drawn.pixels[pixel * 3];
    const uint8_t* pReference = &reference.pixels[pixel * 3];
    const bool covered = mask.covered[pixel] != 0;
    PixelTally& tally = covered ? inside : outside;
    tally.squares += static_cast<uint64_t>(SquaredDifference(pDrawn, pReference));
    tally.pixels += 1;
    const int tolerance = covered ? PIXEL_TOLERANCE : OUTSIDE_PIXEL_TOLERANCE;
    tally.off += LargestChannelDifference(pDrawn, pReference) > tolerance ? 1 : 0;
  }
  // The whole picture's PSNR is taken from the added sums, because decibels of two parts cannot be
  // averaged.
  return {.psnrDb = PsnrDb(inside.squares, inside.pixels),
          .pixelsOffPercent = Percent(inside.off, inside.pixels),
          .outsidePixelsOffPercent = Percent(outside.off, outside.pixels),
          .wholePsnrDb = PsnrDb(inside.squares + outside.squares, inside.pixels + outside.pixels)};
}

bool PassesCheck(const PictureDifference& difference, double minPsnrDb) {
  // The limits themselves pass. An empty mask has an infinite PSNR and 0 percent off, so only the
  // outside share can then fail the frame.
  return difference.psnrDb >= minPsnrDb && difference.pixelsOffPercent <= PASS_MAX_PIXELS_OFF_PERCENT &&
         difference.outsidePixelsOffPercent <= PASS_MAX_OUTSIDE_OFF_PERCENT;
}

PictureMask CoverageMask(const RgbImage& withObjects, const RgbImage& withoutObjects) {
  PictureMask mask = {.width = withObjects.width,
                      .height = withObjects.height,
                      .covered = std::vector<uint8_t>(static_cast<size_t>(withObjects.width) * withObjects.height)};
  for (size_t pixel = 0; pixel < mask.covered.size(); ++pixel) {
    // A change of one level in one channel is enough, so the two frames must differ in nothing but
    // the objects. An object's pixel that matches the background exactly stays uncovered.
    mask.covered[pixel] = memcmp(&withObjects.pixels[pixel * 3], &withoutObjects.pixels[pixel * 3], 3) != 0 ? 1 : 0;
  }
  return mask;
}

RgbImage MaskPicture(const PictureMask& mask) {
  RgbImage picture = {
      .width = mask.width, .height = mask.height, .pixels = std::vector<uint8_t>(mask.covered.size() * 3)};
  for (size_t pixel = 0; pixel < mask.covered.size(); ++pixel) {
    std::fill_n(&picture.pixels[pixel * 3], 3, mask.covered[pixel] != 0 ? 255 : 0);
  }
  return picture;
}

PictureMask MaskOfPicture(const RgbImage& picture) {
  PictureMask mask = {.width = picture.width,
                      .height = picture.height,
                      .covered = std::vector<uint8_t>(static_cast<size_t>(picture.width) * picture.height)};
  for (size_t pixel = 0; pixel < mask.covered.size(); ++pixel) {
    const uint8_t* pPixel = &picture.pixels[pixel * 3];
    // Splitting at half brightness gives a clean 1 or 0 even where the picture holds values
    // between black and white.
    mask.covered[pixel] = std::max({pPixel[0], pPixel[1], pPixel[2]}) >= 128 ? 1 : 0;
  }
  return mask;
}

RgbImage DifferenceMap(const RgbImage& drawn, const RgbImage& reference, const PictureMask& mask) {
  RgbImage map = {
      .width = reference.width, .height = reference.height, .pixels = std::vector<uint8_t>(reference.pixels.size())};
  for (size_t pixel = 0; pixel < mask.covered.size(); ++pixel) {
    const uint8_t* pReference = &reference.pixels[pixel * 3];
    uint8_t* pMap = &map.pixels[pixel * 3];
    // The weights add up to 100, so dividing by 400 leaves a quarter of the brightness: white
    // becomes 63.
    const uint8_t grey = static_cast<uint8_t>((pReference[0] * 30 + pReference[1] * 59 + pReference[2] * 11) / 400);
    const int difference = LargestChannelDifference(&drawn.pixels[pixel * 3], pReference);
    const bool covered = mask.covered[pixel] != 0;
    // Runs from 128 up to 255 for a difference of 255, so it fits a byte and stays brighter than
    // the dimmed grey.
    const uint8_t bright = static_cast<uint8_t>(128 + difference / 2);
    if (difference <= (covered ? PIXEL_TOLERANCE : OUTSIDE_PIXEL_TOLERANCE)) {
      std::fill_n(pMap, 3, grey);
    } else {
      pMap[0] = bright;
      pMap[1] = covered ? 0 : bright;
      pMap[2] = 0;
    }
  }
  return map;
}

std::string ThresholdsText() {
  return "a frame passes with a PSNR over the pixels the models cover of at least its reference's threshold, at "
         "most " +
         FormatNumber("%.1f", PASS_MAX_PIXELS_OFF_PERCENT) + " % of those pixels off by more than " +
         std::to_string(PIXEL_TOLERANCE) + " in a channel, and at most " +
         FormatNumber("%.1f", PASS_MAX_OUTSIDE_OFF_PERCENT) + " % of the other pixels off by more than " +
         std::to_string(OUTSIDE_PIXEL_TOLERANCE);
}
