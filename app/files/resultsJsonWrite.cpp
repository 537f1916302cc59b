/*
 * Turns the records of a finished or partly finished run into JSON text. ResultsJson hands one run
 * to RunDocument, while AbResultsJson assembles the document of an A/B run itself; both nest the
 * values that small builders return, about one builder per kind of record, and both end in
 * DocumentText. The builders read const records and share no state, so their calls need no order
 * beyond that nesting. ordered_json keeps members in the order they are inserted, so the order in
 * the code is the order in the file. A member name is what a reader looks up, so renaming one
 * changes the file format.
 */
#include "app/files/resultsJsonWrite.h"

#include "app/figures/comparison.h"
#include "app/figures/conditionsFigures.h"
#include "app/figures/sliceComparison.h"
#include "app/figures/presentFigures.h"
#include "app/figures/stressFigures.h"
#include "app/files/settingsJson.h"
#include "app/records/analysis.h"
#include "app/records/schema.h"
#include "app/records/validation.h"
#include "platform/sensors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

using OrderedJson = nlohmann::ordered_json;

// Serves both a whole load and one of its repeats, so the two objects in the file have the same
// members. The figures go in without a check for finite values; nlohmann prints a NaN or an
// infinity as null when the document is dumped.
OrderedJson StatisticsJson(const FrameStatistics& statistics) {
  return OrderedJson{{"frames", statistics.frames},
                     {"seconds", statistics.seconds},
                     {"meanFps", statistics.meanFps},
                     {"medianMicrosecs", statistics.medianMicrosecs},
                     {"p1Microsecs", statistics.p1Microsecs},
                     {"p5Microsecs", statistics.p5Microsecs},
                     {"p95Microsecs", statistics.p95Microsecs},
                     {"p99Microsecs", statistics.p99Microsecs},
                     {"onePercentLowFps", statistics.onePercentLowFps},
                     {"minMicrosecs", statistics.minMicrosecs},
                     {"maxMicrosecs", statistics.maxMicrosecs},
                     {"stdDevMicrosecs", statistics.stdDevMicrosecs}};
}

// Absent facts are null rather than an empty text.
OrderedJson TextOrNull(const std::string& text) {
  return text.empty() ? OrderedJson(nullptr) : OrderedJson(text);
}

// ---------------------------------------------------------------------------
// Conditions

OrderedJson NumberOrNull(double value) {
  // JSON has no NaN and no infinity. Making the value null here, and not leaving it to the dump,
  // means the document in memory already holds what the file will say.
  return std::isfinite(value) ? OrderedJson(value) : OrderedJson(nullptr);
}

// Keeps a null in the place of an unknown value instead of leaving it out, so that an entry's
// index still says which sample it belongs to: 41, NaN, 43 becomes [41, null, 43]. Starting from
// array() makes an empty input an empty list; a default-made value would have stayed null.
OrderedJson NumbersOrNull(const std::vector<double>& values) {
  OrderedJson list = OrderedJson::array();
  for (double value : values) {
    list.push_back(NumberOrNull(value));
  }
  return list;
}

// The samples, each sensor's readings in its kind's unit, null where unknown.
OrderedJson ConditionsJson(const ConditionsSeries& series) {
  // A run without samples gives null for the whole object, which a reader can tell from a sampled
  // run that found no sensors: that one has an object with an empty "sensors" list.
  if (!series.sampled) {
    return nullptr;
  }
  OrderedJson sensors = OrderedJson::array();
  for (const SensorSeries& sensor : series.sensors) {
    OrderedJson losses = OrderedJson::array();
    for (const SensorLossRecord& loss : sensor.losses) {
      // The reason is stored as a number and written as its word from sensorLossNames, so the file
      // does not depend on how the reasons are numbered. The reason must be a valid index into
      // that table, as the kind must be one into sensorKinds below; neither is checked here.
      losses.push_back(OrderedJson{{"seconds", loss.seconds}, {"reason", sensorLossNames[loss.reason]}});
    }
    sensors.push_back(OrderedJson{{"name", sensor.name},
                                  {"kind", sensorKinds[sensor.kind].pName},
                                  {"unit", sensorKinds[sensor.kind].pUnit},
                                  {"governor", TextOrNull(sensor.governor)},
                                  {"values", NumbersOrNull(sensor.values)},
                                  {"losses", losses}});
  }
  // CLOCK_DROP_PERCENT is written beside the samples so that a file states the threshold it was
  // made with. A sensor's "values" are matched with these "seconds" by position.
  return OrderedJson{{"method", "sampled once a second while the run went, on a thread of its own"},
                     {"clockDropPercent", CLOCK_DROP_PERCENT},
                     {"seconds", series.seconds},
                     {"framesPerSecond", NumbersOrNull(series.framesPerSecond)},
                     {"loadAverage", NumbersOrNull(series.loadAverage)},
                     {"sensors", sensors}};
}

// Resolves positions in series.sensors to names, since a bare index would mean little to someone
// reading the file. The indices must come from the same series: they are used without a bounds
// check.
OrderedJson SensorNames(const ConditionsSeries& series, const std::vector<size_t>& indices) {
  OrderedJson names = OrderedJson::array();
  for (size_t i : indices) {
    names.push_back(series.sensors[i].name);
  }
  return names;
}

