/*
 * Writes the index of reference pictures as JSON, reads it back with each part checked, and loads
 * single pictures by the names it gives. The index carries the frames and the measure it was made
 * for; reading compares both with the constants compiled in, so a change to any of those refuses
 * older indexes. Parsing fills a local index that reaches the caller only when all of it was good.
 * Problems are passed up as text, with each level putting the reference or the path before them.
 * The settings for drawing a reference come from the same module, so that a load can later be
 * matched by equal settings alone.
 */
#include "app/files/references.h"

#include "app/figures/pictureDifference.h"
#include "app/files/settingsJson.h"
#include "app/records/schema.h"
#include "formats/file.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The references are drawn at the F steps of a display of this size
// (1280 x 720, 853 x 480, 568 x 320); its own size, the start of the cycle,
// at the reference size, smaller.
constexpr ReferenceFramebuffer REFERENCE_DISPLAY = {.width = 1920, .height = 1080};

// The frames the pictures show, so that pictures of other frames are never
// compared with these.
OrderedJson FramesJson() {
  // Serves both the writer and the reader's comparison, so the two cannot drift apart.
  return OrderedJson{{"spins", REFERENCE_SPINS}, {"frameMicrosecs", REFERENCE_FRAME_MICROSECS}};
}

// The measure the honest figures and thresholds were set for.
OrderedJson CheckJson() {
  // Changing any of these constants makes ParseIndexDocument refuse the indexes written before,
  // until the thresholds are set anew.
  return OrderedJson{{"pixelTolerance", PIXEL_TOLERANCE},
                     {"maxPixelsOffPercent", PASS_MAX_PIXELS_OFF_PERCENT},
                     {"outsideTolerance", OUTSIDE_PIXEL_TOLERANCE},
                     {"maxOutsidePixelsOffPercent", PASS_MAX_OUTSIDE_OFF_PERCENT},
                     {"marginDb", HONEST_MARGIN_DB}};
}

// Infinite figures (pictures alike to the last pixel) are written as null.
OrderedJson DecibelsJson(double value) {
  // JSON has no infinity; ParseHonest turns the null back into one.
  return std::isfinite(value) ? OrderedJson(value) : OrderedJson(nullptr);
}

// The keys must stay those ParseHonest looks up.
OrderedJson HonestJson(const HonestRendering& honest) {
  return OrderedJson{{"drawnBy", honest.drawnBy},
                     {"environment", honest.environment},
                     {"psnrDb", DecibelsJson(honest.psnrDb)},
                     {"pixelsOffPercent", honest.pixelsOffPercent},
                     {"outsidePixelsOffPercent", honest.outsidePixelsOffPercent}};
}

