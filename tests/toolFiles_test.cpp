// The files for other tools (Prometheus text, result lines, JUnit XML) as
// gridmark writes them: which loads and figures they hold, and text made safe
// for their readers. That the readers take them is tests/readers/'s part.
#include "app/figures/regressionGate.h"
#include "app/figures/runFigures.h"
#include "app/figures/runTimes.h"
#include "app/files/junitXml.h"
#include "app/files/prometheusText.h"
#include "app/files/resultLines.h"
#include "formats/utf8.h"
#include "tests/roundsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A broken sequence gives one replacement character for each of its bytes, not one for the whole:
// the three bytes of the surrogate become three.
TEST(WellFormedUtf8, KeepsWellFormedTextAndReplacesEveryOtherByte) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string R = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"llvmpipe (LLVM 15.0.6)", "llvmpipe (LLVM 15.0.6)"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xC3", "a" + R},                      // cut short at the end
      {"\xC3(", R + "("},                      // cut short before another character
      {"\x80x", R + "x"},                      // a continuation byte alone
      {"\xC0\x80", R + R},                     // an overlong NUL
      {"\xE0\x80\xAF", R + R + R},             // an overlong slash
      {"\xED\xA0\x80", R + R + R},             // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},     // above U+10FFFF
      {"\xF5\x80", R + R},                     // no lead byte at all
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF itself
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(WellFormedUtf8(text), expected) << text;
  }
}

// The rows pin down six significant digits without trailing zeros, as in 59.940059 to 59.9401.
// Larger numbers keep their whole part: 1234567.8 becomes 1234568, not 1.23457e+06, because an
// exponent would not be a plain decimal.
TEST(ResultLines, WriteFrameRatesAsPlainDecimals) {
  const std::vector<std::pair<double, std::string>> cases = {
      {2.03, "2.03"},          {7.16, "7.16"},       {60, "60"},
      {59.940059, "59.9401"},  {1234567.8, "1234568"}, {0.000123456789, "0.000123457"},
      {15.1, "15.1"},          {0, "0"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(DecimalText(value), text) << value;
  }
}

// The tests reach the loads by position: 0 is cube, 1 is kid, 2 is kid-flat. Only cube differs
// between its rounds.
RunResults CubeKidAndFill() {
  return RunOf({LoadInRounds("cube", {100, 102, 98}), LoadInRounds("kid", {2.03, 2.03, 2.03}),
                LoadInRounds("kid-flat", {7.16, 7.16, 7.16})});
}

TEST(ResultLines, GiveEachLoadItsResultThenTheScore) {
  RunResults run = CubeKidAndFill();
  run.loads[2].validation = {VALIDATION_FAILED, 21.5, 3.25, "kid", "", 0.01, 30.2, 37.5, ""};
  // The list names robot, which the run does not hold; it must appear as a skip instead of being
  // dropped. There is no baseline and both limits are 0, so no load can fail on its speed.
  const GateVerdict verdict = JudgeRun(run, {"cube", "kid", "kid-flat", "robot"}, nullptr, {0, 0});
  // The 99.9733 is the harmonic mean of 100, 102 and 98: 3 / (1/100 + 1/102 + 1/98). The plain
  // mean would be 100.
  EXPECT_EQ(ResultLinesText(verdict),
            "cube pass 99.9733 fps\n"
            "kid pass 2.03 fps\n"
            "kid-flat fail 7.16 fps\n"
            "robot skip\n"
            "score skip\n");
}

// The samples of a Prometheus text: the name with its labels, as written, to
// the value.
std::map<std::string, double> Samples(const std::string& text) {
  // A series written twice would keep its last value here, so duplicates cannot be seen through
  // this map.
  std::map<std::string, double> samples;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != '#') {
      // The last blank separates the value, because label values may hold blanks themselves. This
      // relies on no timestamp following the value.
      const size_t blank = line.rfind(' ');
      samples[line.substr(0, blank)] = strtod(line.c_str() + blank + 1, nullptr);
    }
  }
  return samples;
}

// The key is compared as text, so the labels must stand in the order in which PrometheusText
// writes them.
std::string LoadSeries(const char* pFamily, const std::string& load) {
  return std::string(pFamily) + "{load=\"" + load + "\",framebuffer=\"1920x1080\",objects=\"81\"}";
}

