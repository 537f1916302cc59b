#include "app/figures/validationFigures.h"

#include "app/figures/numberText.h"

namespace {

size_t CountOutcome(const RunResults& results, ValidationOutcome outcome) {
  size_t count = 0;
  for (const LoadResult& load : results.loads) {
    count += load.validation.outcome == outcome ? 1 : 0;
  }
  return count;
}

}  // namespace

std::string ValidationMark(const LoadValidation& validation) {
  switch (validation.outcome) {
    case VALIDATION_PASSED:
      return "ok";
    case VALIDATION_FAILED:
      return "WRONG " + FormatNumber("%.1f", validation.psnrDb) + " dB";
    case NO_REFERENCE:
    case UNREADABLE_REFERENCE:
      return ValidationOutcomeName(validation.outcome);
    default:
      return "-";
  }
}

std::string LoadsWithValidationOutcome(const RunResults& results, ValidationOutcome outcome) {
  std::string names;
  for (const LoadResult& load : results.loads) {
    if (load.validation.outcome == outcome) {
      names += (names.empty() ? "" : ", ") + load.name;
    }
  }
  return names;
}

std::string ValidationScoreNote(const RunResults& results) {
  const size_t wrong = CountOutcome(results, VALIDATION_FAILED);
  if (wrong == 0) {
    return "";
  }
  return "; " + std::to_string(wrong) + (wrong == 1 ? " load was" : " loads were") +
         " drawn wrong: " + LoadsWithValidationOutcome(results, VALIDATION_FAILED);
}

std::string DrawnWrongWarning(const RunResults& results) {
  if (CountOutcome(results, VALIDATION_FAILED) == 0) {
    return "";
  }
  return "the frames of " + LoadsWithValidationOutcome(results, VALIDATION_FAILED) +
         " did not match their reference pictures; their frame rates are those of a wrong picture.";
}

void PrintValidationWarnings(FILE* pStream, const RunResults& results) {
  const std::string warning = DrawnWrongWarning(results);
  if (!warning.empty()) {
    fprintf(pStream, "Warning: %s\n", warning.c_str());
  }
  for (ValidationOutcome outcome : {NO_REFERENCE, UNREADABLE_REFERENCE}) {
    const std::string names = LoadsWithValidationOutcome(results, outcome);
    if (!names.empty()) {
      fprintf(pStream, "Not checked (%s): %s.\n", ValidationOutcomeName(outcome), names.c_str());
    }
  }
}
