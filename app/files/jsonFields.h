#pragma once

// The fields of a JSON document, each read as what it must be: a field that
// is missing or of another kind refuses the whole document, with a message
// that names it ("loads[2].repeats[0].complete is not true or false"). The
// results' reader and the settings' reader refuse through these; whoever
// parses the document catches the refusal.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// What a refused document throws: the message says what is wrong.
struct ResultsProblem {
  std::string message;
};

[[noreturn]] void Refuse(const std::string& message);

// Each field is named by `where`, the path to the object that holds it, and
// its name.
const nlohmann::json& Member(const nlohmann::json& object, const char* pName, const std::string& where);
std::string TextAt(const nlohmann::json& object, const char* pName, const std::string& where);
// Null for an absent fact: an empty text.
std::string TextOrNullAt(const nlohmann::json& object, const char* pName, const std::string& where);
bool FlagAt(const nlohmann::json& object, const char* pName, const std::string& where);
// A finite number.
double NumberAt(const nlohmann::json& object, const char* pName, const std::string& where);
int64_t WholeNumberAt(const nlohmann::json& object, const char* pName, const std::string& where, int64_t minimum,
                      int64_t maximum);
// A whole number from 0 to UINT32_MAX.
uint32_t CountAt(const nlohmann::json& object, const char* pName, const std::string& where);
const nlohmann::json& ListAt(const nlohmann::json& object, const char* pName, const std::string& where);
// A number, or null for one not known.
double NumberOrNullAt(const nlohmann::json& object, const char* pName, const std::string& where);

// nlohmann's messages begin with a tag that means nothing to a user.
std::string WithoutLibraryTag(const char* pMessage);
