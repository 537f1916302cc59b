/*
 * Judges whether the current load is drawn right by drawing its reference frames and comparing
 * them with stored pictures. PrepareValidation reads the index of references once; ValidateLoad
 * then finds the entry that matches the render settings in rs and runs CheckFrame on one frame
 * after another, folding the figures into one result. They share the validation object, where
 * failing frames pile up with their pictures from load to load. WriteFailedFrames turns that pile
 * into files, so it has to come after the last check.
 */
#include "app/run/validation.h"

#include "app/figures/pictureDifference.h"
#include "app/files/references.h"
#include "app/loop/referenceFrame.h"
#include "app/loop/renderState.h"
#include "app/report/failedFramesPage.h"
#include "app/run/resultsFiles.h"
#include "formats/file.h"
#include "formats/png.h"
#include "scene/modelSet.h"
#include "scene/shaderLoader.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A frame that failed its check, kept until its pictures are written.
struct FailedFrame {
  std::string load;
  // Counted from 0 here; WriteFailedFrames adds 1 for the file names and the page.
  size_t frame;
  std::string reference;
  double minPsnrDb;
  PictureDifference difference;
  RgbImage drawn;
  RgbImage referencePicture;
  // Kept because the difference picture is computed only when the files are written, and
  // DifferenceMap needs the mask for it.
  PictureMask mask;
};

struct ValidationState {
  bool indexRead;
  ReferenceIndex index;
  std::string indexProblem;
  std::vector<FailedFrame> failures;
};

// Nothing here empties failures, so the pictures of failed frames stay in memory until the program
// ends.
ValidationState validation;

// A reference frame's picture and mask.
bool ReadFramePictures(const Reference& reference, size_t frame, RgbImage* pPicture, PictureMask* pMask,
                       std::string* pProblem) {
  RgbImage maskPicture;
  // The mask is read only when the picture could be, so pProblem tells of the first of the two
  // that failed. The frame number indexes both lists unchecked and must lie within them.
  if (!ReadReferencePicture(DATA_FOLDER, REFERENCE_FOLDER, reference.pictures[frame], reference.settings, pPicture,
                            pProblem) ||
      !ReadReferencePicture(DATA_FOLDER, REFERENCE_FOLDER, reference.masks[frame], reference.settings, &maskPicture,
                            pProblem)) {
    return false;
  }
  *pMask = MaskOfPicture(maskPicture);
  return true;
}

// Checks one frame against its picture; a failure keeps both pictures.
bool CheckFrame(const std::string& loadName, const Reference& reference, size_t frame, LoadValidation* pResult) {
  RgbImage expected;
  PictureMask mask;
  // Reading comes before drawing, so an unreadable reference costs no drawing.
  if (!ReadFramePictures(reference, frame, &expected, &mask, &pResult->detail)) {
    pResult->outcome = UNREADABLE_REFERENCE;
    return false;
  }
  RgbImage drawn;
  if (!DrawReferenceFrame(reference.settings, frame, &drawn)) {
    pResult->outcome = NOT_CHECKED;
    pResult->detail = "stopped while its frame was drawn";
    return false;
  }
  const PictureDifference difference = ComparePictures(drawn, expected, mask);
  // A load's figures are the worst of its frames, each figure on its own: frames at 41.2 and 38.5
  // dB leave 38.5, while the largest share of pixels off may come from the other frame.
  pResult->psnrDb = std::min(pResult->psnrDb, difference.psnrDb);
  pResult->pixelsOffPercent = std::max(pResult->pixelsOffPercent, difference.pixelsOffPercent);
  pResult->outsidePixelsOffPercent = std::max(pResult->outsidePixelsOffPercent, difference.outsidePixelsOffPercent);
  pResult->wholePsnrDb = std::min(pResult->wholePsnrDb, difference.wholePsnrDb);
  if (!PassesCheck(difference, reference.minPsnrDb)) {
    pResult->outcome = VALIDATION_FAILED;
    // The pictures are moved rather than copied, so drawn, expected and mask must not be used
    // below this point.
    validation.failures.push_back({.load = loadName,
                                   .frame = frame,
                                   .reference = reference.name,
                                   .minPsnrDb = reference.minPsnrDb,
                                   .difference = difference,
                                   .drawn = std::move(drawn),
                                   .referencePicture = std::move(expected),
                                   .mask = std::move(mask)});
  }
  // True for a failed frame too: the return value says whether to go on, not whether the frame
  // passed, so the later frames are still compared and kept.
  return true;
}