// What a stretch of the run ran in, as derived from the samples.
OrderedJson FiguresJson(const ConditionsSeries& series, const ConditionsFigures& figures) {
  OrderedJson sensors = OrderedJson::array();
  // The figures hold no names of their own: entry i of lowest, highest and mean belongs to sensor
  // i of the series. So the three lists must be equally long, no longer than series.sensors, and
  // derived from the very series passed in, or a figure would appear under another sensor's name.
  for (size_t i = 0; i < figures.lowest.size(); ++i) {
    sensors.push_back(OrderedJson{{"name", series.sensors[i].name},
                                  {"lowest", NumberOrNull(figures.lowest[i])},
                                  {"highest", NumberOrNull(figures.highest[i])},
                                  {"mean", NumberOrNull(figures.mean[i])}});
  }
  return OrderedJson{{"coolest", NumberOrNull(figures.coolest)},
                     {"hottest", NumberOrNull(figures.hottest)},
                     {"loadAverageHighest", NumberOrNull(figures.loadAverageHighest)},
                     {"alarmsRaised", SensorNames(series, figures.alarmsRaised)},
                     {"alarmsLost", SensorNames(series, figures.alarmsLost)},
                     {"clocksDropped", SensorNames(series, figures.clocksDropped)},
                     {"busy", figures.busy},
                     {"warned", figures.warned},
                     {"sensors", sensors}};
}

// The series is passed along for two things: whether anything was sampled at all, and the sensor
// names that FiguresJson needs. The load's own record holds the spans and figures but neither of
// those.
OrderedJson LoadConditionsJson(const LoadResult& load, const ConditionsSeries& series) {
  if (!series.sampled) {
    return nullptr;
  }
  OrderedJson spans = OrderedJson::array();
  for (const TimeSpan& span : load.conditions.repeatSpans) {
    // A span becomes a pair of start and end, so one from 12 to 17.5 seconds is written [12.0,
    // 17.5]. The pairs follow the order of the repeats.
    spans.push_back(OrderedJson::array({span.startSeconds, span.endSeconds}));
  }
  return OrderedJson{{"startSeconds", load.conditions.span.startSeconds},
                     {"endSeconds", load.conditions.span.endSeconds},
                     {"repeatSpans", spans},
                     {"figures", FiguresJson(series, load.conditions.figures)}};
}

// The verdict's word; null short of two complete loops.
OrderedJson StressVerdictJson(StressVerdict verdict) {
  constexpr const char* words[] = {nullptr, "PASS", "FAIL"};
  // The verdict is used as an index into words, so the words must stand in the order of the
  // enumeration. This check catches a verdict added without an entry, which would read past the
  // end; it compares counts and cannot notice two words that were swapped.
  static_assert(std::size(words) == NUM_STRESS_VERDICTS, "a word, or none, for each verdict");
  return words[verdict] == nullptr ? OrderedJson(nullptr) : OrderedJson(words[verdict]);
}

OrderedJson StressJson(const RunResults& results) {
  const StressResult& stress = results.stress;
  // Zero loops marks a run that was no stress test. The test for an empty list must come before
  // loads[0] is taken below, because a run may end with no load measured.
  if (stress.loops == 0 || results.loads.empty()) {
    return nullptr;
  }
  // The first load is the one reported as stressed, and its repeats are the loops. Further loads
  // in the results do not appear in this object.
  const LoadResult& load = results.loads[0];
  OrderedJson loops = OrderedJson::array();
  // One index runs through repeats, repeatStatistics and conditions.repeatFigures, so the last two
  // need an entry for every repeat. Loops are numbered from 1 in the file: repeat 0 is written as
  // loop 1.
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    loops.push_back(OrderedJson{{"loop", i + 1},
                                {"complete", load.repeats[i].complete},
                                {"meanFps", load.repeatStatistics[i].meanFps},
                                {"conditions", FiguresJson(results.conditions, load.conditions.repeatFigures[i])}});
  }
  // Since loops count from 1, a fellAtLoop of 0 is free to mean that no fall was found, and is
  // written as null. The times of the first alarm and the first clock drop say the same by not
  // being finite, and their sensors by an empty name.
  return OrderedJson{{"load", load.name},
                     {"loops", stress.loops},
                     {"stabilityPercent", NumberOrNull(stress.stabilityPercent)},
                     {"completeLoops", stress.completeLoops},
                     {"verdict", StressVerdictJson(stress.verdict)},
                     {"passPercent", STABILITY_PASS_PERCENT},
                     {"fellAtLoop", stress.fellAtLoop == 0 ? OrderedJson(nullptr) : OrderedJson(stress.fellAtLoop)},
                     {"firstAlarmSeconds", NumberOrNull(stress.firstAlarmSeconds)},
                     {"firstAlarmSensor", TextOrNull(stress.firstAlarmSensor)},
                     {"firstClockDropSeconds", NumberOrNull(stress.firstClockDropSeconds)},
                     {"firstClockDropSensor", TextOrNull(stress.firstClockDropSensor)},
                     {"perLoop", loops}};
}

// ---------------------------------------------------------------------------

// The split frame times (schema version 2 on).

