/*
 * Finds a name in a list by testing the characters on both sides of each substring hit.
 */
#include "formats/extensions.h"

#include <cstring>

bool ExtensionListed(const char* pList, const char* pName) {
  if (pList == nullptr) {
    return false;
  }
  const size_t length = strlen(pName);
  // A rejected hit may precede a whole word, so the search resumes one character on.
  for (const char* pAt = strstr(pList, pName); pAt != nullptr; pAt = strstr(pAt + 1, pName)) {
    const bool starts = pAt == pList || pAt[-1] == ' ';
    if (starts && (pAt[length] == ' ' || pAt[length] == '\0')) {
      return true;
    }
  }
  return false;
}
