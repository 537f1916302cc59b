#include "app/run/validation.h"

#include "app/figures/numberText.h"
#include "app/loop/overlayRows.h"
#include "app/loop/renderState.h"
#include "app/report/runReport.h"
#include "app/run/resultsFiles.h"
#include "platform/signals.h"
#include "scene/font.h"
#include "scene/offscreenFrame.h"
#include "scene/renderStats.h"
#include "scene/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

int LargestChannelDifference(const uint8_t* pA, const uint8_t* pB) {
  return std::max({std::abs(pA[0] - pB[0]), std::abs(pA[1] - pB[1]), std::abs(pA[2] - pB[2])});
}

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

std::string ThresholdsText() {
  return "a frame passes with a PSNR of at least " + FormatNumber("%.0f", PASS_MIN_PSNR_DB) + " dB and at most " +
         FormatNumber("%.1f", PASS_MAX_PIXELS_OFF_PERCENT) + " % of its pixels off by more than " +
         std::to_string(PIXEL_TOLERANCE) + " in a channel";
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

PictureDifference ComparePictures(const RgbImage& drawn, const RgbImage& reference) {
  const size_t pixels = static_cast<size_t>(drawn.width) * drawn.height;
  uint64_t squares = 0;
  size_t off = 0;
  for (size_t i = 0; i < pixels * 3; i += 3) {
    for (size_t channel = 0; channel < 3; ++channel) {
      const int difference = drawn.pixels[i + channel] - reference.pixels[i + channel];
      squares += static_cast<uint64_t>(difference * difference);
    }
    off += LargestChannelDifference(&drawn.pixels[i], &reference.pixels[i]) > PIXEL_TOLERANCE ? 1 : 0;
  }
  const double meanSquare = static_cast<double>(squares) / static_cast<double>(pixels * 3);
  return {squares == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / meanSquare),
          100.0 * static_cast<double>(off) / static_cast<double>(pixels)};
}

bool PassesCheck(const PictureDifference& difference) {
  return difference.psnrDb >= PASS_MIN_PSNR_DB && difference.pixelsOffPercent <= PASS_MAX_PIXELS_OFF_PERCENT;
}

RgbImage DifferenceMap(const RgbImage& drawn, const RgbImage& reference) {
  RgbImage map = {reference.width, reference.height, std::vector<uint8_t>(reference.pixels.size())};
  for (size_t i = 0; i < map.pixels.size(); i += 3) {
    const uint8_t* pReference = &reference.pixels[i];
    const int grey = (pReference[0] * 30 + pReference[1] * 59 + pReference[2] * 11) / 400;
    const int difference = LargestChannelDifference(&drawn.pixels[i], pReference);
    const bool off = difference > PIXEL_TOLERANCE;
    map.pixels[i] = static_cast<uint8_t>(off ? 128 + difference / 2 : grey);
    map.pixels[i + 1] = static_cast<uint8_t>(off ? 0 : grey);
    map.pixels[i + 2] = static_cast<uint8_t>(off ? 0 : grey);
  }
  return map;
}

bool DrawReferenceFrame(size_t frame, RgbImage* pImage) {
  RenderState settings = rs;
  settings.fbWidth = REFERENCE_WIDTH;
  settings.fbHeight = REFERENCE_HEIGHT;
  settings.multisampling = false;
  SetTextScreenSize(REFERENCE_WIDTH, REFERENCE_HEIGHT);
  OffscreenFrameBegin(REFERENCE_WIDTH, REFERENCE_HEIGHT);
  // The overlay counts this frame's scene alone, whatever was drawn before.
  ResetRenderStats();
  // A frame of many copies can take long: a stop cuts it short, and a frame
  // cut short is no picture to judge.
  const bool drawn = Render(settings, REFERENCE_SPINS[frame], StopSignalCaught);
  QueueFixedOverlay(settings, REFERENCE_FRAME_MICROSECS);
  RenderText();
  OffscreenFrameRead(pImage);
  OffscreenFrameEnd();
  SetTextScreenSize(rs.fbWidth, rs.fbHeight);
  return drawn;
}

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
