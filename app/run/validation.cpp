#include "app/run/validation.h"

#include "app/figures/pictureDifference.h"
#include "app/files/references.h"
#include "app/loop/referenceFrame.h"
#include "app/loop/renderState.h"
#include "app/report/failedFramesPage.h"
#include "app/run/resultsFiles.h"
#include "formats/file.h"
#include "formats/png.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A frame that failed its check, kept until its pictures are written.
struct FailedFrame {
  std::string load;
  size_t frame;
  std::string reference;
  PictureDifference difference;
  RgbImage drawn;
  RgbImage referencePicture;
};

struct ValidationState {
  bool indexRead;
  ReferenceIndex index;
  std::string indexProblem;
  std::vector<FailedFrame> failures;
};

ValidationState validation;

// Checks one frame against its picture; a failure keeps both pictures.
bool CheckFrame(const std::string& loadName, const Reference& reference, size_t frame, LoadValidation* pResult) {
  RgbImage expected;
  if (!ReadReferencePicture(DATA_FOLDER, REFERENCE_FOLDER, reference.pictures[frame], &expected,
                            &pResult->detail)) {
    pResult->outcome = UNREADABLE_REFERENCE;
    return false;
  }
  RgbImage drawn;
  if (!DrawReferenceFrame(frame, &drawn)) {
    pResult->outcome = NOT_CHECKED;
    pResult->detail = "stopped while its frame was drawn";
    return false;
  }
  const PictureDifference difference = ComparePictures(drawn, expected);
  pResult->psnrDb = std::min(pResult->psnrDb, difference.psnrDb);
  pResult->pixelsOffPercent = std::max(pResult->pixelsOffPercent, difference.pixelsOffPercent);
  if (!PassesCheck(difference)) {
    pResult->outcome = VALIDATION_FAILED;
    validation.failures.push_back(
        {loadName, frame, reference.name, difference, std::move(drawn), std::move(expected)});
  }
  return true;
}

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

LoadValidation ValidateLoad(const std::string& loadName, size_t frameCount) {
  LoadValidation result = {VALIDATION_PASSED, INFINITY, 0, "", ""};
  if (!validation.indexRead) {
    result.outcome = UNREADABLE_REFERENCE;
    result.detail = validation.indexProblem;
    return result;
  }
  const Reference* pReference = FindReference(validation.index, ReferenceSettings(rs));
  if (pReference == nullptr) {
    result.outcome = NO_REFERENCE;
    result.detail = "no reference picture has the settings of this load";
    return result;
  }
  result.reference = pReference->name;
  for (size_t frame = 0; frame < std::min(frameCount, REFERENCE_FRAMES); ++frame) {
    if (!CheckFrame(loadName, *pReference, frame, &result)) {
      break;
    }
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
    const std::string prefix = stem + "-" + failure.load + "-" + std::to_string(failure.frame + 1);
    FailedFramePage page = {failure.load, failure.frame + 1, failure.reference, failure.difference.psnrDb,
                            failure.difference.pixelsOffPercent, BaseName(prefix + "-drawn.png"),
                            BaseName(prefix + "-reference.png"), BaseName(prefix + "-difference.png")};
    written = WritePicture(prefix + "-drawn.png", failure.drawn) && written;
    written = WritePicture(prefix + "-reference.png", failure.referencePicture) && written;
    written = WritePicture(prefix + "-difference.png", DifferenceMap(failure.drawn, failure.referencePicture)) &&
              written;
    pages.push_back(page);
  }
  std::string problem;
  const WriteOutcome outcome = WriteNewFile(pagePath, FailedFramesHtml(pages, ThresholdsText()), &problem);
  if (outcome != WRITTEN) {
    fprintf(stderr, "gridmark: cannot write %s: %s\n", pagePath.c_str(),
            outcome == ALREADY_EXISTS ? "a file of that name exists" : problem.c_str());
  }
  return written && outcome == WRITTEN;
}
