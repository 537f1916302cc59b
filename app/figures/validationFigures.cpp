/*
 * Turns the outcome of each load's picture check into the words shown to the user: a mark for a
 * table, a note for the score, and warnings with likely causes. The functions select loads by
 * their ValidationOutcome and keep the run's order when they list names. Those that return text
 * give an empty string when there is nothing to say, so callers can append it or test it.
 */
#include "app/figures/validationFigures.h"

#include "app/figures/numberText.h"

#include <algorithm>
#include <utility>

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
    // These outcomes mean that no comparison took place, and their own names serve as the mark.
    // Outcomes without a case fall through to a dash.
    case NO_REFERENCE:
    case UNREADABLE_REFERENCE:
    case NOT_OFFERED:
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

// The text brings its own leading semicolon, so it can be appended to a score line without
// checking whether it is empty.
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
  std::vector<NamedValidation> loads;
  for (const LoadResult& load : results.loads) {
    loads.push_back({.load = load.name, .validation = load.validation});
  }
  // The lines come with their line ends and are written as they are; as a format string, a percent
  // sign in a cause would be misread.
  fputs(LikelyCauseLines(loads).c_str(), pStream);
  // A line appears for each of these outcomes that at least one load has, so one run can print up
  // to three.
  for (ValidationOutcome outcome : {NO_REFERENCE, UNREADABLE_REFERENCE, NOT_OFFERED}) {
    const std::string names = LoadsWithValidationOutcome(results, outcome);
    if (!names.empty()) {
      fprintf(pStream, "Not checked (%s): %s.\n", ValidationOutcomeName(outcome), names.c_str());
    }
  }
}

// Groups the loads drawn wrong by cause, comparing the cause texts exactly. If kid and frog share
// a cause and a third wrong load has none, the result is "Likely cause of kid, frog: ...", since
// the short form would claim the cause for the third as well.
std::string LikelyCauseLines(const std::vector<NamedValidation>& loads) {
  // Each cause with the loads drawn wrong that have it, in the order first
  // met; whether every load drawn wrong has one.
  std::vector<std::pair<std::string, std::string>> causes;
  bool everyFailureHasOne = true;
  for (const NamedValidation& load : loads) {
    if (load.validation.outcome != VALIDATION_FAILED) {
      continue;
    }
    const std::string& cause = load.validation.likelyCause;
    everyFailureHasOne = everyFailureHasOne && !cause.empty();
    if (cause.empty()) {
      continue;
    }
    // A linear search through a vector keeps the causes in the order first met, which a sorted map
    // would not.
    auto pCause = std::find_if(causes.begin(), causes.end(), [&](const auto& known) { return known.first == cause; });
    if (pCause == causes.end()) {
      causes.push_back({cause, load.load});
    } else {
      pCause->second += ", " + load.load;
    }
  }
  // With no load drawn wrong the flag is still true, but causes is empty, so this is passed over
  // and the result is empty.
  if (causes.size() == 1 && everyFailureHasOne) {
    return "Likely cause: " + causes.front().first + ".\n";
  }
  std::string lines;
  for (const auto& [cause, names] : causes) {
    lines += "Likely cause of " + names + ": " + cause + ".\n";
  }
  return lines;
}
