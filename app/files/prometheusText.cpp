/*
 * Builds one text out of several runs by walking two tables, one of figures per load and one of
 * figures per run, with the frame-time summary between them. Each table row holds a function that
 * picks its figure from the results; a figure that is unknown comes back as not a number, and its
 * sample is dropped. The loops go by family first and by run second, because the format wants the
 * lines of a family together under one header. Labels are gathered as pairs and escaped only when
 * a sample's line is put together.
 */
#include "app/files/prometheusText.h"

#include "app/figures/regressionGate.h"
#include "app/figures/runTimes.h"
#include "app/records/loadSettings.h"
#include "formats/utf8.h"

#include <charconv>
#include <cmath>

namespace {

// A gauge per load: its value, not a number where unknown (no sample then).
struct LoadGauge {
  const char* pName;
  const char* pHelp;
  double (*pValue)(const LoadResult& load);
};

// Takes microseconds and gives the seconds the families are named for: 16667 becomes 0.016667. Not
// a number stays so, which lets the caller still drop the sample.
double Microsecs(double microsecs) {
  return microsecs / 1e6;
}

// The families come out in the order of these rows. The lambdas capture nothing, which is what
// lets them convert to the plain function pointers of LoadGauge.
const LoadGauge loadGauges[] = {
    {"gridmark_load_frames_per_second",
     "The load's mean frame rate: the frames measured over the seconds they took, every round together.",
     [](const LoadResult& load) { return load.statistics.meanFps; }},
    {"gridmark_load_one_percent_low_frames_per_second",
     "The frame rate of the load's slowest 1 % of frames: their count over their time.",
     [](const LoadResult& load) { return load.statistics.onePercentLowFps; }},
    {"gridmark_load_frame_rate_spread_ratio",
     "How the load's frame rate scattered between rounds: the sample standard deviation of the rounds' frame "
     "rates over their mean. Absent with a single round.",
     [](const LoadResult& load) { return load.spreadPercent / 100; }},
    {"gridmark_load_triangles_per_second", "Triangles drawn a second, as the overlay counts them.",
     [](const LoadResult& load) { return load.trianglesPerFrame * load.statistics.meanFps; }},
    {"gridmark_load_drawn_right",
     "1 when the load's frames matched their reference picture, 0 when they did not. Absent when not checked.",
     [](const LoadResult& load) {
       // An outcome that is neither passed nor failed must not read as 0, which would report a
       // wrong picture, so it becomes not a number and leaves no sample.
       return load.validation.outcome == VALIDATION_PASSED   ? 1.0
              : load.validation.outcome == VALIDATION_FAILED ? 0.0
                                                             : NAN;
     }},
    {"gridmark_load_render_thread_cpu_seconds_per_frame",
     "The rendering thread's CPU time a frame, the mean over the load's frames.",
     [](const LoadResult& load) {
       // Without split frames the mean stands for nothing, and a 0 would look like a load that
       // cost no CPU time.
       return load.splitStatistics.frames > 0 ? Microsecs(load.splitStatistics.threadCpuMeanMicrosecs) : NAN;
     }},
    {"gridmark_load_process_cpu_seconds_per_frame",
     "The CPU time of every thread of gridmark a frame, the mean over the load's frames.",
     [](const LoadResult& load) {
       return load.splitStatistics.frames > 0 ? Microsecs(load.splitStatistics.processCpuMeanMicrosecs) : NAN;
     }},
    {"gridmark_load_gpu_seconds_per_frame",
     "The GPU's time a frame, the mean over the frames the GPU timed. Absent where it timed none.",
     [](const LoadResult& load) {
       // Tests the GPU's own count of frames, since the CPU times can be known where the GPU timed
       // nothing.
       return load.splitStatistics.gpuFrames > 0 ? Microsecs(load.splitStatistics.gpuMeanMicrosecs) : NAN;
     }},
    {"gridmark_load_hottest_temperature_celsius",
     "The hottest temperature any sensor read while the load ran. Absent where none was read.",
     [](const LoadResult& load) { return load.conditions.figures.hottest; }},
};

// The summary's quantiles, with the frame-time percentile each one is.
struct Quantile {
  const char* pLabel;
  double FrameStatistics::*pMicrosecs;
};

const Quantile frameTimeQuantiles[] = {
    {"0.01", &FrameStatistics::p1Microsecs},
    {"0.5", &FrameStatistics::medianMicrosecs},
    {"0.99", &FrameStatistics::p99Microsecs},
};

// The shortest text that reads back as the same number; no locale takes part.
std::string SampleValue(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
  // the error code needs no check.
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, written.ptr);
}

