#include "app/loop/analysisVariations.h"

#include "app/figures/loadAnalysis.h"
#include "app/loop/keys.h"
#include "scene/models.h"
#include "scene/shaderLoader.h"

namespace {

// Pixel variations a load gets: F steps, or viewports.
constexpr int PIXEL_STEPS = 2;

// The keys of a load without those of the object count, which a variation
// sets itself.
std::string KeysBesideObjects(const std::string& keys) {
  std::string kept;
  for (char key : keys) {
    if (FindKeyCommand(key) != FindKeyCommand(SteppingKeyByte(OBJECT_COUNT_KEY))) {
      kept += key;
    }
  }
  return kept;
}

// The objects of the models', shading and multisampling variations: the
// load's own, or for a slow load the fewest of its draw variations' (a
// quarter, a half, or none fewer), where a variation that multiplies its
// frame time costs a fraction.
uint32_t VariedObjects(uint32_t objects, double frameMicrosecs) {
  if (!(frameMicrosecs > SLOW_FRAME_MICROSECS)) {
    return objects;
  }
  return objects / 4 > 0 ? objects / 4 : objects / 2 > 0 ? objects / 2 : objects;
}

std::string ObjectsSuffix(const LoadSettings& settings, uint32_t objects) {
  return objects == settings.state.numObjects ? "" : "-objects-" + std::to_string(objects);
}

AnalysisVariation Variation(const Load& load, AnalysisAxis axis, const std::string& suffix,
                            const std::string& extraKeys, uint32_t objects) {
  Load variation = load;
  variation.name = load.name + ":" + suffix;
  variation.keys = KeysBesideObjects(load.keys) + extraKeys;
  variation.objectCountGiven = true;
  variation.objectCount = objects;
  return {.load = variation, .axis = axis};
}

std::string SizeText(uint32_t width, uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// At the smallest framebuffer of the F steps, the objects drawn into a
// smaller viewport of it, two thirds of each side a step, as F would: the
// same framebuffer to clear and present, fewer pixels to shade.
void AddViewportVariations(const Load& load, const LoadSettings& settings,
                           std::vector<AnalysisVariation>* pVariations, std::vector<std::string>* pLeftOut) {
  uint32_t width = settings.state.fbWidth;
  uint32_t height = settings.state.fbHeight;
  for (int step = 0; step < PIXEL_STEPS; ++step) {
    width = 2 * width / 3;
    height = 2 * height / 3;
    if (width == 0 || height == 0) {
      pLeftOut->push_back("pixels: the framebuffer is too small for a viewport two thirds its size");
      return;
    }
    AnalysisVariation variation =
        Variation(load, PIXELS_AXIS, "viewport-" + SizeText(width, height), "", settings.state.numObjects);
    variation.load.sceneWidth = width;
    variation.load.sceneHeight = height;
    pVariations->push_back(variation);
  }
}

// F steps from the load's framebuffer down to the smallest; where it is the
// smallest already, smaller viewports of it.
void AddPixelVariations(const Load& load, const LoadSettings& settings, std::vector<AnalysisVariation>* pVariations,
                        std::vector<std::string>* pLeftOut) {
  uint32_t width = settings.state.fbWidth;
  uint32_t height = settings.state.fbHeight;
  std::string keys;
  for (int step = 0; step < PIXEL_STEPS && StepFramebufferDown(&width, &height); ++step) {
    keys += SteppingKeyByte(FRAMEBUFFER_KEY);
    pVariations->push_back(
        Variation(load, PIXELS_AXIS, "fb-" + SizeText(width, height), keys, settings.state.numObjects));
  }
  if (keys.empty()) {
    AddViewportVariations(load, settings, pVariations, pLeftOut);
  }
}

// Other models at `objects`: the nearest smaller ones first, then the
// nearest larger, within MAX_VARIATION_TRIANGLES a frame.
void AddTriangleVariations(const Load& load, const LoadSettings& settings, uint32_t objects,
                           std::vector<AnalysisVariation>* pVariations, std::vector<std::string>* pLeftOut) {
  const uint32_t current = settings.state.modelType;
  std::vector<uint32_t> order;
  for (uint32_t model = current; model-- > 0;) {
    order.push_back(model);
  }
  for (uint32_t model = current + 1; model < NUM_MODEL_TYPES; ++model) {
    order.push_back(model);
  }
  size_t added = 0;
  for (uint32_t model : order) {
    const double triangles = static_cast<double>(models[model].triangles) * objects;
    if (added == 2 || triangles > MAX_VARIATION_TRIANGLES) {
      continue;
    }
    const std::string presses((model + NUM_MODEL_TYPES - current) % NUM_MODEL_TYPES, SteppingKeyByte(MODEL_KEY));
    pVariations->push_back(Variation(load, TRIANGLES_AXIS,
                                     std::string("model-") + models[model].pName + ObjectsSuffix(settings, objects),
                                     presses, objects));
    added += 1;
  }
  if (added == 0) {
    pLeftOut->push_back("triangles: every other model would draw more than " +
                        std::to_string(static_cast<long>(MAX_VARIATION_TRIANGLES / 1e6)) + " million triangles a frame");
  }
}

// Half, a quarter and none of the objects: the frame without them is the
// fixed cost, measured rather than extrapolated (a software renderer's cost
// per draw is far from constant over the object counts).
void AddDrawVariations(const Load& load, const LoadSettings& settings, std::vector<AnalysisVariation>* pVariations) {
  const uint32_t objects = settings.state.numObjects;
  uint32_t last = objects;
  for (uint32_t fewer : {objects / 2, objects / 4, 0u}) {
    if (fewer < last) {
      pVariations->push_back(Variation(load, DRAWS_AXIS, "objects-" + std::to_string(fewer), "", fewer));
      last = fewer;
    }
  }
}

// The variations off the fit (flat against the load's shader, per-pixel
// lighting against flat; multisampling switched), at `objects`.
void AddOffFitVariations(const Load& load, const LoadSettings& settings, uint32_t objects,
                         std::vector<AnalysisVariation>* pVariations) {
  const uint32_t shader = settings.state.shaderType;
  const uint32_t target = shader == FLAT ? PHONG : FLAT;
  const std::string presses((target + NUM_SHADER_TYPES - shader) % NUM_SHADER_TYPES, SteppingKeyByte(SHADER_KEY));
  const std::string at = ObjectsSuffix(settings, objects);
  pVariations->push_back(
      Variation(load, SHADING_AXIS, GetShaderShortName(static_cast<ShaderType>(target)) + at, presses, objects));
  pVariations->push_back(Variation(load, MULTISAMPLING_AXIS,
                                   (settings.state.multisampling ? "no-multisampling" : "multisampling") + at,
                                   std::string(1, SteppingKeyByte(MULTISAMPLING_KEY)), objects));
}

}  // namespace

std::vector<AnalysisVariation> AnalysisVariations(const Load& load, const LoadSettings& settings,
                                                  double frameMicrosecs, std::vector<std::string>* pLeftOut) {
  std::vector<AnalysisVariation> variations;
  const uint32_t objects = VariedObjects(settings.state.numObjects, frameMicrosecs);
  AddPixelVariations(load, settings, &variations, pLeftOut);
  if (settings.state.numObjects == 0) {
    pLeftOut->push_back("draws and triangles: no objects, so nothing is drawn per object");
  } else {
    AddTriangleVariations(load, settings, objects, &variations, pLeftOut);
    AddDrawVariations(load, settings, &variations);
  }
  AddOffFitVariations(load, settings, objects, &variations);
  return variations;
}

std::string LoadNameOf(const LoadSettings& settings) {
  const RenderState& state = settings.state;
  const ModelDescription& model = models[state.modelType];
  std::string name = std::to_string(state.numObjects) + " " + (state.numObjects == 1 ? model.pName : model.pPluralName);
  if (state.shaderType != PHONG) {
    name += std::string(" ") + GetShaderShortName(static_cast<ShaderType>(state.shaderType));
  }
  name += " " + FramebufferText(settings);
  return state.multisampling ? name + " multisampling" : name;
}
