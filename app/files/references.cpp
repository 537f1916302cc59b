#include "app/files/references.h"

#include "app/records/schema.h"
#include "app/files/settingsJson.h"
#include "formats/file.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The frames the pictures show, so that pictures of other frames are never
// compared with these.
OrderedJson FramesJson() {
  return OrderedJson{{"width", REFERENCE_WIDTH},
                     {"height", REFERENCE_HEIGHT},
                     {"spins", REFERENCE_SPINS},
                     {"frameMicrosecs", REFERENCE_FRAME_MICROSECS}};
}

// Picture names come from a file: only a plain name in the folder is taken.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool ParseReference(const Json& entry, int settingsVersion, Reference* pReference, std::string* pProblem) {
  if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("settings") ||
      !entry.contains("pictures") || !entry["pictures"].is_array()) {
    *pProblem = "a reference lacks its name, settings or pictures";
    return false;
  }
  pReference->name = entry["name"].get<std::string>();
  if (!ReadLoadSettingsJson(entry["settings"], settingsVersion, &pReference->settings, pProblem)) {
    *pProblem = "reference " + pReference->name + ": " + *pProblem;
    return false;
  }
  for (const Json& picture : entry["pictures"]) {
    if (!picture.is_string() || !PlainFileName(picture.get<std::string>())) {
      *pProblem = "reference " + pReference->name + " names a picture outside its folder";
      return false;
    }
    pReference->pictures.push_back(picture.get<std::string>());
  }
  if (pReference->pictures.size() != REFERENCE_FRAMES) {
    *pProblem = "reference " + pReference->name + " has " + std::to_string(pReference->pictures.size()) +
                " pictures, not " + std::to_string(REFERENCE_FRAMES);
    return false;
  }
  return true;
}

void ParseIndexDocument(const Json& document, ReferenceIndex* pIndex, std::string* pProblem) {
  if (!document.is_object() || document.value("format", "") != REFERENCE_INDEX_FORMAT) {
    *pProblem = "it is not an index of gridmark's reference pictures";
    return;
  }
  if (document.value("version", 0) != REFERENCE_INDEX_VERSION || document.value("frames", Json()) != Json::parse(FramesJson().dump())) {
    *pProblem = "its pictures are of other frames than this gridmark draws: make them anew";
    return;
  }
  const int settingsVersion = document.value("settingsSchemaVersion", 0);
  if (settingsVersion < 1 || settingsVersion > RESULTS_SCHEMA_VERSION) {
    *pProblem = "its settings are of a schema version this gridmark does not read";
    return;
  }
  pIndex->madeWith = document.value("madeWith", "");
  const Json references = document.value("references", Json::array());
  for (const Json& entry : references) {
    Reference reference;
    if (!ParseReference(entry, settingsVersion, &reference, pProblem)) {
      return;
    }
    pIndex->references.push_back(std::move(reference));
  }
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

}  // namespace

LoadSettings ReferenceSettings(const RenderState& state) {
  RenderState drawn = state;
  drawn.fbWidth = REFERENCE_WIDTH;
  drawn.fbHeight = REFERENCE_HEIGHT;
  drawn.multisampling = false;
  return TakeLoadSettings(drawn);
}

const Reference* FindReference(const ReferenceIndex& index, const LoadSettings& settings) {
  for (const Reference& reference : index.references) {
    if (SameLoadSettings(reference.settings, settings)) {
      return &reference;
    }
  }
  return nullptr;
}

std::string ReferenceIndexJson(const ReferenceIndex& index) {
  OrderedJson references = OrderedJson::array();
  for (const Reference& reference : index.references) {
    references.push_back(OrderedJson{{"name", reference.name},
                                     {"settings", LoadSettingsJson(reference.settings)},
                                     {"pictures", reference.pictures}});
  }
  const OrderedJson document = {{"format", REFERENCE_INDEX_FORMAT},
                                {"version", REFERENCE_INDEX_VERSION},
                                {"frames", FramesJson()},
                                {"madeWith", index.madeWith},
                                {"settingsSchemaVersion", RESULTS_SCHEMA_VERSION},
                                {"references", references}};
  return document.dump(1, '\t') + "\n";
}

bool ParseReferenceIndex(const std::string& text, ReferenceIndex* pIndex, std::string* pProblem) {
  ReferenceIndex index;
  std::string problem;
  try {
    ParseIndexDocument(Json::parse(text), &index, &problem);
  } catch (const Json::exception& error) {
    problem = std::string("it is damaged: ") + error.what();
  }
  if (!problem.empty()) {
    *pProblem = problem;
    return false;
  }
  *pIndex = std::move(index);
  return true;
}

bool ReadReferenceIndex(FileFolder folder, const std::string& referenceFolder, ReferenceIndex* pIndex,
                        std::string* pProblem) {
  const std::string path = InFolder(referenceFolder, REFERENCE_INDEX_NAME);
  std::string text;
  if (!ReadFileText(folder, path.c_str(), MAX_REFERENCE_INDEX_BYTES, &text, pProblem) ||
      !ParseReferenceIndex(text, pIndex, pProblem)) {
    *pProblem = path + ": " + *pProblem;
    return false;
  }
  return true;
}

bool ReadReferencePicture(FileFolder folder, const std::string& referenceFolder, const std::string& name,
                          RgbImage* pImage, std::string* pProblem) {
  const std::string path = InFolder(referenceFolder, name);
  std::string bytes;
  bool read = ReadFileText(folder, path.c_str(), MAX_REFERENCE_PICTURE_BYTES, &bytes, pProblem) &&
              DecodePng(bytes.data(), bytes.size(), pImage, pProblem);
  if (read && (pImage->width != REFERENCE_WIDTH || pImage->height != REFERENCE_HEIGHT)) {
    *pProblem = "it is " + std::to_string(pImage->width) + "x" + std::to_string(pImage->height) + ", not " +
                std::to_string(REFERENCE_WIDTH) + "x" + std::to_string(REFERENCE_HEIGHT);
    read = false;
  }
  if (!read) {
    *pProblem = path + ": " + *pProblem;
  }
  return read;
}
