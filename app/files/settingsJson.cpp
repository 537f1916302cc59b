/*
 * Turns a load's settings into JSON and back by walking one table, settingFields, whose entries
 * give a field's name, its kind and a member pointer to its value. Writing and reading switch on
 * the same kinds and build the same key names, so a new kind needs its case in each switch here.
 * Reading also weighs the file's schema version against the step each field came with. Damage
 * travels up as an exception, which the bool-returning reader turns into a message.
 */
#include "app/files/settingsJson.h"

#include "app/files/jsonFields.h"

namespace {

using Json = nlohmann::json;

// What a file from before a field's schema step means for it.
void SetEarlierValue(const SettingField& field, LoadSettings* pSettings) {
  const double value = field.since.earlierValue;
  RenderState& state = pSettings->state;
  switch (field.kind) {
    case COUNT_SETTING:
      state.*field.pCount = static_cast<uint32_t>(value);
      break;
    case SIZE_SETTING:
      // One number fills both dimensions, so an earlier size comes out with equal sides.
      state.*field.pCount = static_cast<uint32_t>(value);
      state.*field.pHeight = static_cast<uint32_t>(value);
      break;
    case FLAG_SETTING:
      state.*field.pFlag = value != 0;
      break;
    case WHOLE_SETTING:
      state.*field.pWhole = static_cast<int32_t>(value);
      break;
    case TEXT_SETTING:
      pSettings->*field.pText = field.since.pEarlierText;
      break;
    default:
      break;
  }
}

void ReadSetting(const SettingField& field, const Json& object, const std::string& where, LoadSettings* pSettings) {
  RenderState& state = pSettings->state;
  const std::string name = field.pName;
  switch (field.kind) {
    case COUNT_SETTING:
      state.*field.pCount = CountAt(object, field.pName, where);
      break;
    case SIZE_SETTING:
      // A size has two keys and none under its bare name: a field named "window" is read from
      // "windowWidth" and "windowHeight", as LoadSettingsJson writes them.
      state.*field.pCount = CountAt(object, (name + "Width").c_str(), where);
      state.*field.pHeight = CountAt(object, (name + "Height").c_str(), where);
      break;
    case FLAG_SETTING:
      state.*field.pFlag = FlagAt(object, field.pName, where);
      break;
    case WHOLE_SETTING:
      state.*field.pWhole = static_cast<int32_t>(WholeNumberAt(object, field.pName, where, INT32_MIN, INT32_MAX));
      break;
    case TEXT_SETTING:
      pSettings->*field.pText = TextAt(object, field.pName, where);
      break;
    default:
      break;
  }
}

}  // namespace

nlohmann::ordered_json LoadSettingsJson(const LoadSettings& settings) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const SettingField& field : settingFields) {
    const std::string name = field.pName;
    switch (field.kind) {
      case COUNT_SETTING:
        json[name] = settings.state.*field.pCount;
        break;
      case SIZE_SETTING:
        json[name + "Width"] = settings.state.*field.pCount;
        json[name + "Height"] = settings.state.*field.pHeight;
        break;
      case FLAG_SETTING:
        json[name] = settings.state.*field.pFlag;
        break;
      case WHOLE_SETTING:
        json[name] = settings.state.*field.pWhole;
        break;
      case TEXT_SETTING:
        json[name] = settings.*field.pText;
        break;
      default:
        break;
    }
  }
  return json;
}

LoadSettings ReadLoadSettings(const nlohmann::json& object, const std::string& where, int fileVersion) {
  LoadSettings settings = {};
  for (const SettingField& field : settingFields) {
    // With a step of 3, a version 2 file gets the earlier value without its object being looked
    // at, and a version 3 file is read.
    if (fileVersion < field.since.version) {
      SetEarlierValue(field, &settings);
    } else {
      ReadSetting(field, object, where, &settings);
    }
  }
  return settings;
}

bool ReadLoadSettingsJson(const nlohmann::json& object, int schemaVersion, LoadSettings* pSettings,
                          std::string* pProblem) {
  // A throw from the read comes before the assignment, so damaged settings leave *pSettings as it
  // was.
  try {
    *pSettings = ReadLoadSettings(object, "settings", schemaVersion);
    return true;
  } catch (const Json::exception& error) {
    *pProblem = WithoutLibraryTag(error.what());
  } catch (const ResultsProblem& problem) {
    *pProblem = problem.message;
  }
  return false;
}