OrderedJson SplitStatisticsJson(const SplitStatistics& statistics) {
  // The number of frames with a GPU time is written apart from the number of frames, because the
  // two can differ when GPU times are refused. A reader needs gpuFrames to judge how much the GPU
  // mean and median rest on.
  return OrderedJson{{"frames", statistics.frames},
                     {"threadCpuMeanMicrosecs", statistics.threadCpuMeanMicrosecs},
                     {"processCpuMeanMicrosecs", statistics.processCpuMeanMicrosecs},
                     {"gpuFrames", statistics.gpuFrames},
                     {"gpuMeanMicrosecs", statistics.gpuMeanMicrosecs},
                     {"gpuMedianMicrosecs", statistics.gpuMedianMicrosecs},
                     {"gpuBusyPercent", statistics.gpuBusyPercent},
                     {"waitMeanMicrosecs", statistics.waitMeanMicrosecs},
                     {"waitCpuMeanMicrosecs", statistics.waitCpuMeanMicrosecs}};
}

OrderedJson RefusedJson(const GpuTimeJudged& judged) {
  OrderedJson refused = OrderedJson::object();
  // Starts at FIRST_GPU_TIME_REFUSAL, so that values below it, which are no refusals, get no
  // member. A count of zero is still written: the object names every refusal in the range, and a
  // missing name cannot be mistaken for none refused.
  for (int r = FIRST_GPU_TIME_REFUSAL; r < NUM_GPU_TIME_REFUSALS; ++r) {
    refused[GpuTimeRefusalName(static_cast<GpuTimeRefusal>(r))] = judged.refused[r];
  }
  return refused;
}

// A file written again from one that did not say how its GPU times fared
// keeps that unknown: null.
OrderedJson TimeSplitMethodJson(const RunResults& results) {
  const RunGpuJudgement& judgement = results.gpuJudgement;
  // Chooses between a finished value and null. The argument is built before the choice is made, so
  // RefusedJson runs even for an unknown judgement and its result is then dropped. The source and
  // the "during" text do not pass through it: they are written whether or not the judgement is
  // known.
  const auto known = [&](const OrderedJson& value) { return judgement.known ? value : OrderedJson(nullptr); };
  return OrderedJson{
      {"gpuTimeSource", results.gpuTimeSource},
      {"gpuFramesJudged", known(judgement.judged.frames)},
      {"gpuFramesRefused", known(RefusedJson(judgement.judged))},
      {"gpuTimeGaveWay", known(judgement.judged.gaveWay)},
      {"gpuTimeGaveWayDuring", TextOrNull(judgement.gaveWayDuring)},
      {"gpuStartStamps", known(judgement.judged.startStamps)},
      {"cpu", "CPU time of the rendering thread and of the whole process, present to present"},
      {"wait", "the rendering thread's wall and CPU time in the present and waiting for the frame before's fence; "
               "its CPU time less its waiting CPU time is its work"},
      {"gpu", "timer query: from the frame's hand-over (or its own start stamp, where the GL's clock is not its "
              "stamps'; or the previous frame's end, when later) to its end stamp; refused (null) where longer than "
              "the wall time since the frame before was handed over, or ending before its start; where more than "
              "half of at least 20 frames are refused it gives way to the next source, and its earlier times are "
              "dropped. DRM busy time: the busiest engine's share of each repeat"}};
}

// --analyse (schema version 2 on; the fragments shaded, the anchor and the
// residual from ANALYSIS_FRAGMENTS_SCHEMA_VERSION on).

OrderedJson SizeOrNull(uint32_t width, uint32_t height) {
  // Gives one text such as "1920x1080". The width alone decides whether there is a size, so a
  // record without one must have a width of 0.
  return width != 0 ? OrderedJson(std::to_string(width) + "x" + std::to_string(height)) : OrderedJson(nullptr);
}

// Writes the points the fit was made from along with its outcome, measured beside fitted time, so
// that a reader can see how well the fit holds at each point and not only its rSquared.
OrderedJson AnalysisJson(const LoadAnalysis& analysis) {
  OrderedJson points = OrderedJson::array();
  for (const AnalysisPoint& point : analysis.points) {
    points.push_back(OrderedJson{{"load", point.load},
                                 {"axis", AxisInfo(point.axis).pName},
                                 {"draws", point.draws},
                                 {"triangles", point.triangles},
                                 {"pixels", point.pixels},
                                 {"pixelsDrawn", NumberOrNull(point.pixelsDrawn)},
                                 {"fragmentsShaded", NumberOrNull(point.fragmentsShaded)},
                                 {"saturatedPixels", point.saturatedPixels},
                                 {"sceneViewport", SizeOrNull(point.sceneWidth, point.sceneHeight)},
                                 {"measuredMicrosecs", point.measuredMicrosecs},
                                 {"fittedMicrosecs", point.fittedMicrosecs}});
  }
  OrderedJson costs = OrderedJson::object();
  OrderedJson shares = OrderedJson::object();
  for (int term = FIRST_COST_TERM; term < NUM_COST_TERMS; ++term) {
    const CostTermInfo& info = TermInfo(static_cast<CostTerm>(term));
    // A term the fit left out has no cost, which is not the same as a cost of zero. It keeps its
    // member with null, so costs and shares list the same terms for every load. Both objects are
    // filled in one loop but under different names: costs by the term's pCostField, shares by its
    // pName.
    const bool used = analysis.fit.used[term];
    costs[info.pCostField] = used ? OrderedJson(analysis.fit.costs[term]) : OrderedJson(nullptr);
    shares[info.pName] = used ? OrderedJson(analysis.shares[term]) : OrderedJson(nullptr);
  }
  return OrderedJson{{"load", analysis.load},
                     {"verdict", analysis.verdict},
                     {"rSquared", analysis.fit.rSquared},
                     {"pixelsCharged", ChargeInfo(analysis.fit.pixelsCharged).pName},
                     {"fixedCostAnchored", analysis.fit.anchored},
                     {"costs", costs},
                     {"shares", shares},
                     {"residualMicrosecs", NumberOrNull(analysis.residualMicrosecs)},
                     {"shadingRatio", analysis.shadingRatio},
                     {"multisamplingRatio", analysis.multisamplingRatio},
                     {"leftOut", analysis.leftOut},
                     {"points", points}};
}

