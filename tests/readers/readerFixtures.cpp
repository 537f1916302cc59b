// Writes the files for other tools of runs made by hand, for the tests that
// hand them to the tools themselves (tests/readers/):
//   readerFixtures LIST OUT_DIR
// LIST is a load list (the standard one); OUT_DIR gets, for a run of its
// loads:
//   standard.csv, standard.prom, standard-lines.txt, standard-junit.xml
//     every load measured in three rounds; kid and kid-flat, fill-f and
//     fill-ff at frame rates that a line hint of the bare name would mix up;
//     frog at cube's very frame rate; robot drawn wrong; CPU and GPU times
//     and temperatures; a renderer holding ", \, a line end, < & > and a
//     byte that is no UTF-8
//   ab.prom           an A/B run of two such sides
//   gate-lines.txt, gate-junit.xml
//     the same run against itself as the baseline, changed: kid 0.78 of
//     the baseline's, fill-fff on another framebuffer, draws-10000 missing
//   gate-NAME.json     results files of cube and kid, for the gate's table
//     through --compare (tests/readers/gate-test): base, slower (kid 0.78,
//     tight rounds), noisy-base and noisy (kid 0.90 in rounds that scatter),
//     one-round-base and one-round (kid 0.90), missing (no kid), settings
//     (kid on another framebuffer), drawn-wrong (kid)
#include "app/figures/regressionGate.h"
#include "app/files/junitXml.h"
#include "app/files/prometheusText.h"
#include "app/files/resultLines.h"
#include "app/figures/runFigures.h"
#include "app/files/resultsCsv.h"
#include "app/files/resultsJsonWrite.h"
#include "app/loop/loadList.h"
#include "tests/roundsFixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The frame rates that show the parsers' traps; the other loads get their
// own from their place in the list.
const std::map<std::string, double> chosenFps = {
    {"cube", 2.44}, {"frog", 2.44}, {"kid", 2.03}, {"kid-flat", 7.16}, {"fill-f", 5.36}, {"fill-ff", 9.09},
};

double FpsOf(const std::string& name, size_t index) {
  const auto chosen = chosenFps.find(name);
  return chosen != chosenFps.end() ? chosen->second : 3.0 + 1.7 * static_cast<double>(index);
}

// A CPU time, GPU time and temperature for every frame and second of the run.
void AddSplitAndConditions(RunResults* pRun) {
  for (LoadResult& load : pRun->loads) {
    for (RepeatResult& repeat : load.repeats) {
      double seconds = 0;
      for (double microsecs : repeat.frameMicrosecs) {
        repeat.split.threadCpuMicrosecs.push_back(microsecs * 0.3);
        repeat.split.processCpuMicrosecs.push_back(microsecs * 0.45);
        repeat.split.gpuMicrosecs.push_back(microsecs * 0.8);
        seconds += microsecs / 1e6;
      }
      load.conditions.repeatSpans.push_back({repeat.startSeconds, repeat.startSeconds + seconds});
    }
    load.conditions.span = {load.conditions.repeatSpans.front().startSeconds,
                            load.conditions.repeatSpans.back().endSeconds};
  }
  ConditionsSeries& series = pRun->conditions;
  series.sampled = true;
  series.sensors = {{"cpu-thermal", TEMPERATURE_SENSOR, "", {}}};
  for (double second = 0; second < 200; second += 1) {
    series.seconds.push_back(second);
    series.framesPerSecond.push_back(NAN);
    series.loadAverage.push_back(0.5);
    series.sensors[0].values.push_back(45 + 0.05 * second);
  }
  ComputeResultStatistics(pRun);
}

RunResults StandardRun(const std::vector<Load>& list) {
  std::vector<LoadResult> loads;
  for (size_t i = 0; i < list.size(); ++i) {
    const double fps = FpsOf(list[i].name, i);
    loads.push_back(LoadInRounds(list[i].name, {fps, fps * 1.01, fps * 0.99}));
    loads.back().keys = list[i].keys;
  }
  RunResults run = RunOf(std::move(loads));
  run.system.glRenderer = "GPU \"quoted\" back\\slash\nsecond line <&> \xC3";
  run.system.boardModel = "Raspberry Pi 5 Model B Rev 1.0";
  for (LoadResult& load : run.loads) {
    load.validation = {VALIDATION_PASSED, INFINITY, 0, load.name, "", 0, INFINITY, 38.0, ""};
    if (load.name == "robot") {
      load.validation = {VALIDATION_FAILED, 21.5, 3.25, "robot", "", 0.02, 30.4, 37.9, ""};
    }
  }
  AddSplitAndConditions(&run);
  return run;
}

