// Draws the reference pictures that gridmark checks its frames against
// (app/files/references.h), and sets each one's PSNR threshold from how far
// honest renderings of it differ: the reference frames of each load of a
// list, with gridmark's own renderer and text overlay. Loads with the same
// settings share one reference, named after the first of them. Pictures of
// the folder that no reference uses any more are removed.
//
//   gridmark_references DATA_DIR REFERENCE_DIR [LOAD_LIST]
//
// Without LOAD_LIST the standard list of DATA_DIR. Mesa's softpipe, its
// reference rasteriser, draws the single-sampled references with their masks;
// llvmpipe the multisampled ones, which softpipe cannot draw. Then every
// honest rendering this machine offers (softpipe, llvmpipe and llvmpipe with
// narrower vectors or without SSE) draws every reference not made by its own
// driver and set-up, and is measured against it as validation measures a
// frame: a reference's threshold is its worst honest PSNR less
// HONEST_MARGIN_DB. Each driver runs in a child process of this tool, the
// driver chosen by its environment:
//
//   gridmark_references --draw-multisampled DATA_DIR REFERENCE_DIR LOAD_LIST
//   gridmark_references --measure DATA_DIR REFERENCE_DIR LOAD_LIST SKIPPED
//
// (LOAD_LIST "-" for the standard list; SKIPPED the references its driver
// made, which it would draw alike: "single-sampled", "multisampled" or
// "none"), which report on standard output in lines that start with
// CHILD_LINE.

#include "app/figures/pictureDifference.h"
#include "app/figures/printedTable.h"
#include "app/files/references.h"
#include "app/loop/loadList.h"
#include "app/loop/referenceFrame.h"
#include "app/loop/renderState.h"
#include "app/records/loadSettings.h"
#include "app/loop/measuredPasses.h"
#include "app/run/benchmarkRun.h"
#include "app/run/dataFolder.h"
#include "display/host.h"
#include "display/surface.h"
#include "formats/file.h"
#include "platform/childProcess.h"
#include "scene/font.h"
#include "scene/modelSet.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* TOOL = "gridmark_references";
constexpr const char* CHILD_LINE = "gridmark_references: ";
constexpr const char* STANDARD_LIST = "-";

// A driver and its set-up, chosen by the environment.
struct DriverPath {
  const char* pName;
  std::vector<std::string> environment;
};

const DriverPath SINGLE_SAMPLED_MAKER = {"softpipe", {"GALLIUM_DRIVER=softpipe"}};
const DriverPath MULTISAMPLED_MAKER = {"llvmpipe", {"GALLIUM_DRIVER=llvmpipe"}};
// llvmpipe's vectors are as wide as the CPU allows (256 bits at most here);
// 128 bits and no SSE at all are the other code paths its users may run.
// (LP_NATIVE_VECTOR_WIDTH=512 crashes llvmpipe in Mesa 22.3: not tried.)
const DriverPath HONEST_PATHS[] = {
    SINGLE_SAMPLED_MAKER,
    MULTISAMPLED_MAKER,
    {"llvmpipe, 128-bit vectors", {"GALLIUM_DRIVER=llvmpipe", "LP_NATIVE_VECTOR_WIDTH=128"}},
    {"llvmpipe without SSE", {"GALLIUM_DRIVER=llvmpipe", "GALLIUM_NOSSE=1"}},
};

// The kind of references a path made.
const char* MadeBy(const DriverPath& path) {
  if (path.environment == SINGLE_SAMPLED_MAKER.environment) {
    return "single-sampled";
  }
  return path.environment == MULTISAMPLED_MAKER.environment ? "multisampled" : "none";
}

const char* KindOf(const Reference& reference) {
  return reference.settings.state.multisampling ? "multisampled" : "single-sampled";
}

std::string PictureName(const std::string& reference, size_t frame, const char* pSuffix) {
  return reference + "-" + std::to_string(frame + 1) + pSuffix + ".png";
}

// ---------------------------------------------------------------------------
// Drawing, in a GL of the driver the environment chose

// The GL on the virtual display, the model set and the overlay up; the
// renderer's name.
std::string OpenGl() {
  HostSetDisplaySize(REFERENCE_WIDTH, REFERENCE_HEIGHT);
  const FramebufferSize framebuffer = InitPlatform();
  rs.fbWidth = framebuffer.width;
  rs.fbHeight = framebuffer.height;
  SetStartValues();
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);
  return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

