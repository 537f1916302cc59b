#pragma once

// The reference pictures frames are checked against, in references/ of the
// data folder: NAME-N.png, one per reference frame, and references.json, the
// index, which gives for each reference the settings it was drawn with (as
// results files write settings: app/records/loadSettings.h) and its
// pictures. A load of any list is checked against the reference whose
// settings equal its own, whatever either is called.
// tools/makeReferences.cpp makes them.
//
// Reference frames are reproducible: drawn off screen at a fixed size
// whatever the display, without multisampling, the copies turned to fixed
// spin angles, the overlay's rates those of a fixed frame time.

#include "app/records/loadSettings.h"
#include "formats/file.h"
#include "formats/png.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// Steps whenever reference frames are drawn differently.
constexpr int REFERENCE_INDEX_VERSION = 1;
constexpr long MAX_REFERENCE_INDEX_BYTES = 4L << 20;
constexpr long MAX_REFERENCE_PICTURE_BYTES = 16L << 20;

struct Reference {
  std::string name;
  LoadSettings settings;
  std::vector<std::string> pictures;  // file names in the folder, one per reference frame
};

struct ReferenceIndex {
  std::string madeWith;  // the GL renderer that drew them
  std::vector<Reference> references;
};

// The settings a load's reference frames are drawn with: its own, at the
// reference frames' size, without multisampling.
LoadSettings ReferenceSettings(const RenderState& state);

// The reference whose settings equal these, or null.
const Reference* FindReference(const ReferenceIndex& index, const LoadSettings& settings);

std::string ReferenceIndexJson(const ReferenceIndex& index);
// False, with what is wrong, for an index that is damaged or made for
// other frames than these.
bool ParseReferenceIndex(const std::string& text, ReferenceIndex* pIndex, std::string* pProblem);

// The index and the pictures of the references folder in a folder: the data
// folder's, or a folder named from the working directory. A problem names
// the file.
bool ReadReferenceIndex(FileFolder folder, const std::string& referenceFolder, ReferenceIndex* pIndex,
                        std::string* pProblem);
bool ReadReferencePicture(FileFolder folder, const std::string& referenceFolder, const std::string& name,
                          RgbImage* pImage, std::string* pProblem);