// A run without any analysis gives an empty list, not null, so a reader can go through it without
// a special case.
OrderedJson AnalysesJson(const RunResults& results) {
  OrderedJson analyses = OrderedJson::array();
  for (const LoadAnalysis& analysis : results.analyses) {
    analyses.push_back(AnalysisJson(analysis));
  }
  return analyses;
}

// ---------------------------------------------------------------------------
// The display's timing (schema 2).

// Where the display says nothing of its frames, only the count rendered is
// known.
OrderedJson RepeatPresentJson(const PresentSpan& span) {
  // Both branches write the same four members, so the shape of the object does not depend on the
  // display. Writing the counts as zero here would claim that no frame was shown, when nothing is
  // known of it.
  if (!span.reported) {
    return OrderedJson{{"framesRendered", span.framesRendered},
                       {"framesShown", nullptr},
                       {"framesDiscarded", nullptr},
                       {"shownAtMicrosecs", nullptr}};
  }
  return OrderedJson{{"framesRendered", span.framesRendered},
                     {"framesShown", span.framesShown},
                     {"framesDiscarded", span.framesDiscarded},
                     {"shownAtMicrosecs", span.shownAtMicrosecs}};
}

OrderedJson CapJson(CapVerdict cap) {
  // Three states go into one member: null for unknown, true for CAPPED_AT_REFRESH, false for any
  // other verdict. A new verdict would therefore read as "not capped" until it is handled here.
  return cap == CAP_UNKNOWN ? OrderedJson(nullptr) : OrderedJson(cap == CAPPED_AT_REFRESH);
}

OrderedJson LoadPresentJson(const LoadPresent& present) {
  // Applies to a load the rule RepeatPresentJson follows for a repeat: counts of shown and
  // discarded frames are null unless the display reported them. The frames rendered are the
  // program's own count and are written regardless.
  const auto reportedCount = [&](uint32_t count) { return present.reported ? OrderedJson(count) : OrderedJson(nullptr); };
  return OrderedJson{{"framesRendered", present.framesRendered},
                     {"framesShown", reportedCount(present.framesShown)},
                     {"framesDiscarded", reportedCount(present.framesDiscarded)},
                     {"shownPerSecond", NumberOrNull(present.shownPerSecond)},
                     {"medianDisplayIntervalMicrosecs", NumberOrNull(present.medianDisplayIntervalMicrosecs)},
                     {"cappedByTheDisplay", CapJson(present.cap)}};
}

// Builds the sentence from CAP_TOLERANCE so that the text cannot drift away from the constant. The
// tolerance is a fraction and is shown in whole per cent: 0.02 would read "2 %". snprintf cuts a
// text that is too long for the buffer, so a longer sentence needs a larger one.
std::string CappedMethod() {
  char text[160];
  snprintf(text, sizeof(text),
           "the median and the mean frame time both within %.0f %% of the refresh interval, where the refresh paces "
           "frames",
           CAP_TOLERANCE * 100);
  return text;
}

// A refresh rate that is zero or negative counts as unknown and is written as null. The
// description of the cap rule is added here once for the run, while the verdicts it explains stand
// with the loads.
OrderedJson RunPresentJson(const RunPresent& present) {
  return OrderedJson{{"mode", present.mode},
                     {"refreshHz", present.refreshHz > 0 ? OrderedJson(present.refreshHz) : OrderedJson(nullptr)},
                     {"refreshPaces", present.refreshPaces},
                     {"feedback", TextOrNull(present.feedback)},
                     {"framesShown", present.framesShown},
                     {"shownWithVsync", present.shownWithVsync},
                     {"shownWithHardwareClock", present.shownWithHardwareClock},
                     {"shownZeroCopy", present.shownZeroCopy},
                     {"capped", CappedMethod()}};
}