// Escapes the three characters the format reserves inside quotes: a"b becomes a\"b. Going byte by
// byte is enough, as no byte of a multi-byte UTF-8 character equals an ASCII one.
std::string LabelValue(const std::string& text) {
  std::string escaped;
  for (char c : WellFormedUtf8(text)) {
    escaped += c == '\\' ? "\\\\" : c == '"' ? "\\\"" : c == '\n' ? "\\n" : std::string(1, c);
  }
  return escaped;
}

using Labels = std::vector<std::pair<std::string, std::string>>;

// Gives {side="A",load="x"} for two pairs, and no braces at all for none. Names are written as
// they stand, so they must already be valid label names; only values are escaped.
std::string LabelText(const Labels& labels) {
  if (labels.empty()) {
    return "";
  }
  std::string text = "{";
  for (const auto& [name, value] : labels) {
    // A text longer than its opening brace already holds a pair, so a comma goes before this one.
    text += (text.size() > 1 ? "," : "") + name + "=\"" + LabelValue(value) + "\"";
  }
  return text + "}";
}

std::string Sample(const std::string& name, const Labels& labels, double value) {
  return name + LabelText(labels) + " " + SampleValue(value) + "\n";
}

// The help text goes in unescaped, so the tables must keep line breaks and backslashes out of it.
std::string FamilyHeader(const char* pName, const char* pHelp, const char* pType) {
  return std::string("# HELP ") + pName + " " + pHelp + "\n# TYPE " + pName + " " + pType + "\n";
}

// A plain run gets no side label rather than an empty one.
Labels SideLabels(const PrometheusRun& run) {
  return run.side.empty() ? Labels{} : Labels{{"side", run.side}};
}

Labels LoadLabels(const PrometheusRun& run, const LoadResult& load) {
  Labels labels = SideLabels(run);
  labels.insert(labels.end(), {{"load", load.name},
                               {"framebuffer", FramebufferText(load.settings)},
                               {"objects", std::to_string(load.settings.state.numObjects)}});
  return labels;
}

// The loads written: those with a complete repeat.
std::vector<const LoadResult*> WrittenLoads(const RunResults& results) {
  // The pointers lead into the run's own results and hold only while its list of loads is neither
  // changed nor destroyed.
  std::vector<const LoadResult*> loads;
  for (const LoadResult& load : results.loads) {
    if (LoadMeasured(load)) {
      loads.push_back(&load);
    }
  }
  return loads;
}

// Collects the samples of all runs first and puts the header before them afterwards, so that a
// family without samples leaves no header behind.
std::string LoadGaugeFamily(const LoadGauge& gauge, const std::vector<PrometheusRun>& runs) {
  std::string samples;
  for (const PrometheusRun& run : runs) {
    for (const LoadResult* pLoad : WrittenLoads(*run.pResults)) {
      const double value = gauge.pValue(*pLoad);
      // Infinite figures are dropped along with those that are not a number.
      if (std::isfinite(value)) {
        samples += Sample(gauge.pName, LoadLabels(run, *pLoad), value);
      }
    }
  }
  return samples.empty() ? "" : FamilyHeader(gauge.pName, gauge.pHelp, "gauge") + samples;
}

