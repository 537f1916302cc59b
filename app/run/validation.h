#pragma once

// Was it drawn right? The current load's reference frames (app/references.h)
// are drawn off screen and compared with the reference pictures of the load's
// settings: PSNR over the whole picture, and the share of pixels whose
// largest channel difference exceeds a tolerance. The pictures of the frames
// that fail are kept, to be written beside the results with a page that
// shows them side by side.

#include "app/files/references.h"
#include "app/records/validation.h"
#include "formats/png.h"

#include <cstddef>
#include <string>
#include <vector>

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

// Reference frame `frame` of the current settings, drawn off screen; the
// display's framebuffer and the overlay's size are as they were after. The
// overlay shows fixed figures. False when a stop cut the frame short.
bool DrawReferenceFrame(size_t frame, RgbImage* pImage);

// Reads the references' index from the data folder, for the checks that
// follow; a problem with it is reported with every load.
void PrepareValidation();

// Checks the first frameCount reference frames of the current settings.
LoadValidation ValidateLoad(const std::string& loadName, size_t frameCount);

// Whether any frame checked so far failed.
bool AnyFrameFailed();

// Writes the pictures of the frames that failed beside stem
// (STEM-LOAD-N-drawn.png, -reference.png, -difference.png) and a page that
// shows them, at pagePath; returns false after saying why on standard error
// when a file could not be written. Nothing is ever written over.
bool WriteFailedFrames(const std::string& stem, const std::string& pagePath);