OrderedJson LoadJson(const LoadResult& load, const ConditionsSeries& conditions) {
  OrderedJson repeats = OrderedJson::array();
  // repeats and repeatStatistics run side by side, so there must be statistics for every repeat,
  // incomplete ones included. The frame times are written in full beside them, since a reader
  // computes the derived figures anew from those times.
  for (size_t i = 0; i < load.repeats.size(); ++i) {
    repeats.push_back(OrderedJson{{"complete", load.repeats[i].complete},
                                  {"keysPressed", load.repeats[i].keysPressed},
                                  {"statistics", StatisticsJson(load.repeatStatistics[i])},
                                  {"frameMicrosecs", load.repeats[i].frameMicrosecs},
                                  {"split", SplitJson(load.repeats[i].split)},
                                  {"present", RepeatPresentJson(load.repeats[i].present)}});
    // back() is the repeat just pushed. Members added by name go to the end of an ordered object,
    // so these three follow "present" in the file.
    repeats.back()["startSeconds"] = load.repeats[i].startSeconds;
    repeats.back()["pauses"] = load.repeats[i].pauses;
    repeats.back()["pausedSeconds"] = load.repeats[i].pausedSeconds;
  }
  // The rates per second are worked out here and not stored in the record: 2000000 triangles a
  // frame at a mean of 60 frames a second give 120000000 a second. They rest on the load's overall
  // mean rate, not on that of a single repeat.
  return OrderedJson{{"name", load.name},
                     {"keys", load.keys},
                     {"settings", LoadSettingsJson(load.settings)},
                     {"trianglesPerFrame", load.trianglesPerFrame},
                     {"verticesPerFrame", load.verticesPerFrame},
                     {"trianglesPerSecond", load.trianglesPerFrame * load.statistics.meanFps},
                     {"verticesPerSecond", load.verticesPerFrame * load.statistics.meanFps},
                     {"statistics", StatisticsJson(load.statistics)},
                     {"spreadPercent", load.spreadPercent},
                     {"validation", ValidationJson(load.validation)},
                     {"splitStatistics", SplitStatisticsJson(load.splitStatistics)},
                     {"repeats", repeats},
                     {"conditions", LoadConditionsJson(load, conditions)},
                     {"present", LoadPresentJson(load.present)}};
}

// The rounds and the drift they show; every figure here is derived, and a
// reader computes it anew from the repeats.
OrderedJson RoundsJson(const RunResults& results) {
  const Drift& drift = results.drift;
  OrderedJson rounds = OrderedJson::array();
  for (const RoundFigures& round : drift.rounds) {
    rounds.push_back(OrderedJson{{"seconds", round.seconds}, {"score", round.score}});
  }
  // The sentences under "order", "trend" and "warning" describe how the figures are computed
  // elsewhere. A change to that computation has to be carried over to them by hand, as nothing
  // ties the two together.
  return OrderedJson{
      {"repeatsInRounds", results.repeatsInRounds},
      {"order",
       "each round measures every load of the list once, in the list's order; a load's repeats are its rounds "
       "(unless repeatsInRounds is false: --analyse measures each load's repeats back to back)"},
      {"trend", "least-squares slope of the logarithm of the rounds' scores (a load: of its frame rates) against time"},
      {"warning", "the change over the run exceeds the spread of the rounds' scores and the loads' trends agree"},
      {"scores", rounds},
      {"trendPercentPerMinute", drift.trendPercentPerMinute},
      {"minutes", drift.minutes},
      {"changePercent", drift.changePercent},
      {"loadsAgree", drift.loadsAgree},
      {"driftWarning", drift.warning}};
}

// Loads the run could not measure: no figures at all, rather than zeros.
OrderedJson UnavailableLoadsJson(const RunResults& results) {
  // These loads are kept out of "loads", so whoever reads averages or scores from that list does
  // not meet an entry without frames. The reason says why the load is missing.
  OrderedJson loads = OrderedJson::array();
  for (const UnavailableLoad& load : results.unavailableLoads) {
    loads.push_back(OrderedJson{{"name", load.name}, {"keys", load.keys}, {"reason", load.reason}});
  }
  return loads;
}

OrderedJson RunDocument(const RunResults& results) {
  OrderedJson loads = OrderedJson::array();
  for (const LoadResult& load : results.loads) {
    loads.push_back(LoadJson(load, results.conditions));
    // The trend is added after LoadJson has returned, and so becomes the last member of the load.
    loads.back()["trendPercentPerMinute"] = load.trendPercentPerMinute;
  }
  // nlohmann reads a braced list as an object when every element is a pair that starts with a
  // text, and otherwise as an array. An element here that is no such pair would silently turn the
  // object around it into an array. The format name and the schema version stand first; a reader
  // checks them before it trusts the layout of the rest.
  OrderedJson document = {
      {"format", RESULTS_FORMAT_NAME},
      {"schemaVersion", RESULTS_SCHEMA_VERSION},
      {"gridmark", {{"version", results.gridmarkVersion}, {"revision", results.sourceRevision}}},
      {"startedAt", results.startedAt},
      {"complete", results.complete},
      {"inProgress", results.inProgress},
      {"loadList", {{"file", results.loadList}, {"standard", results.standardList}, {"loads", results.loadsInList}}},
      {"method",
       {{"durationSeconds", results.durationSeconds},
        {"framesPerRepeat", results.framesPerRepeat},
        {"repeats", results.repeats},
        {"warmUpSeconds", results.warmUpSeconds},
        {"warmUpFrames", results.warmUpFrames},
        {"frameTime", "present to present, monotonic clock"},
        {"percentiles", "linear between the closest ranks of the sorted frame times"},
        {"onePercentLow", "frames per second of the slowest 1 % of the frames (at least one)"},
        {"spread", "sample standard deviation of the repeats' frame rates over their mean"},
        {"score", "geometric mean of the measured loads' frame rates"}}},
      {"system", SystemJson(results.system)},
      {"timeSplit", TimeSplitMethodJson(results)},
      {"score",
       {{"value", results.score.value},
        {"spreadPercent", results.score.spreadPercent},
        {"repeatsCounted", results.score.repeatsCounted}}},
      {"loads", loads},
      {"loadsNotAvailable", UnavailableLoadsJson(results)},
      {"conditions", ConditionsJson(results.conditions)},
      {"stress", StressJson(results)},
      {"analyses", AnalysesJson(results)},
      {"present", RunPresentJson(results.present)}};
  document["rounds"] = RoundsJson(results);
  return document;
}