// Picture names come from a file: only a plain name in the folder is taken.
bool PlainFileName(const std::string& name) {
  // Refusing a leading dot rules out "..", and refusing a slash rules out any other folder. A zero
  // byte would end the path early once it is passed on as a C string. So "cubes-1.png" is taken
  // and "../cubes-1.png" is not.
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Appends to the names, so the list must come in empty: the count at the end is taken over the
// whole list.
bool ReadFileNames(const Json& entry, const char* pKey, const std::string& reference, std::vector<std::string>* pNames,
                   std::string* pProblem) {
  // The key is looked for first, because [] on a constant JSON object may not be used with a key
  // that is absent.
  if (!entry.contains(pKey) || !entry[pKey].is_array()) {
    *pProblem = "reference " + reference + " lacks its " + pKey;
    return false;
  }
  for (const Json& name : entry[pKey]) {
    if (!name.is_string() || !PlainFileName(name.get<std::string>())) {
      *pProblem = "reference " + reference + " names a file outside its folder";
      return false;
    }
    pNames->push_back(name.get<std::string>());
  }
  // One name per spin angle, two at present, so that pictures and masks pair up by their position.
  if (pNames->size() != REFERENCE_FRAMES) {
    *pProblem = "reference " + reference + " has " + std::to_string(pNames->size()) + " " + pKey + ", not " +
                std::to_string(REFERENCE_FRAMES);
    return false;
  }
  return true;
}

// The type is tested first, since reading a number out of another type throws.
bool IsFigure(const Json& value) {
  return value.is_number() && std::isfinite(value.get<double>());
}

// Asking for a key with a null default makes an absent key fail the same type test as a wrong one.
// The object test has to come first, as value() throws on anything else.
bool ParseHonest(const Json& entry, HonestRendering* pHonest) {
  if (!entry.is_object() || !entry.value("drawnBy", Json()).is_string() ||
      !entry.value("environment", Json()).is_array() || !IsFigure(entry.value("pixelsOffPercent", Json())) ||
      !IsFigure(entry.value("outsidePixelsOffPercent", Json()))) {
    return false;
  }
  // Null means a rendering alike to the last pixel; an absent key reads the same way.
  const Json psnr = entry.value("psnrDb", Json());
  if (!psnr.is_null() && !IsFigure(psnr)) {
    return false;
  }
  pHonest->drawnBy = entry["drawnBy"].get<std::string>();
  for (const Json& assignment : entry["environment"]) {
    if (!assignment.is_string()) {
      return false;
    }
    pHonest->environment.push_back(assignment.get<std::string>());
  }
  pHonest->psnrDb = psnr.is_null() ? INFINITY : psnr.get<double>();
  pHonest->pixelsOffPercent = entry["pixelsOffPercent"].get<double>();
  pHonest->outsidePixelsOffPercent = entry["outsidePixelsOffPercent"].get<double>();
  return true;
}

// Takes the name before the rest so that the problems found later can say which reference they are
// in. On failure the reference may be half filled, and the caller drops it.
bool ParseReference(const Json& entry, int settingsVersion, Reference* pReference, std::string* pProblem) {
  if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("settings")) {
    *pProblem = "a reference lacks its name or settings";
    return false;
  }
  pReference->name = entry["name"].get<std::string>();
  const std::string& name = pReference->name;
  // Settings are read by the schema version the index states, which may be older than the one
  // written today.
  if (!ReadLoadSettingsJson(entry["settings"], settingsVersion, &pReference->settings, pProblem)) {
    *pProblem = "reference " + name + ": " + *pProblem;
    return false;
  }
  if (!ReadFileNames(entry, "pictures", name, &pReference->pictures, pProblem) ||
      !ReadFileNames(entry, "masks", name, &pReference->masks, pProblem)) {
    return false;
  }
  // Unlike the tool's name and the honest renderings below, the threshold is required: without it
  // no frame could be judged.
  if (!IsFigure(entry.value("minPsnrDb", Json()))) {
    *pProblem = "reference " + name + " has no PSNR threshold";
    return false;
  }
  pReference->minPsnrDb = entry["minPsnrDb"].get<double>();
  pReference->madeWith = entry.value("madeWith", Json()).is_string() ? entry["madeWith"].get<std::string>() : "";
  for (const Json& honest : entry.value("honest", Json::array())) {
    // The rendering is filled in place at the end of the list.
    pReference->honest.emplace_back();
    if (!ParseHonest(honest, &pReference->honest.back())) {
      *pProblem = "reference " + name + " has a damaged honest rendering";
      return false;
    }
  }
  return true;
}

// An index of another version holds pictures drawn, or thresholds set, as
// this gridmark does not.
std::string VersionProblem(const Json& version) {
  // With version 2 expected, a 1 is called an older gridmark's, a 3 another's, and text or an
  // absent version is "unknown".
  const std::string which = version.is_number_integer() ? std::to_string(version.get<int64_t>()) : "unknown";
  const bool older = version.is_number_integer() && version.get<int64_t>() < REFERENCE_INDEX_VERSION;
  return "it is an index of version " + which + ", " + (older ? "an older" : "another") +
         " gridmark's, whose pictures are not checked as this one checks: use this gridmark's own data folder, or "
         "draw the references anew";
}