LoadResult* FindLoad(RunResults* pRun, const std::string& name) {
  for (LoadResult& load : pRun->loads) {
    if (load.name == name) {
      return &load;
    }
  }
  return nullptr;
}

RunResults ChangedRun(const RunResults& standard) {
  RunResults run = standard;
  if (LoadResult* pKid = FindLoad(&run, "kid")) {
    for (RepeatResult& repeat : pKid->repeats) {
      for (double& microsecs : repeat.frameMicrosecs) {
        microsecs /= 0.78;
      }
    }
  }
  if (LoadResult* pFill = FindLoad(&run, "fill-fff")) {
    pFill->settings.state.fbWidth = 640;
    pFill->settings.state.fbHeight = 360;
  }
  std::erase_if(run.loads, [](const LoadResult& load) { return load.name == "draws-10000"; });
  ComputeResultStatistics(&run);
  return run;
}

// The gate's table: each file's name after "gate-", and its run.
struct GateFile {
  const char* pName;
  RunResults (*pMake)();
};

const GateFile gateFiles[] = {
    {"base", [] { return CubeAndKid(KID); }},
    {"slower", [] { return CubeAndKid(Scaled(KID, 0.78)); }},
    {"noisy-base", [] { return CubeAndKid(NOISY_KID); }},
    {"noisy", [] { return CubeAndKid(Scaled(NOISY_KID, 0.90)); }},
    {"one-round-base", [] { return RunOf({LoadInRounds("cube", {100}), LoadInRounds("kid", {50})}); }},
    {"one-round", [] { return RunOf({LoadInRounds("cube", {100}), LoadInRounds("kid", {45})}); }},
    {"missing", [] { return RunOf({LoadInRounds("cube", CUBE)}); }},
    {"settings",
     [] {
       RunResults run = CubeAndKid(KID);
       run.loads[1].settings.state.fbWidth = 1280;
       run.loads[1].settings.state.fbHeight = 720;
       return run;
     }},
    {"drawn-wrong",
     [] {
       RunResults run = CubeAndKid(KID);
       run.loads[1].validation = {VALIDATION_FAILED, 21.5, 3.25, "kid", "", 0.01, 30.2, 37.5, ""};
       return run;
     }},
};

bool Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) {
    fprintf(stderr, "readerFixtures: cannot write %s\n", path.c_str());
  }
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s LIST OUT_DIR\n", argv[0]);
    return 2;
  }
  std::ifstream listFile(argv[1]);
  std::stringstream listText;
  listText << listFile.rdbuf();
  std::vector<Load> list;
  std::vector<LoadListProblem> problems;
  if (!ParseLoadList(listText.str(), &list, &problems)) {
    fprintf(stderr, "readerFixtures: %s is no load list\n", argv[1]);
    return 1;
  }
  std::vector<std::string> names;
  for (const Load& load : list) {
    names.push_back(load.name);
  }
  const std::string out = argv[2];
  const RunResults standard = StandardRun(list);
  const GateVerdict verdict = JudgeRun(standard, names, nullptr, {0, 0});
  RunResults sideB = standard;
  sideB.complete = false;
  const RunResults changed = ChangedRun(standard);
  const GateVerdict gate = JudgeRun(changed, names, &standard, {0.95, 0});
  const bool written = Write(out + "/standard.csv", ResultsCsv(standard)) &&
                       Write(out + "/standard.prom", PrometheusText({{&standard, "", 1}})) &&
                       Write(out + "/standard-lines.txt", ResultLinesText(verdict)) &&
                       Write(out + "/standard-junit.xml", JunitXml(standard, verdict, "")) &&
                       Write(out + "/ab.prom", PrometheusText({{&standard, "A", 0}, {&sideB, "B", 2}})) &&
                       Write(out + "/gate-lines.txt", ResultLinesText(gate)) &&
                       Write(out + "/gate-junit.xml", JunitXml(changed, gate, "baseline.json"));
  bool gateWritten = true;
  for (const GateFile& file : gateFiles) {
    gateWritten = gateWritten && Write(out + "/gate-" + file.pName + ".json", ResultsJson(file.pMake()));
  }
  return written && gateWritten ? 0 : 1;
}