void CloseGl() {
  FreeModel();
  DeInitFont();
  DeinitPlatform();
}

// Each load set up as validation sets it up, once per distinct reference
// settings, in the list's order; the reference without its tool's figures.
// False as soon as visit is.
bool ForEachReference(const std::vector<Load>& loads, const std::function<bool(const Reference&)>& visit) {
  std::vector<LoadSettings> seen;
  for (const Load& load : loads) {
    SetUpLoadSettings(load);
    const LoadSettings settings = ReferenceSettings(rs, FramebufferSteps(load.keys));
    if (std::any_of(seen.begin(), seen.end(),
                    [&](const LoadSettings& other) { return SameLoadSettings(other, settings); })) {
      continue;
    }
    seen.push_back(settings);
    Reference reference = {.name = load.name, .settings = settings, .madeWith = "", .pictures = {}, .masks = {},
                           .honest = {}, .minPsnrDb = NAN};
    for (size_t frame = 0; frame < REFERENCE_FRAMES; ++frame) {
      reference.pictures.push_back(PictureName(load.name, frame, ""));
      reference.masks.push_back(PictureName(load.name, frame, "-mask"));
    }
    if (!visit(reference)) {
      return false;
    }
  }
  return true;
}

bool WriteReferenceFile(const std::string& path, const std::string& bytes) {
  std::string problem;
  if (bytes.empty() || WriteWholeFile(path, {{bytes.data(), bytes.size()}}, true, &problem) != WRITTEN) {
    fprintf(stderr, "%s: cannot write %s: %s\n", TOOL, path.c_str(),
            bytes.empty() ? "the picture could not be encoded" : problem.c_str());
    return false;
  }
  return true;
}

// A reference's pictures and masks.
bool DrawReference(const Reference& reference, const std::string& folder) {
  for (size_t frame = 0; frame < REFERENCE_FRAMES; ++frame) {
    RgbImage picture;
    PictureMask mask;
    if (!DrawReferenceFrame(reference.settings, frame, &picture) ||
        !DrawReferenceMask(reference.settings, frame, &mask)) {
      return false;
    }
    if (!WriteReferenceFile(folder + "/" + reference.pictures[frame], EncodePng(picture)) ||
        !WriteReferenceFile(folder + "/" + reference.masks[frame], EncodePng(MaskPicture(mask)))) {
      return false;
    }
  }
  return true;
}

// The references of the list, those multisampled or the others, drawn into
// the folder; when given, *pReferences gets every reference of the list, in
// its order, those drawn here made with this GL.
bool DrawReferences(const std::vector<Load>& loads, const std::string& folder, bool multisampled,
                    std::vector<Reference>* pReferences) {
  const std::string renderer = OpenGl();
  const bool drawn = ForEachReference(loads, [&](const Reference& reference) {
    const bool drawnHere = reference.settings.state.multisampling == multisampled;
    if (drawnHere && !DrawReference(reference, folder)) {
      return false;
    }
    if (pReferences != nullptr) {
      pReferences->push_back(reference);
      pReferences->back().madeWith = drawnHere ? renderer : "";
    }
    return true;
  });
  CloseGl();
  // A child's parent takes the renderer's name from it.
  if (pReferences == nullptr) {
    printf("%srenderer\t%s\n", CHILD_LINE, renderer.c_str());
  }
  return drawn;
}