// Text from outside (the GL's strings, keys typed at the terminal) may hold
// bytes that are no UTF-8: each is written as U+FFFD rather than refused.
std::string DocumentText(const OrderedJson& document) {
  // Indents by one tab a level. The false leaves valid UTF-8 as it is, without turning it into
  // escapes; without the replace handler, dump would throw on an invalid byte and the results
  // would not be written.
  return document.dump(1, '\t', false, OrderedJson::error_handler_t::replace) + "\n";
}

}  // namespace

// Used for a plain run and for each side of an A/B run, so both kinds of file describe a system
// alike. Of the texts, only the board model and the Mesa version become null when empty; the
// others are written even if empty.
nlohmann::ordered_json SystemJson(const SystemDescription& system) {
  return OrderedJson{{"backend", system.backend},
                     {"displayWidth", system.displayWidth},
                     {"displayHeight", system.displayHeight},
                     {"glVendor", system.glVendor},
                     {"glRenderer", system.glRenderer},
                     {"glVersion", system.glVersion},
                     {"glslVersion", system.glslVersion},
                     {"eglVendor", system.eglVendor},
                     {"eglVersion", system.eglVersion},
                     {"kernel", system.kernel},
                     {"cpuModel", system.cpuModel},
                     {"cpuCount", system.cpuCount},
                     {"boardModel", TextOrNull(system.boardModel)},
                     {"mesaVersion", TextOrNull(system.mesaVersion)}};
}

// Pictures that match to the last pixel have no PSNR to write: null.
nlohmann::ordered_json ValidationJson(const LoadValidation& validation) {
  // Figures mean something only where two pictures were compared, that is after a pass or a
  // failure; any other outcome writes them as null whatever the record holds. For identical
  // pictures the PSNR is infinite, so psnrDb is null although they were compared; pixelsOffPercent
  // is then still a number, 0, and tells the two cases apart.
  const bool compared = validation.outcome == VALIDATION_PASSED || validation.outcome == VALIDATION_FAILED;
  const auto figure = [compared](double value) {
    return compared && std::isfinite(value) ? OrderedJson(value) : OrderedJson(nullptr);
  };
  return OrderedJson{{"outcome", ValidationOutcomeName(validation.outcome)},
                     {"psnrDb", figure(validation.psnrDb)},
                     {"pixelsOffPercent", compared ? OrderedJson(validation.pixelsOffPercent) : OrderedJson(nullptr)},
                     {"outsidePixelsOffPercent", figure(validation.outsidePixelsOffPercent)},
                     {"wholePsnrDb", figure(validation.wholePsnrDb)},
                     {"minPsnrDb", figure(validation.minPsnrDb)},
                     {"reference", TextOrNull(validation.reference)},
                     {"detail", TextOrNull(validation.detail)},
                     {"likelyCause", TextOrNull(validation.likelyCause)}};
}

// Used for the repeats of a run and for the slices of an A/B run. The members are copied without a
// check; a reader takes as many times per frame as there are frames, so the lists must match the
// frameMicrosecs written next to them.
nlohmann::ordered_json SplitJson(const FrameSplit& split) {
  return OrderedJson{{"threadCpuMicrosecs", split.threadCpuMicrosecs},
                     {"processCpuMicrosecs", split.processCpuMicrosecs},
                     {"gpuMicrosecs", split.gpuMicrosecs},
                     {"gpuBusyPercent", split.gpuBusyPercent},
                     {"waitMicrosecs", split.waitMicrosecs},
                     {"waitCpuMicrosecs", split.waitCpuMicrosecs}};
}

std::string ResultsJson(const RunResults& results) {
  return DocumentText(RunDocument(results));
}

// ---------------------------------------------------------------------------
// A/B runs

