/*
 * Checks how a run of measured loads is judged against a baseline, a list of loads and limits.
 * Each case in a table builds its baseline and run, and one parameterised test passes them through
 * JudgeRun and compares the kid's check, the score and the two flags with what the case expects.
 * The verdict points into the run it judged, so the tests keep that run in a local while they read
 * the verdict. A separate test covers the order of the checks.
 */
#include "app/figures/regressionGate.h"
#include "tests/roundsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The result refers into the verdict. When the name is missing, the score's check stands in, so
// the caller still gets a valid reference after the failure is recorded.
const Check& FindCheck(const GateVerdict& verdict, const std::string& name) {
  for (const Check& check : verdict.loads) {
    if (check.name == name) {
      return check;
    }
  }
  ADD_FAILURE() << "no check of " << name;
  return verdict.score;
}

// The baseline and the run are functions, so a case builds its results when its test runs, not
// while the table is initialised. A baseline of nullopt means there is nothing to compare with.
struct GateCase {
  const char* pName;
  std::function<std::optional<RunResults>()> baseline;
  std::function<RunResults()> run;
  std::vector<std::string> listLoads;
  GateLimits limits;
  CheckOutcome kid;
  CheckOutcome score;
  bool failed;
  bool settingsDiffer;
  const char* pKidReason;  // a part of the kid's reason; empty: it has none
};

// The lowest ratio to the baseline that passes, then the lowest score; 0 sets no floor.
const GateLimits RATIO_95 = {0.95, 0};

// A ratio under the limit regresses unless the rounds scatter too much to tell: 0.78 fails, while
// 0.90 passes with noisy rounds and 0.97 passes for being above 0.95. One round gives no interval,
// so 45 against 50 FPS, a ratio of 0.90, fails on the ratio alone. CubeAndKid(KID) scores between
// 60 and 80, so the floor of 80 fails it and the floor of 60 does not.
const GateCase gateCases[] = {
    {"the same run twice", [] { return CubeAndKid(KID); }, [] { return CubeAndKid(KID); }, {}, RATIO_95,
     CHECK_PASSED, CHECK_PASSED, false, false, ""},
    {"a significant 0.78", [] { return CubeAndKid(KID); }, [] { return CubeAndKid(Scaled(KID, 0.78)); }, {},
     RATIO_95, REGRESSED, REGRESSED, true, false, "kid: 0.780 of the baseline's frame rate (39.0 against 50.0 FPS, 95% interval"},
    {"0.90 within the interval", [] { return CubeAndKid(NOISY_KID); },
     [] { return CubeAndKid(Scaled(NOISY_KID, 0.90)); }, {}, RATIO_95, CHECK_PASSED, CHECK_PASSED, false, false, ""},
    {"0.90 with one round",
     [] { return RunOf({LoadInRounds("cube", {100}), LoadInRounds("kid", {50})}); },
     [] { return RunOf({LoadInRounds("cube", {100}), LoadInRounds("kid", {45})}); }, {}, RATIO_95, REGRESSED,
     REGRESSED, true, false, "one round, no interval: on the ratio alone"},
    {"a significant 0.97 above the limit", [] { return CubeAndKid(KID); },
     [] { return CubeAndKid(Scaled(KID, 0.97)); }, {}, RATIO_95, CHECK_PASSED, CHECK_PASSED, false, false, ""},
    {"faster", [] { return CubeAndKid(KID); }, [] { return CubeAndKid(Scaled(KID, 1.3)); }, {}, RATIO_95,
     CHECK_PASSED, CHECK_PASSED, false, false, ""},
    {"a load missing", [] { return CubeAndKid(KID); }, [] { return RunOf({LoadInRounds("cube", CUBE)}); }, {},
     RATIO_95, NOT_MEASURED, NOT_MEASURED, true, false, "kid: not measured: the run's list lacks it"},
    {"settings that differ", [] { return CubeAndKid(KID); },
     [] {
       RunResults run = CubeAndKid(KID);
       // loads[1] is the kid. Differing settings leave both its check and the score uncompared,
       // yet the verdict is not failed: settingsDiffer tells of it apart.
       run.loads[1].settings.state.fbWidth = 1280;
       run.loads[1].settings.state.fbHeight = 720;
       return run;
     },
     {}, RATIO_95, SETTINGS_DIFFER, SCORE_NOT_COMPARED, false, true,
     "kid: measured with a 1280x720 framebuffer where the baseline's was 1920x1080"},
    {"a load only the run has", [] { return RunOf({LoadInRounds("cube", CUBE)}); },
     [] { return CubeAndKid(KID); }, {}, RATIO_95, CHECK_PASSED, SCORE_NOT_COMPARED, false, false, ""},
    {"the score below its floor", [] { return std::nullopt; }, [] { return CubeAndKid(KID); }, {}, {0, 80},
     CHECK_PASSED, REGRESSED, true, false, ""},
    {"the score above its floor", [] { return std::nullopt; }, [] { return CubeAndKid(KID); }, {}, {0, 60},
     CHECK_PASSED, CHECK_PASSED, false, false, ""},
    {"the score below its floor against a baseline of other loads", [] { return RunOf({LoadInRounds("cube", CUBE)}); },
     [] { return CubeAndKid(KID); }, {}, {0.95, 80}, CHECK_PASSED, REGRESSED, true, false, ""},
    {"drawn wrong without a baseline", [] { return std::nullopt; },
     [] {
       RunResults run = CubeAndKid(KID);
       run.loads[1].validation = {VALIDATION_FAILED, 21.5, 3.25, "kid", "", 0.01, 30.2, 37.5, ""};
       return run;
     },
     {}, {0, 0}, DRAWN_WRONG, CHECK_PASSED, true, false,
     "kid: drawn wrong, 21.5 dB PSNR and 3.25 % of the pixels off against the reference kid"},
    {"drawn wrong and slower: drawn wrong", [] { return CubeAndKid(KID); },
     [] {
       // At half its frame rate the kid would also count as regressed; the wrong picture takes
       // precedence in its check, while the score still shows the slowdown.
       RunResults run = CubeAndKid(Scaled(KID, 0.5));
       run.loads[1].validation = {VALIDATION_FAILED, 21.5, 3.25, "kid", "", 0.01, 30.2, 37.5, ""};
       return run;
     },
     {}, RATIO_95, DRAWN_WRONG, REGRESSED, true, false, "drawn wrong"},
    {"a stopped run's cut-short load", [] { return std::nullopt; },
     [] {
       RunResults run = CubeAndKid({50});
       // This is the kid's only repeat, so once it is cut short no finished one is left to judge.
       run.loads[1].repeats[0].complete = false;
       run.complete = false;
       return run;
     },
     {}, {0, 0}, NOT_MEASURED, NOT_MEASURED, true, false,
     "kid: not measured: the run was stopped before a repeat of it ended"},
    {"a load of the list the run lacks", [] { return std::nullopt; },
     [] { return RunOf({LoadInRounds("cube", CUBE)}); }, {"cube", "kid"}, {0, 0}, NOT_MEASURED, NOT_MEASURED, true,
     false, "kid: not measured"},
};