// The worst of a reference's frames drawn by this GL against its pictures:
// "measured NAME PSNR OFF OUTSIDE", or "not-offered NAME" for a
// multisampled one this GL cannot draw; none for those of the kind skipped.
bool MeasureReferences(const std::vector<Load>& loads, const std::string& folder, const std::string& skipped) {
  const std::string renderer = OpenGl();
  printf("%srenderer\t%s\n", CHILD_LINE, renderer.c_str());
  const bool measured = ForEachReference(loads, [&](const Reference& reference) {
    std::string problem;
    if (skipped == KindOf(reference)) {
      return true;
    }
    if (reference.settings.state.multisampling && !ReferenceMultisamplingOffered(&problem)) {
      printf("%snot-offered\t%s\n", CHILD_LINE, reference.name.c_str());
      return true;
    }
    PictureDifference worst = {.psnrDb = INFINITY, .pixelsOffPercent = 0, .outsidePixelsOffPercent = 0,
                               .wholePsnrDb = INFINITY};
    for (size_t frame = 0; frame < REFERENCE_FRAMES; ++frame) {
      RgbImage picture;
      RgbImage mask;
      RgbImage drawn;
      if (!ReadReferencePicture(WORKING_FOLDER, folder, reference.pictures[frame], reference.settings, &picture,
                                &problem) ||
          !ReadReferencePicture(WORKING_FOLDER, folder, reference.masks[frame], reference.settings, &mask,
                                &problem)) {
        fprintf(stderr, "%s: %s\n", TOOL, problem.c_str());
        return false;
      }
      if (!DrawReferenceFrame(reference.settings, frame, &drawn)) {
        return false;
      }
      const PictureDifference difference = ComparePictures(drawn, picture, MaskOfPicture(mask));
      worst.psnrDb = std::min(worst.psnrDb, difference.psnrDb);
      worst.pixelsOffPercent = std::max(worst.pixelsOffPercent, difference.pixelsOffPercent);
      worst.outsidePixelsOffPercent = std::max(worst.outsidePixelsOffPercent, difference.outsidePixelsOffPercent);
    }
    printf("%smeasured\t%s\t%.3f\t%.4f\t%.4f\n", CHILD_LINE, reference.name.c_str(), worst.psnrDb,
           worst.pixelsOffPercent, worst.outsidePixelsOffPercent);
    return true;
  });
  CloseGl();
  return measured;
}

// ---------------------------------------------------------------------------
// The parent: children of each driver, and the thresholds

struct ChildRun {
  bool succeeded;
  std::vector<std::vector<std::string>> lines;  // its report lines, split at tabs
  std::string output;                           // all it wrote, for a failure
};

std::vector<std::string> SplitAtTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) {
    fields.push_back(field);
  }
  return fields;
}

ChildRun RunChild(const char* pMode, const DriverPath& path, const std::vector<std::string>& arguments,
                  const std::string& scratch, size_t number) {
  std::vector<std::string> childArguments = {TOOL, pMode};
  childArguments.insert(childArguments.end(), arguments.begin(), arguments.end());
  if (strcmp(pMode, "--measure") == 0) {
    childArguments.push_back(MadeBy(path));
  }
  const std::string outputPath = scratch + "/child-" + std::to_string(number) + ".txt";
  std::string problem;
  const pid_t pid = StartOwnProgram(childArguments, EnvironmentWith(path.environment),
                                    std::filesystem::current_path().string(), outputPath, {}, &problem);
  ChildRun run = {false, {}, problem};
  if (pid < 0) {
    return run;
  }
  const ChildEnd end = WaitForChild(pid);
  std::string text;
  ReadFileText(WORKING_FOLDER, outputPath.c_str(), 1L << 24, &text, &problem);
  run.output = text + (end.exited && end.exitStatus == 0 ? "" : "(it " + DescribeChildEnd(end) + ")\n");
  run.succeeded = end.exited && end.exitStatus == 0;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (line.rfind(CHILD_LINE, 0) == 0) {
      run.lines.push_back(SplitAtTabs(line.substr(strlen(CHILD_LINE))));
    }
  }
  return run;
}

std::string ReportedRenderer(const ChildRun& run) {
  for (const std::vector<std::string>& fields : run.lines) {
    if (fields.size() == 2 && fields[0] == "renderer") {
      return fields[1];
    }
  }
  return "";
}

Reference* Named(std::vector<Reference>* pReferences, const std::string& name) {
  for (Reference& reference : *pReferences) {
    if (reference.name == name) {
      return &reference;
    }
  }
  return nullptr;
}

// One honest path's figures, added to the references it did not make.
void AddHonestFigures(const DriverPath& path, const ChildRun& run, std::vector<Reference>* pReferences) {
  const std::string renderer = ReportedRenderer(run);
  for (const std::vector<std::string>& fields : run.lines) {
    Reference* pReference = fields.size() >= 2 ? Named(pReferences, fields[1]) : nullptr;
    if (pReference == nullptr || fields[0] != "measured" || fields.size() != 5) {
      continue;
    }
    pReference->honest.push_back({.drawnBy = renderer,
                                  .environment = path.environment,
                                  .psnrDb = std::strtod(fields[2].c_str(), nullptr),  // "inf" for pictures alike
                                  .pixelsOffPercent = std::strtod(fields[3].c_str(), nullptr),
                                  .outsidePixelsOffPercent = std::strtod(fields[4].c_str(), nullptr)});
  }
}

