#pragma once

// The reference pictures frames are checked against, in references/ of the
// data folder: per reference frame NAME-N.png and its mask NAME-N-mask.png
// (white where the models cover the picture), and references.json, the
// index, which gives for each reference the settings it was drawn with (as
// results files write settings: app/records/loadSettings.h), the GL that drew
// it, its pictures and masks, the honest renderings measured against it and
// the PSNR threshold set from them. A load of any list is checked against the
// reference whose settings equal its own, whatever either is called.
// tools/makeReferences.cpp makes them.
//
// Reference frames are reproducible: drawn off screen whatever the display,
// at the framebuffer the load has on a 1920 x 1080 display (that display's
// own size drawn at 640 x 360), multisampled where the load is, the copies
// turned to fixed spin angles, the overlay's rates those of a fixed frame
// time.

#include "app/records/loadSettings.h"
#include "formats/file.h"
#include "formats/png.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The size of the reference frames of a load at the display's own size.
constexpr uint32_t REFERENCE_WIDTH = 640;
constexpr uint32_t REFERENCE_HEIGHT = 360;
// Two angles show the spin; neither stands a cube's face edge-on, where a
// pixel more or less decides what is seen.
constexpr float REFERENCE_SPINS[] = {20.0f, 65.0f};
constexpr size_t REFERENCE_FRAMES = sizeof(REFERENCE_SPINS) / sizeof(REFERENCE_SPINS[0]);
constexpr uint32_t REFERENCE_FRAME_MICROSECS = 10000;

constexpr const char* REFERENCE_FOLDER = "references";
constexpr const char* REFERENCE_INDEX_NAME = "references.json";
constexpr const char* REFERENCE_INDEX_FORMAT = "gridmark-references";
// Steps whenever reference frames are drawn or measured differently: an
// index of another version is refused, and every load is left unchecked.
// Version 1 measured the whole picture against one threshold for all.
constexpr int REFERENCE_INDEX_VERSION = 2;
constexpr long MAX_REFERENCE_INDEX_BYTES = 4L << 20;
constexpr long MAX_REFERENCE_PICTURE_BYTES = 16L << 20;

// A driver that drew a reference's frames honestly, as the reference's tool
// measured it: the worst of its frames.
struct HonestRendering {
  std::string drawnBy;                   // its GL renderer
  std::vector<std::string> environment;  // the assignments that chose it
  double psnrDb;                         // infinite where it drew every pixel alike
  double pixelsOffPercent;
  double outsidePixelsOffPercent;
};

struct Reference {
  std::string name;
  LoadSettings settings;
  std::string madeWith;               // the GL renderer that drew it
  std::vector<std::string> pictures;  // file names in the folder, one per reference frame
  std::vector<std::string> masks;     // one per picture
  std::vector<HonestRendering> honest;
  double minPsnrDb;  // a frame's PSNR over its mask must reach it
};

struct ReferenceIndex {
  std::vector<Reference> references;
};

// The framebuffer of the reference frames of a load whose keys step the
// framebuffer (F) that many times: the F cycle of a 1920 x 1080 display,
// whose own size is drawn at 640 x 360.
struct ReferenceFramebuffer {
  uint32_t width;
  uint32_t height;
};
ReferenceFramebuffer ReferenceFramebufferAfter(uint32_t framebufferSteps);

// The settings a load's reference frames are drawn with: its own, at the
// reference framebuffer of its steps.
LoadSettings ReferenceSettings(const RenderState& state, uint32_t framebufferSteps);

// The reference whose settings equal these, or null.
const Reference* FindReference(const ReferenceIndex& index, const LoadSettings& settings);

std::string ReferenceIndexJson(const ReferenceIndex& index);
// False, with what is wrong, for an index that is damaged or made for
// other frames or another measure than these.
bool ParseReferenceIndex(const std::string& text, ReferenceIndex* pIndex, std::string* pProblem);

// The index and the pictures of the references folder in a folder: the data
// folder's, or a folder named from the working directory. A problem names
// the file. A picture must have the size its reference is drawn at.
bool ReadReferenceIndex(FileFolder folder, const std::string& referenceFolder, ReferenceIndex* pIndex,
                        std::string* pProblem);
bool ReadReferencePicture(FileFolder folder, const std::string& referenceFolder, const std::string& name,
                          const LoadSettings& settings, RgbImage* pImage, std::string* pProblem);
