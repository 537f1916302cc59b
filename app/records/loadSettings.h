#pragma once

// The settings a load is measured with, as results files keep them: one
// list of fields that the results' JSON writer and reader, the CSV and the
// comparison of runs all walk. A new setting is a line in settingFields
// (and, for a file that must say it, a step of RESULTS_SCHEMA_VERSION that
// the line names).

#include "scene/renderState.h"

#include <cstdint>
#include <string>

// What a load's keys made of the start settings. The model and the shader
// go by name: names outlive the order of the tables, and a file may name one
// this gridmark does not have. The state's own model and shader indices are
// not kept.
struct LoadSettings {
  RenderState state;
  std::string model;
  std::string shader;
};

LoadSettings TakeLoadSettings(const RenderState& state);

// "1920x1080"
std::string FramebufferText(const LoadSettings& settings);

// F steps the framebuffer down to two thirds of each side while it is taller
// than this; the step after the smallest returns to the display's size. The
// key, --analyse's variations and the references' sizes follow the rule.
constexpr uint32_t SMALLEST_STEPPED_HEIGHT = 320;

// The size one F step below width x height; false, and the size left as it
// is, where it is the smallest of the steps already.
bool StepFramebufferDown(uint32_t* pWidth, uint32_t* pHeight);

// Everything a load's settings are compared by: two loads with the same
// settings drew the same thing.
bool SameLoadSettings(const LoadSettings& a, const LoadSettings& b);

// How a field is written: a count; a size, written as NAMEWidth and
// NAMEHeight (one "WxH" column in the CSV); a switch (on or off in the CSV);
// a whole number; a text.
enum SettingKind {
  FIRST_SETTING_KIND = 0,
  COUNT_SETTING = 0,
  SIZE_SETTING,
  FLAG_SETTING,
  WHOLE_SETTING,
  TEXT_SETTING,
  NUM_SETTING_KINDS
};

// From which results schema version on a field is written, and what a file
// of an earlier version, which does not hold it, means for it.
struct SchemaStep {
  int version;
  double earlierValue;      // a count, size, switch (0, 1) or whole number
  const char* pEarlierText;  // a text
};

constexpr SchemaStep FIRST_SCHEMA = {.version = 1, .earlierValue = 0, .pEarlierText = ""};

struct SettingField {
  const char* pName;  // in the JSON, and the CSV's column
  SettingKind kind;
  // Where the field is kept, by kind: a count or size in the render state
  // (its width and height), a switch, a whole number; or a text of the
  // load's settings, made from the render state by pTextOf.
  uint32_t RenderState::*pCount = nullptr;
  uint32_t RenderState::*pHeight = nullptr;
  bool RenderState::*pFlag = nullptr;
  int32_t RenderState::*pWhole = nullptr;
  std::string LoadSettings::*pText = nullptr;
  const char* (*pTextOf)(const RenderState& state) = nullptr;
  bool inCsv;
  SchemaStep since;
};

constexpr bool IN_CSV = true;

constexpr SettingField CountSetting(const char* pName, uint32_t RenderState::*pCount, bool inCsv = false,
                                    SchemaStep since = FIRST_SCHEMA) {
  return {.pName = pName, .kind = COUNT_SETTING, .pCount = pCount, .inCsv = inCsv, .since = since};
}

constexpr SettingField SizeSetting(const char* pName, uint32_t RenderState::*pWidth, uint32_t RenderState::*pHeight,
                                   bool inCsv = false, SchemaStep since = FIRST_SCHEMA) {
  return {.pName = pName, .kind = SIZE_SETTING, .pCount = pWidth, .pHeight = pHeight, .inCsv = inCsv, .since = since};
}

constexpr SettingField FlagSetting(const char* pName, bool RenderState::*pFlag, bool inCsv = false,
                                   SchemaStep since = FIRST_SCHEMA) {
  return {.pName = pName, .kind = FLAG_SETTING, .pFlag = pFlag, .inCsv = inCsv, .since = since};
}

constexpr SettingField WholeSetting(const char* pName, int32_t RenderState::*pWhole, bool inCsv = false,
                                    SchemaStep since = FIRST_SCHEMA) {
  return {.pName = pName, .kind = WHOLE_SETTING, .pWhole = pWhole, .inCsv = inCsv, .since = since};
}

constexpr SettingField TextSetting(const char* pName, std::string LoadSettings::*pText,
                                   const char* (*pTextOf)(const RenderState&), bool inCsv = false,
                                   SchemaStep since = FIRST_SCHEMA) {
  return {.pName = pName, .kind = TEXT_SETTING, .pText = pText, .pTextOf = pTextOf, .inCsv = inCsv, .since = since};
}

const char* ModelNameOf(const RenderState& state);
const char* ShaderNameOf(const RenderState& state);

// In the order the files hold them.
inline constexpr SettingField settingFields[] = {
    CountSetting("objects", &RenderState::numObjects, IN_CSV),
    TextSetting("model", &LoadSettings::model, ModelNameOf, IN_CSV),
    TextSetting("shader", &LoadSettings::shader, ShaderNameOf, IN_CSV),
    SizeSetting("framebuffer", &RenderState::fbWidth, &RenderState::fbHeight, IN_CSV),
    FlagSetting("multisampling", &RenderState::multisampling, IN_CSV),
    FlagSetting("linearFiltering", &RenderState::linearFiltering),
    FlagSetting("mipmapping", &RenderState::mipmapping),
    FlagSetting("backFaceCulling", &RenderState::backFaceCull),
    FlagSetting("depthTest", &RenderState::depthTest),
    FlagSetting("wireframe", &RenderState::renderLines),
    WholeSetting("cameraDistance", &RenderState::cameraDistance),
    WholeSetting("cameraYaw", &RenderState::cameraYaw),
    FlagSetting("cameraLookAway", &RenderState::cameraLookAway),
    FlagSetting("showStats", &RenderState::showStats),
};