TEST(PrometheusText, HoldsEachLoadsFiguresAndTheRuns) {
  RunResults run = CubeKidAndFill();
  run.loads[0].validation.outcome = VALIDATION_PASSED;
  run.loads[1].validation.outcome = VALIDATION_FAILED;
  // The empty side adds no label, and the 2 comes back as gridmark_run_warnings below.
  const std::map<std::string, double> samples = Samples(PrometheusText({{&run, "", 2}}));
  for (const LoadResult& load : run.loads) {
    const FrameStatistics& s = load.statistics;
    // Compared exactly after a trip through text, so the value must be written with enough digits
    // to read back as the same double. A series that is not there makes at() throw, which fails
    // the test.
    EXPECT_EQ(samples.at(LoadSeries("gridmark_load_frames_per_second", load.name)), s.meanFps);
    EXPECT_EQ(samples.at(LoadSeries("gridmark_load_one_percent_low_frames_per_second", load.name)),
              s.onePercentLowFps);
    // 1012 triangles a frame, times the frame rate.
    EXPECT_EQ(samples.at(LoadSeries("gridmark_load_triangles_per_second", load.name)), 1012 * s.meanFps);
    EXPECT_EQ(samples.at(LoadSeries("gridmark_load_frame_time_seconds_count", load.name)), s.frames);
    // Compared within a few units in the last place, as are the other figures that may be rounded
    // when converted to seconds or ratios.
    EXPECT_DOUBLE_EQ(samples.at(LoadSeries("gridmark_load_frame_time_seconds_sum", load.name)), s.seconds);
    const std::string median = "gridmark_load_frame_time_seconds{load=\"" + load.name +
                               "\",framebuffer=\"1920x1080\",objects=\"81\",quantile=\"0.5\"}";
    EXPECT_DOUBLE_EQ(samples.at(median), s.medianMicrosecs / 1e6);
  }
  EXPECT_DOUBLE_EQ(samples.at(LoadSeries("gridmark_load_frame_rate_spread_ratio", "cube")),
                   run.loads[0].spreadPercent / 100);
  // Three states: 1 for passed, 0 for failed, and no sample for a load that was not checked, so
  // that an unchecked load is not taken for a wrong one.
  EXPECT_EQ(samples.at(LoadSeries("gridmark_load_drawn_right", "cube")), 1);
  EXPECT_EQ(samples.at(LoadSeries("gridmark_load_drawn_right", "kid")), 0);
  EXPECT_EQ(samples.count(LoadSeries("gridmark_load_drawn_right", "kid-flat")), 0u) << "not checked";
  // No split times, no sensors: those families are left out.
  EXPECT_EQ(samples.count(LoadSeries("gridmark_load_gpu_seconds_per_frame", "cube")), 0u);
  EXPECT_EQ(samples.count(LoadSeries("gridmark_load_hottest_temperature_celsius", "cube")), 0u);
  EXPECT_EQ(samples.at("gridmark_score_frames_per_second{list=\"benchmark.loads\"}"), run.score.value);
  EXPECT_EQ(samples.at("gridmark_run_complete"), 1);
  EXPECT_EQ(samples.at("gridmark_run_start_timestamp_seconds"), 1714557600);
  EXPECT_EQ(samples.at("gridmark_run_duration_seconds"), RunMeasuredSeconds(run));
  EXPECT_EQ(samples.at("gridmark_run_warnings"), 2);
}

TEST(PrometheusText, LeavesOutAStoppedRunsCutShortLoadAndItsScore) {
  RunResults run = CubeKidAndFill();
  // Leaves kid-flat with one round, itself cut short, so it has no complete round to take figures
  // from.
  run.loads[2].repeats.resize(1);
  run.loads[2].repeats[0].complete = false;
  run.complete = false;
  // The statistics are stored in the run, so they have to be computed again after its rounds were
  // changed.
  ComputeResultStatistics(&run);
  const std::string text = PrometheusText({{&run, "", 0}});
  EXPECT_EQ(text.find("kid-flat"), std::string::npos) << text;
  // LoadSeries closes the quote after the name, so this cannot match kid-flat.
  EXPECT_NE(text.find(LoadSeries("gridmark_load_frames_per_second", "kid")), std::string::npos);
  EXPECT_EQ(text.find("gridmark_score_frames_per_second"), std::string::npos);
  EXPECT_EQ(Samples(text).at("gridmark_run_complete"), 0);
}

TEST(PrometheusText, EscapesLabelValuesAndMakesThemUtf8) {
  RunResults run = CubeKidAndFill();
  // One value with the three characters Prometheus escapes in labels, quote, backslash and
  // newline, and a lead byte with nothing after it.
  run.system.glRenderer = "GPU \"x\" \\ 2\nrev \xC3";
  const std::string text = PrometheusText({{&run, "", 0}});
  EXPECT_NE(text.find("renderer=\"GPU \\\"x\\\" \\\\ 2\\nrev \xEF\xBF\xBD\""), std::string::npos) << text;
}

