#include "formats/utf8.h"

#include <cstdio>

namespace {

constexpr const char* REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// The length of the well-formed sequence that starts at text[start], or 0.
// The ranges of the second byte are those that leave out overlong forms,
// surrogates and code points above U+10FFFF.
size_t SequenceLength(const std::string& text, size_t start) {
  const unsigned char lead = static_cast<unsigned char>(text[start]);
  if (lead < 0x80) {
    return 1;
  }
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  } else {
    return 0;
  }
  if (start + length > text.size()) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[start + i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string WellFormedUtf8(const std::string& text) {
  std::string wellFormed;
  wellFormed.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = SequenceLength(text, i);
    if (length == 0) {
      wellFormed += REPLACEMENT_CHARACTER;
      i += 1;
    } else {
      wellFormed.append(text, i, length);
      i += length;
    }
  }
  return wellFormed;
}

// A terminal acts on the C0 controls, DEL and the C1 controls (U+0080 to
// U+009F, which some take in UTF-8 too); everything else it shows.
std::string TerminalText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = SequenceLength(text, i);
    const bool control = lead < 0x20 || lead == 0x7F ||
                         (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (length == 0 || control) {
      char escaped[5];
      snprintf(escaped, sizeof(escaped), "\\x%02x", lead);
      shown += escaped;
      i += 1;
    } else {
      shown += lead == '\\' ? "\\\\" : text.substr(i, length);
      i += length;
    }
  }
  return shown;
}

const char* MarkupEntity(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}