// The same settings but multisampling: the reference a multisampled one is
// drawn like.
const Reference* SingleSampledTwin(const std::vector<Reference>& references, const Reference& reference) {
  LoadSettings twin = reference.settings;
  twin.state.multisampling = false;
  for (const Reference& other : references) {
    if (SameLoadSettings(other.settings, twin)) {
      return &other;
    }
  }
  return nullptr;
}

// An honest rendering that the pixel criteria would fail makes the measure,
// not the driver, wrong.
bool HonestRenderingsPass(const Reference& reference) {
  bool pass = true;
  for (const HonestRendering& honest : reference.honest) {
    if (honest.pixelsOffPercent > PASS_MAX_PIXELS_OFF_PERCENT ||
        honest.outsidePixelsOffPercent > PASS_MAX_OUTSIDE_OFF_PERCENT) {
      fprintf(stderr,
              "%s: %s draws %s honestly with %.2f %% of the models' pixels and %.2f %% of the others off, beyond "
              "what a frame may have (%.1f %%, %.1f %%): the measure would fail it\n",
              TOOL, honest.drawnBy.c_str(), reference.name.c_str(), honest.pixelsOffPercent,
              honest.outsidePixelsOffPercent, PASS_MAX_PIXELS_OFF_PERCENT, PASS_MAX_OUTSIDE_OFF_PERCENT);
      pass = false;
    }
  }
  return pass;
}

// Each reference's threshold: its worst honest PSNR less the margin, rounded
// down to 0.1 dB. The multisampled ones are measured by llvmpipe's own code
// paths alone, which agree more closely than different drivers do: they are
// held no tighter than their single-sampled twins.
bool SetThresholds(std::vector<Reference>* pReferences) {
  bool set = true;
  for (Reference& reference : *pReferences) {
    double worst = INFINITY;
    for (const HonestRendering& honest : reference.honest) {
      worst = std::min(worst, honest.psnrDb);
    }
    if (!std::isfinite(worst)) {
      fprintf(stderr, "%s: %s: %s\n", TOOL, reference.name.c_str(),
              reference.honest.empty() ? "no honest rendering could draw it"
                                       : "every honest rendering drew its models exactly as the reference, so there "
                                         "is no variation to set its threshold from");
      set = false;
      continue;
    }
    reference.minPsnrDb = std::floor((worst - HONEST_MARGIN_DB) * 10.0) / 10.0;
    set = HonestRenderingsPass(reference) && set;
  }
  for (Reference& reference : *pReferences) {
    const Reference* pTwin = reference.settings.state.multisampling ? SingleSampledTwin(*pReferences, reference)
                                                                    : nullptr;
    if (pTwin != nullptr && std::isfinite(pTwin->minPsnrDb)) {
      reference.minPsnrDb = std::min(reference.minPsnrDb, pTwin->minPsnrDb);
    }
  }
  return set;
}

const char* PathName(const std::vector<std::string>& environment) {
  for (const DriverPath& path : HONEST_PATHS) {
    if (path.environment == environment) {
      return path.pName;
    }
  }
  return "-";
}

std::string DecibelsText(double decibels) {
  char text[32];
  snprintf(text, sizeof(text), std::isfinite(decibels) ? "%.1f" : "inf", decibels);
  return text;
}

void PrintReferences(const std::vector<Reference>& references) {
  std::vector<std::vector<std::string>> rows = {{"reference", "framebuffer", "made with", "worst honest",
                                                 "drawn by", "threshold"}};
  for (const Reference& reference : references) {
    const HonestRendering* pWorst = nullptr;
    for (const HonestRendering& honest : reference.honest) {
      pWorst = pWorst == nullptr || honest.psnrDb < pWorst->psnrDb ? &honest : pWorst;
    }
    rows.push_back({reference.name,
                    FramebufferText(reference.settings) + (reference.settings.state.multisampling ? " MS" : ""),
                    reference.madeWith, pWorst != nullptr ? DecibelsText(pWorst->psnrDb) + " dB" : "-",
                    pWorst != nullptr ? PathName(pWorst->environment) : "-",
                    DecibelsText(reference.minPsnrDb) + " dB"});
  }
  PrintAlignedTable(stdout, rows);
}

