/*
 * Writes a run and its gate verdict as a JUnit XML report, the form in which build servers read
 * test results. JunitXml makes a test case of each load's check and one more of the score, wraps
 * them in a single suite and puts the totals and properties before them. ElementOf decides how an
 * outcome is reported, for the cases and the totals alike, so the two agree. Values that vary pass
 * through Xml, directly or by way of Attribute, which keeps the markup intact whatever the names
 * and reasons contain.
 */
#include "app/files/junitXml.h"

#include "app/figures/numberText.h"
#include "app/figures/runTimes.h"
#include "app/records/loadSettings.h"
#include "app/records/validation.h"
#include "formats/utf8.h"

#include <cmath>

namespace {

// U+FFFD in UTF-8, three bytes long.
constexpr const char* REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// The element a check's outcome is reported with, and its type; none for a
// check that passed.
struct OutcomeElement {
  // Null means that the test case gets no such element, which readers take as a pass.
  const char* pElement;
  // Null leaves the type attribute out, as for a skipped check.
  const char* pType;
};

OutcomeElement ElementOf(CheckOutcome outcome) {
  switch (outcome) {
    case REGRESSED:
      return {.pElement = "failure", .pType = "PerformanceRegression"};
    case DRAWN_WRONG:
      return {.pElement = "failure", .pType = "DrawnWrong"};
    case NOT_MEASURED:
      return {.pElement = "error", .pType = "NotMeasured"};
    case SETTINGS_DIFFER:
      return {.pElement = "error", .pType = "SettingsDiffer"};
    case SCORE_NOT_COMPARED:
      return {.pElement = "skipped", .pType = nullptr};
    // Any outcome not listed above is reported as passed, so a new kind of failure needs its own
    // case here.
    default:
      return {.pElement = nullptr, .pType = nullptr};
  }
}

// Text as XML 1.0 holds it: well-formed UTF-8 with the markup characters
// escaped, and the characters no XML may hold (control characters, U+FFFE,
// U+FFFF) replaced. In an attribute, line ends and tabs are escaped too: a
// reader would turn them into blanks.
std::string Xml(const std::string& text, bool attribute) {
  // Malformed bytes are dealt with first, so the search below works on whole characters.
  std::string wellFormed = WellFormedUtf8(text);
  for (const char* pNonCharacter : {"\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
    // U+FFFE and U+FFFF are valid UTF-8 but not allowed in XML. The replacement does not contain
    // the sequence sought, so each round removes one occurrence and the loop ends.
    for (size_t at = wellFormed.find(pNonCharacter); at != std::string::npos; at = wellFormed.find(pNonCharacter)) {
      wellFormed.replace(at, 3, REPLACEMENT_CHARACTER);
    }
  }
  std::string escaped;
  for (char c : wellFormed) {
    if (const char* pEntity = MarkupEntity(c)) {
      escaped += pEntity;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      // A line feed in an attribute becomes "&#10;", while in an element's text it stays as it is.
      escaped += attribute ? "&#" + std::to_string(static_cast<int>(c)) + ";" : std::string(1, c);
    } else {
      // The cast keeps the bytes of multibyte characters: where char is signed they are negative
      // and would pass for control characters.
      escaped += static_cast<unsigned char>(c) < 0x20 ? REPLACEMENT_CHARACTER : std::string(1, c);
    }
  }
  return escaped;
}

// The leading blank lets attributes be strung together directly behind an element's name.
std::string Attribute(const char* pName, const std::string& value) {
  return std::string(" ") + pName + "=\"" + Xml(value, true) + "\"";
}

// An unknown duration is written as 0.000, because "nan" is no number to a reader of the report.
std::string SecondsText(double seconds) {
  return FormatNumber("%.3f", std::isfinite(seconds) ? seconds : 0);
}

struct Counts {
  size_t tests;
  size_t failures;
  size_t errors;
  size_t skipped;
};

// A passed check counts in tests alone. The element's name is compared as a string, with null
// taken as empty, since comparing pointers would not compare the text.
Counts CountChecks(const std::vector<const Check*>& checks) {
  Counts counts = {.tests = checks.size(), .failures = 0, .errors = 0, .skipped = 0};
  for (const Check* pCheck : checks) {
    const char* pElement = ElementOf(pCheck->outcome).pElement;
    const std::string element = pElement == nullptr ? "" : pElement;
    counts.failures += element == "failure";
    counts.errors += element == "error";
    counts.skipped += element == "skipped";
  }
  return counts;
}

std::string CountAttributes(const Counts& counts, double seconds) {
  return Attribute("tests", std::to_string(counts.tests)) + Attribute("failures", std::to_string(counts.failures)) +
         Attribute("errors", std::to_string(counts.errors)) + Attribute("skipped", std::to_string(counts.skipped)) +
         Attribute("time", SecondsText(seconds));
}

// "; baseline 2.60 FPS, ratio 0.780 (95% interval 0.741-0.821)", or nothing.
std::string BaselineFigures(const Check& check) {
  if (!std::isfinite(check.baselineFps)) {
    return "";
  }
  std::string text = "; baseline " + FormatFps(check.baselineFps) + " FPS";
  // The baseline's rate can be known without a usable ratio; the text then ends after the rate.
  if (std::isfinite(check.ratio.ratio)) {
    text += ", ratio " + FormatNumber("%.3f", check.ratio.ratio) + " (95% interval " + IntervalText(check.ratio) + ")";
  }
  return text;
}

std::string LoadFigures(const Check& check) {
  // The pointer is tested before it is followed below, as a check may have no load behind it. The
  // baseline is still given, so the report shows what was expected.
  if (check.pLoad == nullptr || !std::isfinite(check.fps)) {
    return "not measured" + BaselineFigures(check);
  }
  const LoadResult& load = *check.pLoad;
  const FrameStatistics& s = load.statistics;
  return FormatFps(s.meanFps) + " FPS over " + std::to_string(s.frames) + " frames in " +
         std::to_string(load.repeats.size()) + " rounds (spread " + FormatPercent(load.spreadPercent) +
         "); frame times median " + FormatMillisecs(s.medianMicrosecs) + " ms, p99 " +
         FormatMillisecs(s.p99Microsecs) + " ms; 1% low " + FormatFps(s.onePercentLowFps) + " FPS; " +
         FramebufferText(load.settings) + ", " + std::to_string(load.settings.state.numObjects) + " objects; picture check: " +
         ValidationOutcomeName(load.validation.outcome) + BaselineFigures(check);
}

// Unlike a load's figures, the rate printed here is the check's own, and the rounds are those
// counted for the score.
std::string ScoreFigures(const RunResults& run, const Check& check) {
  if (!std::isfinite(check.fps)) {
    return "not measured" + BaselineFigures(check);
  }
  return FormatFps(check.fps) + " FPS, the geometric mean of " + std::to_string(run.loads.size()) +
         " loads' frame rates (spread " + FormatPercent(run.score.spreadPercent) + " over " +
         std::to_string(run.score.repeatsCounted) + " rounds) of " + run.loadList + BaselineFigures(check);
}

// The reason is written twice, as the message attribute and as the element's text, with the
// escaping that suits each place. The figures go into system-out for passed checks too, so their
// rates can be read from the report.
std::string TestCase(const char* pClassName, const Check& check, double seconds, const std::string& figures) {
  std::string xml = "    <testcase" + Attribute("classname", pClassName) + Attribute("name", check.name) +
                    Attribute("time", SecondsText(seconds)) + ">\n";
  const OutcomeElement element = ElementOf(check.outcome);
  if (element.pElement != nullptr) {
    xml += std::string("      <") + element.pElement + (element.pType == nullptr ? "" : Attribute("type", element.pType)) +
           Attribute("message", check.reason) + ">" + Xml(check.reason, false) + "</" + element.pElement + ">\n";
  }
  return xml + "      <system-out>" + Xml(figures, false) + "</system-out>\n    </testcase>\n";
}

std::string Properties(const RunResults& run, const GateVerdict& verdict, const std::string& baselinePath) {
  std::vector<std::pair<const char*, std::string>> properties = {{"gridmark.version", run.gridmarkVersion},
                                                                 {"gridmark.renderer", run.system.glRenderer}};
  // A property appears only for what was in use: an empty path or a limit of zero or less is left
  // out, so the report does not show a limit that was not set.
  if (!baselinePath.empty()) {
    properties.push_back({"gridmark.baseline", baselinePath});
  }
  if (verdict.limits.failBelowRatio > 0) {
    properties.push_back({"gridmark.fail-below", FormatNumber("%g", verdict.limits.failBelowRatio)});
  }
  if (verdict.limits.scoreFloorFps > 0) {
    properties.push_back({"gridmark.fail-below-score", FormatNumber("%g", verdict.limits.scoreFloorFps)});
  }
  std::string xml = "    <properties>\n";
  for (const auto& [pName, value] : properties) {
    xml += "      <property" + Attribute("name", pName) + Attribute("value", value) + "/>\n";
  }
  return xml + "    </properties>\n";
}

// The run's start as a JUnit timestamp (no zone: the schema has none; it is
// UTC), or nothing when it is unknown.
std::string Timestamp(const RunResults& run) {
  // The first 19 characters are the length of YYYY-MM-DDThh:mm:ss, so anything after the seconds,
  // such as a zone, is cut off.
  return std::isfinite(RunStartEpochSeconds(run)) ? Attribute("timestamp", run.startedAt.substr(0, 19)) : "";
}

}  // namespace

// The cases are built first because the totals stand ahead of them in the document. A run with
// five load checks reports six tests, as the score is one as well. With a single suite, the outer
// and inner elements carry the same totals.
std::string JunitXml(const RunResults& run, const GateVerdict& verdict, const std::string& baselinePath) {
  std::vector<const Check*> checks;
  std::string cases;
  for (const Check& check : verdict.loads) {
    // The list holds pointers into the verdict, which stays in place for the whole call.
    checks.push_back(&check);
    // A check without a load has no measured time and is given zero.
    const double seconds = check.pLoad == nullptr ? 0 : check.pLoad->statistics.seconds;
    cases += TestCase("gridmark.load", check, seconds, LoadFigures(check));
  }
  checks.push_back(&verdict.score);
  // The score has no time of its own, as it is derived from the loads. The suite's time comes from
  // RunMeasuredSeconds and not from adding up the cases.
  cases += TestCase("gridmark", verdict.score, 0, ScoreFigures(run, verdict.score));
  const std::string counts = CountAttributes(CountChecks(checks), RunMeasuredSeconds(run));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attribute("name", "gridmark") + counts +
         ">\n  <testsuite" + Attribute("name", "gridmark") + counts + Timestamp(run) + ">\n" +
         Properties(run, verdict, baselinePath) + cases + "  </testsuite>\n</testsuites>\n";
}