// A model drawn with a shader that samples its texture, when the texture did
// not load: the model comes out black or white, and no driver is at fault.
std::string LikelyCause() {
  const std::string& problem = ModelTexturesProblem();
  // GL gives location -1 to a sampler the shader does not have, and texture 0 means no texture.
  // Both lookups go by rs, so this must run while the load's settings are still in place.
  const bool sampled = GetShaderInfo(static_cast<ShaderType>(rs.shaderType)).texSamplerLoc >= 0;
  if (problem.empty() || !sampled || GetModelInfo(static_cast<ModelType>(rs.modelType)).modelTexture != 0) {
    return "";
  }
  return "the model textures did not load: " + problem;
}

// "out/a-cube-1-drawn.png" gives "a-cube-1-drawn.png"; a path without a slash comes back whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WritePicture(const std::string& path, const RgbImage& image) {
  std::string problem;
  const WriteOutcome outcome = WriteNewFile(path, EncodePng(image), &problem);
  if (outcome != WRITTEN) {
    fprintf(stderr, "gridmark: cannot write %s: %s\n", path.c_str(),
            outcome == ALREADY_EXISTS ? "a file of that name exists" : problem.c_str());
  }
  return outcome == WRITTEN;
}

}  // namespace

void PrepareValidation() {
  validation.indexRead =
      ReadReferenceIndex(DATA_FOLDER, REFERENCE_FOLDER, &validation.index, &validation.indexProblem);
}

LoadValidation ValidateLoad(const Load& load, size_t frameCount) {
  LoadValidation result;
  if (!validation.indexRead) {
    result.outcome = UNREADABLE_REFERENCE;
    result.detail = validation.indexProblem;
    return result;
  }
  // The settings come from rs, not from load, so the caller must have set the load up first. The
  // load itself adds only its framebuffer steps.
  const Reference* pReference =
      FindReference(validation.index, ReferenceSettings(rs, FramebufferSteps(load.keys)));
  if (pReference == nullptr) {
    result.outcome = NO_REFERENCE;
    result.detail = "no reference picture has the settings of this load";
    return result;
  }
  result.reference = pReference->name;
  if (pReference->settings.state.multisampling && !ReferenceMultisamplingOffered(&result.detail)) {
    result.outcome = NOT_OFFERED;
    return result;
  }
  // The outcome starts as passed and CheckFrame never sets it back to that, so a good frame after
  // a bad one cannot hide the failure.
  result.outcome = VALIDATION_PASSED;
  // Neutral starts for the folding in CheckFrame: 0 for a maximum and infinity for a minimum, so
  // the first frame's figures take their place.
  result.outsidePixelsOffPercent = 0;
  result.wholePsnrDb = INFINITY;
  result.minPsnrDb = pReference->minPsnrDb;
  // A frameCount above REFERENCE_FRAMES is cut down to it. The loop ends early only when a
  // reference cannot be read or drawing was stopped.
  for (size_t frame = 0; frame < std::min(frameCount, REFERENCE_FRAMES); ++frame) {
    if (!CheckFrame(load.name, *pReference, frame, &result)) {
      break;
    }
  }
  if (result.outcome == VALIDATION_FAILED) {
    result.likelyCause = LikelyCause();
  }
  return result;
}

bool AnyFrameFailed() {
  return !validation.failures.empty();
}

bool WriteFailedFrames(const std::string& stem, const std::string& pagePath) {
  std::vector<FailedFramePage> pages;
  bool written = true;
  for (const FailedFrame& failure : validation.failures) {
    // With stem "out/a", load "cube" and frame 0, the prefix is "out/a-cube-1".
    const std::string prefix = stem + "-" + failure.load + "-" + std::to_string(failure.frame + 1);
    FailedFramePage page = {.load = failure.load,
                            .frame = failure.frame + 1,
                            .reference = failure.reference,
                            .difference = failure.difference,
                            .minPsnrDb = failure.minPsnrDb,
                            .drawnPicture = BaseName(prefix + "-drawn.png"),
                            .referencePicture = BaseName(prefix + "-reference.png"),
                            .differencePicture = BaseName(prefix + "-difference.png")};
    // The call stands before "&& written" on purpose: the other way round, one failed write would
    // short-circuit and skip the pictures after it.
    written = WritePicture(prefix + "-drawn.png", failure.drawn) && written;
    written = WritePicture(prefix + "-reference.png", failure.referencePicture) && written;
    written = WritePicture(prefix + "-difference.png", DifferenceMap(failure.drawn, failure.referencePicture, failure.mask)) &&
              written;
    pages.push_back(page);
  }
  std::string problem;
  // The page is written even when a picture could not be, and the return value then still tells of
  // the missing one.
  const WriteOutcome outcome = WriteNewFile(pagePath, FailedFramesHtml(pages, ThresholdsText()), &problem);
  if (outcome != WRITTEN) {
    fprintf(stderr, "gridmark: cannot write %s: %s\n", pagePath.c_str(),
            outcome == ALREADY_EXISTS ? "a file of that name exists" : problem.c_str());
  }
  return written && outcome == WRITTEN;
}