namespace {

// "NAME=VALUE" assignments as an object, in their order.
OrderedJson EnvironmentJson(const std::vector<std::string>& assignments) {
  OrderedJson environment = OrderedJson::object();
  for (const std::string& assignment : assignments) {
    // Splits at the first equals sign, so a value may contain more of them: "OPTS=a=b" gives the
    // name OPTS and the value "a=b". If a name comes twice, the later value replaces the earlier
    // one and keeps its place. With no assignments the result is an empty object.
    const size_t equals = assignment.find('=');
    environment[assignment.substr(0, equals)] = assignment.substr(equals + 1);
  }
  return environment;
}

// A ratio with its interval; significant is null when unknown.
OrderedJson RatioJson(const RatioEstimate& estimate) {
  // Any significance other than the two decided ones becomes null, so a reader must not treat a
  // missing true as "no difference".
  const OrderedJson significant = estimate.significance == SIGNIFICANT       ? OrderedJson(true)
                                  : estimate.significance == NOT_SIGNIFICANT ? OrderedJson(false)
                                                                             : OrderedJson(nullptr);
  return OrderedJson{
      {"ratio", estimate.ratio}, {"low", estimate.low}, {"high", estimate.high}, {"significant", significant}};
}


// The full account of an interval, with the correlation that the block length answers to.
// VerdictJson writes a shorter selection, because its interval may also come from the trials.
OrderedJson IntervalJson(const RatioInterval& interval) {
  return OrderedJson{{"ratio", NumberOrNull(interval.ratio)},
                     {"low", NumberOrNull(interval.low)},
                     {"high", NumberOrNull(interval.high)},
                     {"degreesOfFreedom", NumberOrNull(interval.degreesOfFreedom)},
                     {"blockLength", interval.blockLength},
                     {"blocks", interval.blocks},
                     {"lagOneCorrelation", NumberOrNull(interval.lagOneCorrelation)},
                     {"blocksCorrelated", interval.blocksCorrelated}};
}

// The default gives a word as well, so the "interval" member is a text even when no interval could
// be made.
const char* IntervalKindName(SliceIntervalKind kind) {
  switch (kind) {
    case ACROSS_TRIALS:
      return "trials";
    case BATCH_MEANS:
      return "batch means";
    default:
      return "none";
  }
}

// The verdict: the ratio with its interval and how it was made.
OrderedJson VerdictJson(const RatioEstimate& estimate, SliceIntervalKind kind, const RatioInterval& interval) {
  // Starts from the ratio's members and appends how the interval was made, which keeps the ratio
  // first in the file. A load and the score both go through here and so read the same way.
  OrderedJson verdict = RatioJson(estimate);
  verdict["interval"] = IntervalKindName(kind);
  verdict["degreesOfFreedom"] = NumberOrNull(interval.degreesOfFreedom);
  verdict["blockLength"] = interval.blockLength;
  verdict["blocks"] = interval.blocks;
  return verdict;
}

OrderedJson SliceLoadJson(const SliceLoadComparison& load) {
  OrderedJson object = {{"name", load.pLoad->name}};
  // update adds the verdict's members to this object, beside the name, rather than nesting them. A
  // member of the same name would be overwritten, so the names added below must differ from those
  // VerdictJson writes. pLoad is followed without a check and must point to a load that is still
  // alive.
  object.update(VerdictJson(load.estimate, load.kind, load.interval));
  object["trials"] = load.trials;
  object["pairs"] = load.pairs;
  object["meanFps"] = {{"A", NumberOrNull(load.meanFps[SIDE_A])}, {"B", NumberOrNull(load.meanFps[SIDE_B])}};
  object["withinProcesses"] = IntervalJson(load.withinProcesses);
  object["wanderPercent"] = NumberOrNull(load.wanderPercent);
  object["betweenProcessesPercent"] = NumberOrNull(load.betweenProcessesPercent);
  object["machineSwingPercent"] = NumberOrNull(load.machineSwingPercent);
  object["wanders"] = load.wanders;
  return object;
}

OrderedJson SideDriftJson(const SideDrift& drift) {
  return OrderedJson{{"trendPercentPerMinute", NumberOrNull(drift.trendPercentPerMinute)},
                     {"trendStandardError", NumberOrNull(drift.trendStandardError)},
                     {"changePercent", NumberOrNull(drift.changePercent)},
                     {"minutes", NumberOrNull(drift.minutes)}};
}

// What the slices come to; a reader recomputes it from them.
OrderedJson SliceComparisonJson(const SliceComparison& comparison) {
  OrderedJson loads = OrderedJson::array();
  for (const SliceLoadComparison& load : comparison.loads) {
    loads.push_back(SliceLoadJson(load));
  }
  // The score takes the same form as a load's verdict, with its own trials and the rate of each
  // side added. Rates are null where a side has none to give.
  OrderedJson score = VerdictJson(comparison.score, comparison.scoreKind, comparison.scoreInterval);
  score["trials"] = comparison.scoreTrials;
  score["fps"] = {{"A", NumberOrNull(comparison.scoreFps[SIDE_A])},
                  {"B", NumberOrNull(comparison.scoreFps[SIDE_B])}};
  return OrderedJson{{"loads", loads},
                     {"score", score},
                     {"drift",
                      {{"A", SideDriftJson(comparison.drift.sides[SIDE_A])},
                       {"B", SideDriftJson(comparison.drift.sides[SIDE_B])},
                       {"ratioTrendPercentPerMinute", NumberOrNull(comparison.drift.ratioTrendPercentPerMinute)},
                       {"apart", comparison.drift.apart}}}};
}

// States the plan, not what was carried out. A reader checks trials and pairs against these
// numbers, so slices outside the plan would make the file unreadable.
OrderedJson ProtocolJson(const AbProtocol& protocol) {
  return OrderedJson{{"trials", protocol.trials},
                     {"sliceSeconds", protocol.sliceSeconds},
                     {"pairsPerLoad", protocol.pairsPerLoad},
                     {"durationSeconds", protocol.durationSeconds},
                     {"seed", protocol.seed},
                     {"warmUpSeconds", protocol.warmUpSeconds},
                     {"warmUpFrames", protocol.warmUpFrames}};
}

OrderedJson SideJson(const AbSideRecord& side) {
  OrderedJson children = OrderedJson::array();
  for (const AbChildSpan& child : side.children) {
    // A child whose end time is not finite gets null there, while "end" still says how it ended.
    // Spans are in seconds from the start of the run, the same clock as the slices, so the two can
    // be laid over each other.
    children.push_back(OrderedJson{{"trial", child.trial},
                                   {"startSeconds", child.startSeconds},
                                   {"endSeconds", NumberOrNull(child.endSeconds)},
                                   {"end", child.end}});
  }
  return OrderedJson{{"name", side.name},
                     {"environment", EnvironmentJson(side.environment)},
                     {"system", SystemJson(side.system)},
                     {"messages", side.messages},
                     {"children", children}};
}

// One side's preparation for one load in one trial. Figures that were never obtained are null, so
// a side that did not get ready still has the full set of members.
OrderedJson SetUpJson(const AbSetUp& setUp) {
  return OrderedJson{{"ready", setUp.ready},
                     {"warmUpFps", NumberOrNull(setUp.warmUpFps)},
                     {"validation", ValidationJson(setUp.validation)},
                     {"trianglesPerFrame", NumberOrNull(setUp.trianglesPerFrame)},
                     {"verticesPerFrame", NumberOrNull(setUp.verticesPerFrame)}};
}

// The dropped frame's time stands apart from frameMicrosecs, so a rate worked out from that list
// does not include it.
OrderedJson SliceJson(const SliceRecord& slice) {
  return OrderedJson{{"pair", slice.pair},
                     {"side", AbSideName(slice.side)},
                     {"startSeconds", slice.startSeconds},
                     {"endSeconds", slice.endSeconds},
                     {"droppedMicrosecs", NumberOrNull(slice.droppedMicrosecs)},
                     {"frameMicrosecs", slice.frameMicrosecs},
                     {"split", SplitJson(slice.split)},
                     {"complete", slice.complete}};
}

OrderedJson AbLoadJson(const AbLoad& load) {
  OrderedJson trials = OrderedJson::array();
  // A trial that failed is written too, with its reason and whatever slices it has; "failed" is
  // null where there is no reason. Trials carry their own number, so a reader need not rely on
  // their position.
  for (const AbLoadTrial& trial : load.trials) {
    OrderedJson slices = OrderedJson::array();
    for (const SliceRecord& slice : trial.slices) {
      slices.push_back(SliceJson(slice));
    }
    trials.push_back(OrderedJson{{"trial", trial.trial},
                                 {"setUp",
                                  {{"A", SetUpJson(trial.setUp[SIDE_A])}, {"B", SetUpJson(trial.setUp[SIDE_B])}}},
                                 {"failed", TextOrNull(trial.failed)},
                                 {"slices", slices}});
  }
  return OrderedJson{
      {"name", load.name}, {"keys", load.keys}, {"settings", LoadSettingsJson(load.settings)}, {"trials", trials}};
}

}  // namespace

