#pragma once

// Whether the loads were drawn right, as the table and the report say it.

#include "app/records/run.h"
#include "app/records/validation.h"

#include <cstdio>
#include <string>
#include <vector>

// "ok", "WRONG" with the PSNR, "no reference", ...; "-" when not checked.
std::string ValidationMark(const LoadValidation& validation);
// The names of the loads of that outcome, comma-separated.
std::string LoadsWithValidationOutcome(const RunResults& results, ValidationOutcome outcome);
// "; 2 loads were drawn wrong: kid, frog" for the score line, or nothing.
std::string ValidationScoreNote(const RunResults& results);
// The warning's sentence when a load was drawn wrong, else empty.
std::string DrawnWrongWarning(const RunResults& results);
// That warning, a line per kind of load that could not be checked, and the
// likely causes of the loads drawn wrong.
void PrintValidationWarnings(FILE* pStream, const RunResults& results);

struct NamedValidation {
  std::string load;
  LoadValidation validation;
};

// "Likely cause: CAUSE.\n" when every load drawn wrong has that one, else a
// line per cause naming its loads ("Likely cause of kid, frog: ..."); empty
// when none is known.
std::string LikelyCauseLines(const std::vector<NamedValidation>& loads);
