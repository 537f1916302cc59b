#pragma once

// How far a frame drawn is from its reference picture, over the pixels the
// models cover (the reference's mask) and over the rest apart: a PSNR and
// the share of the models' pixels whose largest channel difference exceeds
// a tolerance, and the share of the other pixels (background, and the
// overlay's text over it) off by more.
//
// Measured over the whole picture, a fault in the shading of the models is
// diluted by the background, which every driver draws alike; a tolerance of
// 32 levels lets a 10 % lighting error through. The tolerance and shares
// here are chosen between the variation of honest drivers and such faults
// (docs/MEASURING.md, "Validation"); the PSNR threshold is each reference's
// own, from the honest variation measured when it was drawn.

#include "formats/png.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int PIXEL_TOLERANCE = 8;
constexpr double PASS_MAX_PIXELS_OFF_PERCENT = 8.0;
constexpr int OUTSIDE_PIXEL_TOLERANCE = 32;
constexpr double PASS_MAX_OUTSIDE_OFF_PERCENT = 0.5;
// A reference's PSNR threshold lies this far below the worst of the honest
// renderings measured against it: their mean square error doubled.
constexpr double HONEST_MARGIN_DB = 3.0;

// Which pixels of a picture the models cover: one byte a pixel, 1 or 0.
struct PictureMask {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> covered;
};

struct PictureDifference {
  double psnrDb;  // over the mask; infinite where its pixels match, or it has none
  double pixelsOffPercent;         // of the mask's pixels, beyond PIXEL_TOLERANCE
  double outsidePixelsOffPercent;  // of the other pixels, beyond OUTSIDE_PIXEL_TOLERANCE
  double wholePsnrDb;              // over the whole picture, for information
};

// Two pictures and a mask of the same size.
PictureDifference ComparePictures(const RgbImage& drawn, const RgbImage& reference, const PictureMask& mask);
bool PassesCheck(const PictureDifference& difference, double minPsnrDb);

// The pixels where the frame with its objects differs from the same frame
// without them, as a mask and as the picture it is kept in (white covered,
// black not); and a mask read back from such a picture.
PictureMask CoverageMask(const RgbImage& withObjects, const RgbImage& withoutObjects);
RgbImage MaskPicture(const PictureMask& mask);
PictureMask MaskOfPicture(const RgbImage& picture);

// Where the pictures differ: the reference dimmed to grey, red where a
// pixel of the mask is off beyond the tolerance, yellow where one outside it
// is, brighter the more they differ.
RgbImage DifferenceMap(const RgbImage& drawn, const RgbImage& reference, const PictureMask& mask);

// "a frame passes with a PSNR over the models' pixels of at least its
// reference's threshold, ...": the thresholds in words.
std::string ThresholdsText();
