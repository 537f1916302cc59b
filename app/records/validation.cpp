/*
 * Names a validation outcome from a table indexed by its value, with an empty string for values
 * out of range.
 */
#include "app/records/validation.h"

namespace {

// In the enumeration's order: a name left out shifts the later ones and leaves the last null.
const char* const validationOutcomeNames[NUM_VALIDATION_OUTCOMES] = {
    "not checked", "passed", "failed", "no reference", "unreadable reference", "not offered"};

}  // namespace

const char* ValidationOutcomeName(ValidationOutcome outcome) {
  return outcome >= FIRST_VALIDATION_OUTCOME && outcome < NUM_VALIDATION_OUTCOMES ? validationOutcomeNames[outcome]
                                                                                  : "";
}
