#pragma once

// A load's settings in JSON as results files hold them, walking the list of
// fields (app/records/loadSettings.h); the other files that record settings
// (the references' index, app/files/references.h) hold them the same way.

#include "app/records/loadSettings.h"

#include <nlohmann/json.hpp>

#include <string>

// In the order of the fields' list.
nlohmann::ordered_json LoadSettingsJson(const LoadSettings& settings);

// Reads settings written by a gridmark of that results schema version:
// fields of a later step take the value their step gives earlier files.
// Settings that are damaged refuse the document they are part of, naming
// where they are (app/files/jsonFields.h).
LoadSettings ReadLoadSettings(const nlohmann::json& object, const std::string& where, int fileVersion);

// The same, false with what is wrong for settings that are damaged.
bool ReadLoadSettingsJson(const nlohmann::json& object, int schemaVersion, LoadSettings* pSettings,
                          std::string* pProblem);
