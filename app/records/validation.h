#pragma once

// Whether a load was drawn right (app/run/validation.h), from
// VALIDATION_SCHEMA_VERSION on.

#include <string>

enum ValidationOutcome {
  FIRST_VALIDATION_OUTCOME = 0,
  NOT_CHECKED = 0,
  VALIDATION_PASSED,
  VALIDATION_FAILED,
  NO_REFERENCE,          // no reference picture has the load's settings
  UNREADABLE_REFERENCE,  // its reference picture is missing or damaged
  NUM_VALIDATION_OUTCOMES
};

struct LoadValidation {
  ValidationOutcome outcome;
  // Of the frames checked, the lowest PSNR (infinite when every pixel
  // matched) and the largest share of pixels off, in per cent.
  double psnrDb;
  double pixelsOffPercent;
  std::string reference;  // the name of the reference that matched
  std::string detail;     // why there was no reference to compare with
};

// "passed", "failed", "no reference", "unreadable reference"; "not checked".
const char* ValidationOutcomeName(ValidationOutcome outcome);
