#pragma once

// How far a frame drawn is from its reference picture: PSNR over the whole
// picture, and the share of pixels whose largest channel difference exceeds
// a tolerance.

#include "formats/png.h"

#include <string>

// A frame passes when it is at least this close to its reference. Chosen
// from the differences between honest drivers, with a margin: README.md,
// "Validation".
constexpr double PASS_MIN_PSNR_DB = 33.0;
constexpr int PIXEL_TOLERANCE = 32;
constexpr double PASS_MAX_PIXELS_OFF_PERCENT = 1.0;

struct PictureDifference {
  double psnrDb;  // infinite for the same pictures
  double pixelsOffPercent;
};

// Two pictures of the same size.
PictureDifference ComparePictures(const RgbImage& drawn, const RgbImage& reference);
bool PassesCheck(const PictureDifference& difference);

// Where the pictures differ: the reference dimmed to grey, the pixels beyond
// the tolerance in red, brighter the more they differ.
RgbImage DifferenceMap(const RgbImage& drawn, const RgbImage& reference);

// "a frame passes with a PSNR of at least 33 dB and ...": the thresholds in
// words.
std::string ThresholdsText();
