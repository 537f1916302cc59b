#pragma once

// A load's settings in JSON as results files hold them, for the other files
// that record settings (the references' index, app/references.h): one
// format, written and read by the results' own code.

#include "app/records/loadSettings.h"

#include <nlohmann/json.hpp>

#include <string>

nlohmann::ordered_json LoadSettingsJson(const LoadSettings& settings);

// Reads settings written by a gridmark of that results schema version:
// fields of a later step take the value their step gives earlier files.
// False, with what is wrong, for settings that are damaged.
bool ReadLoadSettingsJson(const nlohmann::json& object, int schemaVersion, LoadSettings* pSettings,
                          std::string* pProblem);
