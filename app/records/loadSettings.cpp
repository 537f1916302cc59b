/*
 * Copies a load's settings out of the render state, compares two sets of them and works out
 * framebuffer sizes. Copying and comparing both walk settingFields, so a line added there reaches
 * them without a change here, unless it brings a new kind.
 */
#include "app/records/loadSettings.h"

#include "app/records/schema.h"

namespace {

// A field that a file must hold needs a version that says so.
constexpr bool EveryStepIsAVersionWritten() {
  for (const SettingField& field : settingFields) {
    // Checked while compiling: a field may name no version below 1 or above the current one.
    if (field.since.version < 1 || field.since.version > RESULTS_SCHEMA_VERSION) {
      return false;
    }
  }
  return true;
}
static_assert(EveryStepIsAVersionWritten(), "a new setting's schema version needs RESULTS_SCHEMA_VERSION to step");

bool SameField(const SettingField& field, const LoadSettings& a, const LoadSettings& b) {
  switch (field.kind) {
    case COUNT_SETTING:
      return a.state.*field.pCount == b.state.*field.pCount;
    case SIZE_SETTING:
      return a.state.*field.pCount == b.state.*field.pCount && a.state.*field.pHeight == b.state.*field.pHeight;
    case FLAG_SETTING:
      return a.state.*field.pFlag == b.state.*field.pFlag;
    case WHOLE_SETTING:
      return a.state.*field.pWhole == b.state.*field.pWhole;
    case TEXT_SETTING:
      return a.*field.pText == b.*field.pText;
    default:
      // A kind without a case above never compares equal, so not even identical settings would
      // match.
      return false;
  }
}

}  // namespace

const char* ModelNameOf(const RenderState& state) {
  return models[state.modelType].pName;
}

const char* ShaderNameOf(const RenderState& state) {
  return GetShaderNameByType(static_cast<ShaderType>(state.shaderType));
}

LoadSettings TakeLoadSettings(const RenderState& state) {
  LoadSettings settings = {.state = state, .model = "", .shader = ""};
  for (const SettingField& field : settingFields) {
    // The other kinds came over with the whole state; only texts have to be made from it.
    if (field.kind == TEXT_SETTING) {
      settings.*field.pText = field.pTextOf(state);
    }
  }
  return settings;
}

std::string FramebufferText(const LoadSettings& settings) {
  return std::to_string(settings.state.fbWidth) + "x" + std::to_string(settings.state.fbHeight);
}

bool StepFramebufferDown(uint32_t* pWidth, uint32_t* pHeight) {
  // Checked before the step, so a height of 321 still goes down, to 214. From 1920x1080 the sizes
  // are 1280x720, 853x480 and 568x320, rounded down, and then false.
  if (*pHeight <= SMALLEST_STEPPED_HEIGHT) {
    return false;
  }
  *pWidth = 2 * *pWidth / 3;
  *pHeight = 2 * *pHeight / 3;
  return true;
}

bool SameLoadSettings(const LoadSettings& a, const LoadSettings& b) {
  // The state's model and shader indices are in no field, so only their names count.
  for (const SettingField& field : settingFields) {
    if (!SameField(field, a, b)) {
      return false;
    }
  }
  return true;
}