std::string AbResultsJson(const AbResults& results) {
  OrderedJson loads = OrderedJson::array();
  for (const AbLoad& load : results.loads) {
    loads.push_back(AbLoadJson(load));
  }
  // The two entries of "sides" are objects, not pairs, so the braces around them make an array,
  // with A first. CompareSlices runs here, at the time of writing, so the comparison in the file
  // belongs to the slices written above it. Its result is a temporary that lives until the
  // document is complete.
  const OrderedJson document = {
      {"format", AB_RESULTS_FORMAT_NAME},
      {"schemaVersion", RESULTS_SCHEMA_VERSION},
      {"gridmarkVersion", results.gridmarkVersion},
      {"sourceRevision", results.sourceRevision},
      {"startedAt", results.startedAt},
      {"complete", results.complete},
      {"loadList", results.loadList},
      {"standardList", results.standardList},
      {"protocol", ProtocolJson(results.protocol)},
      {"method",
       {{"slices", "per trial a fresh child gridmark a side, each load set up and warmed up on both; then pairs of "
                   "slices, A B or B A at random, each slice one frame dropped and frames until its seconds passed; "
                   "times in seconds from the run's start"},
        {"environment", "each side's children run with gridmark's environment and these assignments"},
        {"comparison", "B over A: per pair log(rate B) - log(rate A), rate = frames over their summed times; per "
                       "load the mean over trials of each trial's mean, taken back out of the logarithm"},
        {"interval", "95 %: with 3 trials or more Student's t over the trials' means (df trials - 1); with fewer "
                     "batch means of the pairs in time order, blocks long enough for their lag-1 correlation"}}},
      {"sides", {SideJson(results.sides[SIDE_A]), SideJson(results.sides[SIDE_B])}},
      {"loads", loads},
      {"conditions", ConditionsJson(results.conditions)},
      {"comparison", SliceComparisonJson(CompareSlices(results))}};
  return DocumentText(document);
}