class GateTest : public testing::TestWithParam<GateCase> {};

TEST_P(GateTest, JudgesTheKidAndTheScore) {
  const GateCase& gateCase = GetParam();
  const std::optional<RunResults> baseline = gateCase.baseline();
  const RunResults run = gateCase.run();
  const GateVerdict verdict = JudgeRun(run, gateCase.listLoads, baseline ? &*baseline : nullptr, gateCase.limits);
  const Check& kid = FindCheck(verdict, "kid");
  EXPECT_EQ(kid.outcome, gateCase.kid) << kid.reason;
  EXPECT_EQ(verdict.score.outcome, gateCase.score) << verdict.score.reason;
  EXPECT_EQ(verdict.failed, gateCase.failed);
  EXPECT_EQ(verdict.settingsDiffer, gateCase.settingsDiffer);
  // An empty expectation needs its own branch, since find with an empty text succeeds on any
  // reason.
  if (gateCase.pKidReason[0] == '\0') {
    EXPECT_EQ(kid.reason, "");
  } else {
    EXPECT_NE(kid.reason.find(gateCase.pKidReason), std::string::npos) << kid.reason;
  }
  // Every check that did not pass says why in one line.
  for (const Check* pCheck : {&kid, &verdict.score}) {
    // Comparing the two truth values checks both directions: a check that passed must not give a
    // reason either.
    EXPECT_EQ(pCheck->outcome == CHECK_PASSED, pCheck->reason.empty()) << pCheck->name;
    EXPECT_EQ(pCheck->reason.find('\n'), std::string::npos);
  }
}

// GoogleTest accepts only letters, digits and underscores here, so "0.90 with one round" becomes
// 0_90_with_one_round. Case names must stay distinct after that.
INSTANTIATE_TEST_SUITE_P(Cases, GateTest, testing::ValuesIn(gateCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.pName; *p != '\0'; ++p) {
    name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
});

// robot is first in the baseline but last in the verdict, as neither the list nor the run has it.
TEST(Gate, ChecksTheListsLoadsInOrderThenThoseOnlyTheBaselineHas) {
  const RunResults baseline = RunOf({LoadInRounds("robot", CUBE), LoadInRounds("kid", KID)});
  const RunResults run = RunOf({LoadInRounds("kid", KID), LoadInRounds("cube", CUBE)});
  const GateVerdict verdict = JudgeRun(run, {"kid", "cube"}, &baseline, RATIO_95);
  std::vector<std::string> names;
  for (const Check& check : verdict.loads) {
    names.push_back(check.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"kid", "cube", "robot"}));
  EXPECT_EQ(verdict.loads[0].pLoad, &run.loads[0]);
  EXPECT_EQ(verdict.loads[2].pLoad, nullptr);
  // Loads are matched by name, not position: the kid is first in the run and second in the
  // baseline.
  EXPECT_DOUBLE_EQ(verdict.loads[0].baselineFps, baseline.loads[1].statistics.meanFps);
  // Without the baseline's robot the run's score is not that of the same loads.
  EXPECT_EQ(verdict.score.outcome, NOT_MEASURED);
  EXPECT_TRUE(std::isnan(verdict.score.fps));
}

}  // namespace