// Reports by the problem text alone: left empty, the document was good. The format and version are
// settled before anything else is read, since the meaning of the rest depends on them.
void ParseIndexDocument(const Json& document, ReferenceIndex* pIndex, std::string* pProblem) {
  if (!document.is_object() || document.value("format", "") != REFERENCE_INDEX_FORMAT) {
    *pProblem = "it is not an index of gridmark's reference pictures";
    return;
  }
  const Json version = document.value("version", Json());
  if (version != REFERENCE_INDEX_VERSION) {
    *pProblem = VersionProblem(version);
    return;
  }
  // The expected value goes through text and back to become the same JSON type as the document,
  // with numbers that took the same path. Objects of that type compare without regard to the order
  // of their keys. An absent key gives null, which is unequal.
  if (document.value("frames", Json()) != Json::parse(FramesJson().dump())) {
    *pProblem = "its pictures are of other frames than this gridmark draws: make them anew";
    return;
  }
  if (document.value("check", Json()) != Json::parse(CheckJson().dump())) {
    *pProblem = "its thresholds were set for another measure than this gridmark's: make them anew";
    return;
  }
  // An absent version reads as 0 and is refused with the ones out of range.
  const int settingsVersion = document.value("settingsSchemaVersion", 0);
  if (settingsVersion < 1 || settingsVersion > RESULTS_SCHEMA_VERSION) {
    *pProblem = "its settings are of a schema version this gridmark does not read";
    return;
  }
  // An index without references is accepted as an empty one.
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

// Walks the cycle from the display's size and starts again when no smaller step is left: no step
// gives 640 x 360, one gives 1280 x 720, and a fourth comes round to 640 x 360 again.
ReferenceFramebuffer ReferenceFramebufferAfter(uint32_t framebufferSteps) {
  ReferenceFramebuffer framebuffer = REFERENCE_DISPLAY;
  for (uint32_t step = 0; step < framebufferSteps; ++step) {
    if (!StepFramebufferDown(&framebuffer.width, &framebuffer.height)) {
      framebuffer = REFERENCE_DISPLAY;
    }
  }
  // Tested after the walk, so that no step at all and a full cycle are treated alike.
  const bool displaysOwn = framebuffer.width == REFERENCE_DISPLAY.width && framebuffer.height == REFERENCE_DISPLAY.height;
  return displaysOwn ? ReferenceFramebuffer{.width = REFERENCE_WIDTH, .height = REFERENCE_HEIGHT} : framebuffer;
}

LoadSettings ReferenceSettings(const RenderState& state, uint32_t framebufferSteps) {
  const ReferenceFramebuffer framebuffer = ReferenceFramebufferAfter(framebufferSteps);
  // Works on a copy: only the framebuffer differs from the load's own state.
  RenderState drawn = state;
  drawn.fbWidth = framebuffer.width;
  drawn.fbHeight = framebuffer.height;
  return TakeLoadSettings(drawn);
}

// The first match wins. The pointer leads into the index and holds only while its references are
// left unchanged.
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
    OrderedJson honest = OrderedJson::array();
    for (const HonestRendering& rendering : reference.honest) {
      honest.push_back(HonestJson(rendering));
    }
    references.push_back(OrderedJson{{"name", reference.name},
                                     {"settings", LoadSettingsJson(reference.settings)},
                                     {"madeWith", reference.madeWith},
                                     {"pictures", reference.pictures},
                                     {"masks", reference.masks},
                                     {"honest", honest},
                                     {"minPsnrDb", reference.minPsnrDb}});
  }
  const OrderedJson document = {{"format", REFERENCE_INDEX_FORMAT},
                                {"version", REFERENCE_INDEX_VERSION},
                                {"frames", FramesJson()},
                                {"check", CheckJson()},
                                {"settingsSchemaVersion", RESULTS_SCHEMA_VERSION},
                                {"references", references}};
  // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them, and a
  // driver's name is text from outside.
  return document.dump(1, '\t', false, OrderedJson::error_handler_t::replace) + "\n";
}

// The caller's index is left untouched on failure, and the problem text on success.
bool ParseReferenceIndex(const std::string& text, ReferenceIndex* pIndex, std::string* pProblem) {
  ReferenceIndex index;
  std::string problem;
  // Catches wrong types met while reading the document as well as malformed JSON, so the parsers
  // above need not test each type themselves.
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
  // Parsing runs only after a complete read, and either one's problem gets the path in front.
  if (!ReadFileText(folder, path.c_str(), MAX_REFERENCE_INDEX_BYTES, &text, pProblem) ||
      !ParseReferenceIndex(text, pIndex, pProblem)) {
    *pProblem = path + ": " + *pProblem;
    return false;
  }
  return true;
}

// The size expected is the framebuffer in the settings, so these must be the reference's own.
// After a wrong size the image is already filled; only the return value tells whether it may be
// used.
bool ReadReferencePicture(FileFolder folder, const std::string& referenceFolder, const std::string& name,
                          const LoadSettings& settings, RgbImage* pImage, std::string* pProblem) {
  const std::string path = InFolder(referenceFolder, name);
  const uint32_t width = settings.state.fbWidth;
  const uint32_t height = settings.state.fbHeight;
  std::string bytes;
  bool read = ReadFileText(folder, path.c_str(), MAX_REFERENCE_PICTURE_BYTES, &bytes, pProblem) &&
              DecodePng(bytes.data(), bytes.size(), pImage, pProblem);
  if (read && (pImage->width != width || pImage->height != height)) {
    *pProblem = "it is " + std::to_string(pImage->width) + "x" + std::to_string(pImage->height) + ", not " +
                std::to_string(width) + "x" + std::to_string(height);
    read = false;
  }
  if (!read) {
    *pProblem = path + ": " + *pProblem;
  }
  return read;
}
