/*
 * Reads typed fields out of a parsed JSON document and throws a ResultsProblem at the first one
 * that does not fit. The typed readers go through Member, which checks that the holder is an
 * object and that the field exists; they then check its kind before converting it, so the
 * library's own type errors do not arise. The caller's path goes into each message.
 */
#include "app/files/jsonFields.h"

#include <cmath>
#include <cstring>

namespace {

using Json = nlohmann::json;

}  // namespace

[[noreturn]] void Refuse(const std::string& message) {
  throw ResultsProblem{message};
}

// The reference returned points into the object passed in, so the document must outlive it.
const Json& Member(const Json& object, const char* pName, const std::string& where) {
  if (!object.is_object()) {
    Refuse(where + " is not an object");
  }
  const auto pMember = object.find(pName);
  if (pMember == object.end()) {
    Refuse(where + "." + pName + " is missing");
  }
  return *pMember;
}

std::string TextAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_string()) {
    Refuse(where + "." + pName + " is not a text");
  }
  return value.get<std::string>();
}

std::string TextOrNullAt(const Json& object, const char* pName, const std::string& where) {
  // Null is accepted here but a missing field is not, since Member refuses it first.
  return Member(object, pName, where).is_null() ? std::string() : TextAt(object, pName, where);
}

bool FlagAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_boolean()) {
    Refuse(where + "." + pName + " is not true or false");
  }
  return value.get<bool>();
}

double NumberAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  // Integers count as numbers too and are converted to double.
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    Refuse(where + "." + pName + " is not a number");
  }
  return value.get<double>();
}

int64_t WholeNumberAt(const Json& object, const char* pName, const std::string& where, int64_t minimum,
                      int64_t maximum) {
  const Json& value = Member(object, pName, where);
  // An unsigned value is compared as unsigned, because 18446744073709551615 read as int64_t would
  // turn into -1 and slip under the maximum. The cast needs a maximum of zero or more. A number
  // written as 2.0 is a float to the library and is refused.
  const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(maximum)
                                               : value.is_number_integer() && value.get<int64_t>() <= maximum;
  // The signed read happens only once the value is known to fit below the maximum.
  if (!fits || value.get<int64_t>() < minimum) {
    Refuse(where + "." + pName + " is not a whole number from " + std::to_string(minimum) + " to " +
           std::to_string(maximum));
  }
  return value.get<int64_t>();
}

uint32_t CountAt(const Json& object, const char* pName, const std::string& where) {
  return static_cast<uint32_t>(WholeNumberAt(object, pName, where, 0, UINT32_MAX));
}

const Json& ListAt(const Json& object, const char* pName, const std::string& where) {
  const Json& value = Member(object, pName, where);
  if (!value.is_array()) {
    Refuse(where + "." + pName + " is not a list");
  }
  return value;
}

double NumberOrNullAt(const Json& object, const char* pName, const std::string& where) {
  return Member(object, pName, where).is_null() ? NAN : NumberAt(object, pName, where);
}

// Turns "[json.exception.parse_error.101] parse error" into "parse error"; a message without such
// a tag is returned whole.
std::string WithoutLibraryTag(const char* pMessage) {
  const char* pEnd = strstr(pMessage, "] ");
  return pMessage[0] == '[' && pEnd != nullptr ? pEnd + 2 : pMessage;
}
