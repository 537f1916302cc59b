/*
 * Renders the facts about one or more runs as an HTML table, a row per fact and a column per run.
 * The rows come from a static list that pairs a name with a function from a run to its text, and
 * SystemTable applies each function to every run in turn. MethodText is the one such function
 * written out on its own, as it joins several fields into a phrase.
 */
#include "app/report/systemTable.h"

#include "app/figures/numberText.h"
#include "app/figures/presentFigures.h"
#include "app/report/html.h"

namespace {

// The warm-up is written as recorded: an analysis warms up for half a second,
// and a file may hold any finite number there.
std::string MethodText(const RunResults& run) {
  // A frame count other than zero decides; zero means that the repeats were measured by time.
  const std::string measured = run.framesPerRepeat != 0 ? std::to_string(run.framesPerRepeat) + " frames"
                                                        : FormatNumber("%g s", run.durationSeconds);
  // Five seconds, three repeats in rounds and a warm-up of 0.5 s and 10 frames read "5 s x 3
  // rounds, warm-up 0.5 s and 10 frames".
  return measured + " x " + std::to_string(run.repeats) +
         (run.repeatsInRounds ? " rounds" : " repeats back to back") + ", warm-up " +
         FormatNumber("%g s", run.warmUpSeconds) + " and " + std::to_string(run.warmUpFrames) + " frames";
}

}  // namespace

// Labels must follow the order of the runs, one for each, and are used only when there are
// several. The run pointers are dereferenced unchecked, so none may be null.
std::string SystemTable(const std::vector<const RunResults*>& runs, const std::vector<std::string>& labels) {
  struct Fact {
    const char* pName;
    // A plain function pointer, so a lambda given here cannot capture anything; all it shows must
    // come from the run it is passed.
    std::string (*pValue)(const RunResults&);
  };
  // The order here is the order of the rows, and a new fact needs only an entry. Several entries
  // put "-" where a value is empty or unknown, so that the cell is not blank.
  static const Fact facts[] = {
      {"gridmark", [](const RunResults& r) { return r.gridmarkVersion + " (" + r.sourceRevision + ")"; }},
      {"started", [](const RunResults& r) { return r.startedAt; }},
      {"load list", [](const RunResults& r) { return r.loadList + (r.standardList ? " (standard)" : ""); }},
      {"measured", MethodText},
      {"complete", [](const RunResults& r) { return std::string(r.complete ? "yes" : "no: stopped early"); }},
      {"backend", [](const RunResults& r) { return r.system.backend; }},
      {"display",
       [](const RunResults& r) {
         return std::to_string(r.system.displayWidth) + " x " + std::to_string(r.system.displayHeight);
       }},
      {"GL vendor", [](const RunResults& r) { return r.system.glVendor; }},
      {"GL renderer", [](const RunResults& r) { return r.system.glRenderer; }},
      {"GL version", [](const RunResults& r) { return r.system.glVersion; }},
      {"shading language", [](const RunResults& r) { return r.system.glslVersion; }},
      {"EGL", [](const RunResults& r) { return r.system.eglVendor + " " + r.system.eglVersion; }},
      {"Mesa", [](const RunResults& r) { return r.system.mesaVersion.empty() ? "-" : r.system.mesaVersion; }},
      {"kernel", [](const RunResults& r) { return r.system.kernel; }},
      {"CPU",
       [](const RunResults& r) { return r.system.cpuModel + " (" + std::to_string(r.system.cpuCount) + " CPUs)"; }},
      {"board", [](const RunResults& r) { return r.system.boardModel.empty() ? "-" : r.system.boardModel; }},
      {"presenting", [](const RunResults& r) { return r.present.known ? r.present.mode : std::string("-"); }},
      {"display refresh", [](const RunResults& r) { return r.present.known ? RefreshText(r.present.refreshHz) : "-"; }},
      {"frames timed by", [](const RunResults& r) { return r.present.feedback.empty() ? "-" : r.present.feedback; }},
  };
  std::string html = "<table class=\"system\">";
  if (runs.size() > 1) {
    // The empty first cell stands over the column of names, which keeps each label above its own
    // run.
    std::vector<std::string> header = {""};
    header.insert(header.end(), labels.begin(), labels.end());
    html += TableRow(header, "th");
  }
  for (const Fact& fact : facts) {
    std::vector<std::string> cells = {fact.pName};
    for (const RunResults* pRun : runs) {
      // Cells are added in the order of the runs, the same as the labels in the header.
      cells.push_back(fact.pValue(*pRun));
    }
    html += TableRow(cells);
  }
  return html + "</table>\n";
}
