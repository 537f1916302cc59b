#pragma once

// Whether a load was drawn right (app/run/validation.h), from
// VALIDATION_SCHEMA_VERSION on; measured over the pixels the models cover,
// against a threshold of each reference's own, from
// MASKED_VALIDATION_SCHEMA_VERSION on.

#include <cmath>
#include <string>

enum ValidationOutcome {
  FIRST_VALIDATION_OUTCOME = 0,
  NOT_CHECKED = 0,
  VALIDATION_PASSED,
  VALIDATION_FAILED,
  NO_REFERENCE,          // no reference picture has the load's settings
  UNREADABLE_REFERENCE,  // its reference picture is missing or damaged
  // The load multisamples and the GL cannot draw its reference frames so:
  // nothing was drawn wrong.
  NOT_OFFERED,
  NUM_VALIDATION_OUTCOMES
};

struct LoadValidation {
  ValidationOutcome outcome = NOT_CHECKED;
  // Of the frames checked: the lowest PSNR over the pixels the models cover
  // (infinite when every one matched) and the largest share of them off; in
  // files from before the mask, over the whole picture.
  double psnrDb = INFINITY;
  double pixelsOffPercent = 0;
  std::string reference;  // the name of the reference that matched
  std::string detail;     // why there was no reference to compare with, or it was not drawn
  // Not known in files from before the mask: the largest share of the other
  // pixels off, the lowest PSNR over the whole picture, the reference's
  // threshold.
  double outsidePixelsOffPercent = NAN;
  double wholePsnrDb = NAN;
  double minPsnrDb = NAN;
  // What probably drew it wrong, when the program knows: a texture that did
  // not load.
  std::string likelyCause;
};

// "passed", "failed", "no reference", "unreadable reference", "not
// offered"; "not checked".
const char* ValidationOutcomeName(ValidationOutcome outcome);