TEST(PrometheusText, LabelsEachSideOfAnAbRun) {
  const RunResults a = CubeKidAndFill();
  const RunResults b = CubeKidAndFill();
  const std::string text = PrometheusText({{&a, "A", 0}, {&b, "B", 1}});
  const std::map<std::string, double> samples = Samples(text);
  for (const auto& [series, value] : samples) {
    // The brace in the searched text also requires side to be the first label.
    EXPECT_TRUE(series.find("{side=\"A\"") != std::string::npos || series.find("{side=\"B\"") != std::string::npos)
        << series;
  }
  EXPECT_EQ(samples.at("gridmark_run_warnings{side=\"B\"}"), 1);
  // A family's samples stay together under its one HELP and TYPE.
  size_t families = 0;
  // The blank at the end keeps a family whose name merely starts the same from being counted.
  for (size_t at = text.find("# TYPE gridmark_run_warnings "); at != std::string::npos;
       at = text.find("# TYPE gridmark_run_warnings ", at + 1)) {
    families += 1;
  }
  EXPECT_EQ(families, 1u);
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    count += 1;
  }
  return count;
}

TEST(JunitXml, CountsEachOutcomeAndRepeatsTheReasonInTheElement) {
  // The baseline has a robot that the run below lacks, and cube falls from about 100 to 78, a
  // ratio of 0.78 against the limit of 0.9.
  const RunResults baseline = RunOf({LoadInRounds("cube", {100, 102, 98}), LoadInRounds("kid", {50, 51, 49}),
                                     LoadInRounds("frog", {20, 21, 19}), LoadInRounds("robot", {9, 9.1, 8.9})});
  RunResults run = RunOf({LoadInRounds("cube", {78, 79.6, 76.4}), LoadInRounds("kid", {50, 51, 49}),
                          LoadInRounds("frog", {20, 21, 19})});
  // The speed of kid is that of the baseline, so its failure can come from the drawing alone.
  run.loads[1].validation = {VALIDATION_FAILED, 21.5, 3.25, "kid", "", 0.01, 30.2, 37.5, ""};
  // A framebuffer of another width makes the rates of frog incomparable, which counts as an error,
  // not as a failure.
  run.loads[2].settings.state.fbWidth = 1280;
  const GateVerdict verdict = JudgeRun(run, {}, &baseline, {0.9, 0});
  const std::string xml = JunitXml(run, verdict, "base.json");
  // The suite and the file count alike: cube regressed, kid drawn wrong; frog's settings differ, robot and
  // so the score were not measured.
  EXPECT_EQ(Occurrences(xml, "tests=\"5\" failures=\"2\" errors=\"3\" skipped=\"0\""), 2u) << xml;
  // The reason is searched as it stands, which works as long as it holds no character that XML
  // escapes.
  EXPECT_NE(xml.find("<failure type=\"PerformanceRegression\" message=\"" + verdict.loads[0].reason + "\">" +
                     verdict.loads[0].reason + "</failure>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(Occurrences(xml, "<failure type=\"DrawnWrong\""), 1u);
  EXPECT_EQ(Occurrences(xml, "<error type=\"SettingsDiffer\""), 1u);
  EXPECT_EQ(Occurrences(xml, "<error type=\"NotMeasured\""), 2u);
  EXPECT_NE(xml.find("<property name=\"gridmark.baseline\" value=\"base.json\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<property name=\"gridmark.fail-below\" value=\"0.9\"/>"), std::string::npos);

  // Against a baseline of the same loads but frog's settings, the score is not compared.
  RunResults sameLoads = baseline;
  // Removes robot, the last load. That leaves three loads and the score, 4 tests, and the score is
  // now skipped instead of being an error.
  sameLoads.loads.pop_back();
  const std::string skipped = JunitXml(run, JudgeRun(run, {}, &sameLoads, {0.9, 0}), "base.json");
  EXPECT_EQ(Occurrences(skipped, "tests=\"4\" failures=\"2\" errors=\"1\" skipped=\"1\""), 2u) << skipped;
  EXPECT_EQ(Occurrences(skipped, "<skipped message=\"score: not compared"), 1u);
}

TEST(JunitXml, HoldsOnlyCharactersXmlTakes) {
  RunResults run = CubeKidAndFill();
  run.system.glRenderer = "a\x01<b>&\"c\"\nd\xC3";
  const std::string xml = JunitXml(run, JudgeRun(run, {}, nullptr, {0, 0}), "");
  // XML 1.0 has no way to write U+0001, not even as a reference, so it is replaced. The newline
  // becomes &#10; because a reader turns a bare one inside an attribute into a blank.
  EXPECT_NE(xml.find("value=\"a\xEF\xBF\xBD&lt;b&gt;&amp;&quot;c&quot;&#10;d\xEF\xBF\xBD\""), std::string::npos)
      << xml;
}

}  // namespace