void RemoveUnusedPictures(const std::string& folder, const ReferenceIndex& index) {
  std::set<std::string> used;
  for (const Reference& reference : index.references) {
    used.insert(reference.pictures.begin(), reference.pictures.end());
    used.insert(reference.masks.begin(), reference.masks.end());
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && used.count(name) == 0) {
      std::filesystem::remove(entry.path());
    }
  }
}

// The multisampled references (drawn by their child), then every honest
// path's figures.
bool DrawMultisampledAndMeasure(const std::vector<std::string>& childArguments, const std::string& scratch,
                                std::vector<Reference>* pReferences) {
  size_t children = 0;
  if (std::any_of(pReferences->begin(), pReferences->end(),
                  [](const Reference& reference) { return reference.settings.state.multisampling; })) {
    const ChildRun run = RunChild("--draw-multisampled", MULTISAMPLED_MAKER, childArguments, scratch, children++);
    if (!run.succeeded) {
      fprintf(stderr, "%s: the multisampled references could not be drawn:\n%s", TOOL, run.output.c_str());
      return false;
    }
    for (Reference& reference : *pReferences) {
      reference.madeWith = reference.settings.state.multisampling ? ReportedRenderer(run) : reference.madeWith;
    }
  }
  for (const DriverPath& path : HONEST_PATHS) {
    const ChildRun run = RunChild("--measure", path, childArguments, scratch, children++);
    if (!run.succeeded) {
      fprintf(stderr, "%s: %s is not offered here, or failed; left out:\n%s", TOOL, path.pName, run.output.c_str());
      continue;
    }
    AddHonestFigures(path, run, pReferences);
  }
  return true;
}

int MakeReferences(const char* pDataDir, const std::string& folder, const char* pList) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<Load> loads;
  if (!ChooseDataFolder(pDataDir) || !ReadRunLoads(pList, &loads)) {
    return 1;
  }
  std::filesystem::create_directories(folder);
  std::string problem;
  const std::string scratch = MakePrivateFolder("gridmark-references", &problem);
  if (scratch.empty()) {
    fprintf(stderr, "%s: cannot make a folder for the children's output: %s\n", TOOL, problem.c_str());
    return 1;
  }
  // The children find the data and the list as this process does, wherever
  // they were named from.
  const std::vector<std::string> childArguments = {ChosenDataFolder(), std::filesystem::absolute(folder).string(),
                                                   pList != nullptr ? pList : STANDARD_LIST};
  ReferenceIndex index;
  setenv("GALLIUM_DRIVER", "softpipe", 1);
  bool made = DrawReferences(loads, folder, false, &index.references);
  made = made && DrawMultisampledAndMeasure(childArguments, scratch, &index.references) &&
         SetThresholds(&index.references);
  RemoveFolderWithFiles(scratch);
  made = made && WriteReferenceFile(folder + "/" + REFERENCE_INDEX_NAME, ReferenceIndexJson(index));
  if (!made) {
    return 1;
  }
  RemoveUnusedPictures(folder, index);
  PrintReferences(index.references);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("Drew %zu references of %zu loads and measured them against the honest renderings in %.1f s\n",
         index.references.size(), loads.size(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool drawChild = argc >= 2 && strcmp(argv[1], "--draw-multisampled") == 0;
  const bool measureChild = argc >= 2 && strcmp(argv[1], "--measure") == 0;
  const bool child = drawChild || measureChild;
  if (drawChild ? argc != 5 : measureChild ? argc != 6 : argc < 3 || argc > 4) {
    fprintf(stderr, "usage: %s DATA_DIR REFERENCE_DIR [LOAD_LIST]\n", argv[0]);
    return 2;
  }
  if (!child) {
    return MakeReferences(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
  }
  std::vector<Load> loads;
  if (!ChooseDataFolder(argv[2]) || !ReadRunLoads(strcmp(argv[4], STANDARD_LIST) == 0 ? nullptr : argv[4], &loads)) {
    return 1;
  }
  const bool done = measureChild ? MeasureReferences(loads, argv[3], argv[5]) : DrawReferences(loads, argv[3], true, nullptr);
  return done ? 0 : 1;
}