std::string FrameTimeSummary(const std::vector<PrometheusRun>& runs) {
  const char* pName = "gridmark_load_frame_time_seconds";
  std::string samples;
  for (const PrometheusRun& run : runs) {
    for (const LoadResult* pLoad : WrittenLoads(*run.pResults)) {
      const Labels labels = LoadLabels(run, *pLoad);
      for (const Quantile& quantile : frameTimeQuantiles) {
        Labels quantileLabels = labels;
        quantileLabels.push_back({"quantile", quantile.pLabel});
        // The member pointer is read from the quantile first and then applied to the statistics,
        // since .* binds more loosely than the dot.
        samples += Sample(pName, quantileLabels, Microsecs(pLoad->statistics.*quantile.pMicrosecs));
      }
      // Sum and count carry the load's labels without a quantile. Dividing them gives the mean
      // frame time: 10 seconds over 600 frames is 0.016667.
      samples += Sample(std::string(pName) + "_sum", labels, pLoad->statistics.seconds);
      samples += Sample(std::string(pName) + "_count", labels, pLoad->statistics.frames);
    }
  }
  return samples.empty() ? ""
                         : FamilyHeader(pName,
                                        "The load's frame times, from one present to the next, every round "
                                        "together; the quantiles interpolate between the nearest ranks.",
                                        "summary") +
                               samples;
}

// A gauge per run, with the labels it adds to the side's.
struct RunGauge {
  const char* pName;
  const char* pHelp;
  double (*pValue)(const PrometheusRun& run);
  Labels (*pLabels)(const RunResults& results);
};

Labels NoLabels(const RunResults&) {
  return {};
}

// Compares with the length of the list, not of the results, so that a load that never ran counts
// as missing too.
bool EveryLoadMeasured(const RunResults& results) {
  return WrittenLoads(results).size() == results.loadsInList;
}

const RunGauge runGauges[] = {
    {"gridmark_score_frames_per_second",
     "The run's score: the geometric mean of its loads' frame rates. Absent unless every load of the list was "
     "measured; it compares only with runs of the same list.",
     [](const PrometheusRun& run) { return EveryLoadMeasured(*run.pResults) ? run.pResults->score.value : NAN; },
     [](const RunResults& results) { return Labels{{"list", results.loadList}}; }},
    {"gridmark_run_complete", "1 when the run measured every repeat of every load, 0 when it was stopped first.",
     [](const PrometheusRun& run) { return run.pResults->complete ? 1.0 : 0.0; }, NoLabels},
    {"gridmark_run_start_timestamp_seconds", "When the run started, in seconds since the epoch.",
     [](const PrometheusRun& run) { return RunStartEpochSeconds(*run.pResults); }, NoLabels},
    {"gridmark_run_duration_seconds", "From the run's start to the end of its last measured frame.",
     [](const PrometheusRun& run) { return RunMeasuredSeconds(*run.pResults); }, NoLabels},
    {"gridmark_run_warnings", "How many warnings the run printed under its table.",
     [](const PrometheusRun& run) { return static_cast<double>(run.warnings); }, NoLabels},
    {"gridmark_run_info", "What ran: gridmark's version and revision, the display, the GL and the system; always 1.",
     [](const PrometheusRun&) { return 1.0; },
     [](const RunResults& results) {
       const SystemDescription& system = results.system;
       return Labels{{"version", results.gridmarkVersion},
                     {"revision", results.sourceRevision},
                     {"backend", system.backend},
                     {"display", std::to_string(system.displayWidth) + "x" + std::to_string(system.displayHeight)},
                     {"renderer", system.glRenderer},
                     {"gl_version", system.glVersion},
                     {"mesa", system.mesaVersion},
                     {"kernel", system.kernel},
                     {"board", system.boardModel}};
     }},
};

// Works as LoadGaugeFamily does, but with one sample a run: the side's label comes first, then
// those the row adds.
std::string RunGaugeFamily(const RunGauge& gauge, const std::vector<PrometheusRun>& runs) {
  std::string samples;
  for (const PrometheusRun& run : runs) {
    const double value = gauge.pValue(run);
    if (std::isfinite(value)) {
      Labels labels = SideLabels(run);
      const Labels own = gauge.pLabels(*run.pResults);
      labels.insert(labels.end(), own.begin(), own.end());
      samples += Sample(gauge.pName, labels, value);
    }
  }
  return samples.empty() ? "" : FamilyHeader(gauge.pName, gauge.pHelp, "gauge") + samples;
}

}  // namespace

std::string PrometheusText(const std::vector<PrometheusRun>& runs) {
  std::string text;
  for (const LoadGauge& gauge : loadGauges) {
    text += LoadGaugeFamily(gauge, runs);
  }
  text += FrameTimeSummary(runs);
  for (const RunGauge& gauge : runGauges) {
    text += RunGaugeFamily(gauge, runs);
  }
  return text;
}
