/*
 * Turns the text of a load list into loads, or into one message for each bad line. ReadLoadList
 * reads the file and prints, while ParseLoadList does the work on plain text: it cuts out a line,
 * splits it into words and hands them to ParseLoad, which checks the name and then each setting.
 * The checkers share one convention: they return the message of the first problem they meet, and
 * an empty text means good. Which keys a load may press is decided by the key table, not here.
 */
#include "app/loop/loadList.h"

#include "app/loop/keys.h"
#include "formats/file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace {

constexpr uint32_t MAX_PRINTED_PROBLEMS = 20;

// A byte as a user would recognise it in a message.
std::string ShowByte(char byte) {
  // The longest text is four characters, as in \x1B, plus the terminating zero.
  char text[8];
  if (isprint(static_cast<unsigned char>(byte))) {
    snprintf(text, sizeof(text), "'%c'", byte);
  } else {
    snprintf(text, sizeof(text), "\\x%02X", static_cast<unsigned char>(byte));
  }
  return text;
}

// The keys a load may press, as the message about a wrong one lists them:
// the others in the table's order, then the letters in the alphabet's.
std::string LoadKeyNames() {
  std::string others;
  std::string letters;
  for (const KeyCommand& command : KeyCommands()) {
    // The pNotInLoads test stands in the loop's condition, so a barred command gives none of its
    // bytes, while one with several bytes lists each of them.
    for (const char* pByte = command.pBytes; *pByte != '\0' && command.pNotInLoads == nullptr; ++pByte) {
      if (isalpha(static_cast<unsigned char>(*pByte))) {
        letters += static_cast<char>(toupper(static_cast<unsigned char>(*pByte)));
      } else {
        others += *pByte;
      }
    }
  }
  std::sort(letters.begin(), letters.end());
  std::string names;
  for (char name : others + letters) {
    names += (names.empty() ? "" : " ") + std::string(1, name);
  }
  return names;
}

// Why a byte cannot be a key of a load, or an empty text when it can.
std::string KeyProblem(char key) {
  // Without the cast, a byte above 127 would reach the lookup as a negative number where char is
  // signed.
  const KeyCommand* pCommand = FindKeyCommand(static_cast<unsigned char>(key));
  if (pCommand == nullptr) {
    return ShowByte(key) + " is not a key; a load's keys are " + LoadKeyNames() + " (either case)";
  }
  if (pCommand->pNotInLoads != nullptr) {
    return std::string(pCommand->pName) + " " + pCommand->pNotInLoads + "; it has no place in a load's keys";
  }
  return "";
}

bool IsNameCharacter(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '+';
}

// Needs a name of at least one character, which SplitWords ensures by dropping empty words. The
// '=' is looked for first, so that a line starting with keys=ff is told its name is missing rather
// than that '=' is a wrong character.
std::string NameProblem(const std::string& name) {
  if (name.find('=') != std::string::npos) {
    return "a load starts with its name, not with the setting '" + name + "'";
  }
  if (!isalnum(static_cast<unsigned char>(name[0]))) {
    return "the name " + ShowByte(name[0]) + "... must start with a letter or a digit";
  }
  for (char c : name) {
    if (!IsNameCharacter(c)) {
      return "the name may hold letters, digits and - _ . + only, not " + ShowByte(c);
    }
  }
  if (name.size() > MAX_LOAD_NAME_LENGTH) {
    return "the name is longer than " + std::to_string(MAX_LOAD_NAME_LENGTH) + " characters";
  }
  return "";
}

std::string ParseObjectCount(const std::string& value, uint32_t* pCount) {
  const std::string problem =
      "objects=" + value + ": give a whole number from 0 to " + std::to_string(MAX_LOAD_OBJECTS);
  // Seven digits give at most 9999999, so the sum below cannot overflow before it is held against
  // MAX_LOAD_OBJECTS. Leading zeros count as digits: 0000016 is 16, but one zero more is refused.
  if (value.empty() || value.size() > 7) {
    return problem;
  }
  uint32_t count = 0;
  for (char c : value) {
    if (c < '0' || c > '9') {
      return problem;
    }
    // For "16" the count goes from 0 to 1, then to 1 * 10 + 6 = 16.
    count = count * 10 + static_cast<uint32_t>(c - '0');
  }
  if (count > MAX_LOAD_OBJECTS) {
    return problem;
  }
  *pCount = count;
  return "";
}

// An empty value is good and means no keys. The bytes are stored as written, in either case, and
// pKeys is left alone on a problem.
std::string ParseKeys(const std::string& value, std::string* pKeys) {
  if (value.size() > MAX_LOAD_KEYS) {
    return "more than " + std::to_string(MAX_LOAD_KEYS) + " keys; use objects=N for object counts";
  }
  for (char key : value) {
    const std::string problem = KeyProblem(key);
    if (!problem.empty()) {
      return problem;
    }
  }
  *pKeys = value;
  return "";
}

// One setting after the name; an empty text when it is good.
std::string ParseSetting(const std::string& word, Load* pLoad, bool* pKeysGiven) {
  // Only the first '=' splits the word; a later one belongs to the value.
  const size_t equals = word.find('=');
  if (equals == std::string::npos) {
    return "'" + word + "' is not a setting; a load takes keys=... and objects=N";
  }
  const std::string setting = word.substr(0, equals);
  const std::string value = word.substr(equals + 1);
  if (setting == "keys") {
    // A flag of its own is needed, since an empty keys text may also come from a plain "keys=".
    if (*pKeysGiven) {
      return "keys= is given twice";
    }
    *pKeysGiven = true;
    return ParseKeys(value, &pLoad->keys);
  }
  if (setting == "objects") {
    if (pLoad->objectCountGiven) {
      return "objects= is given twice";
    }
    pLoad->objectCountGiven = true;
    return ParseObjectCount(value, &pLoad->objectCount);
  }
  return "unknown setting '" + setting + "='; a load takes keys=... and objects=N";
}

// The words of a line without its comment, split at spaces and tabs.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  // A # cuts the line even inside a word, so "keys=ff#x" leaves "keys=ff". Without one, find gives
  // npos and substr keeps the whole line.
  const std::string content = line.substr(0, line.find('#'));
  size_t start = 0;
  while (start < content.size()) {
    const size_t end = content.find_first_of(" \t", start);
    const size_t wordEnd = end == std::string::npos ? content.size() : end;
    // In "a  b" the second space is found at start itself, which would make an empty word; it is
    // skipped and start moves on to the b.
    if (wordEnd > start) {
      words.push_back(content.substr(start, wordEnd - start));
    }
    start = wordEnd + 1;
  }
  return words;
}

// A load from the words of one line; an empty text when the line is good.
std::string ParseLoad(const std::vector<std::string>& words, Load* pLoad) {
  const std::string nameProblem = NameProblem(words[0]);
  if (!nameProblem.empty()) {
    return nameProblem;
  }
  pLoad->name = words[0];
  bool keysGiven = false;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string problem = ParseSetting(words[i], pLoad, &keysGiven);
    if (!problem.empty()) {
      return problem;
    }
  }
  return "";
}

}  // namespace

bool ParseLoadList(const std::string& text, std::vector<Load>* pLoads, std::vector<LoadListProblem>* pProblems) {
  std::vector<Load> loads;
  std::map<std::string, uint32_t> nameLines;
  uint32_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    // Counted before blank and comment lines are skipped, so that the numbers match those of an
    // editor.
    lineNumber += 1;
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A last line without a newline ends the loop here; a newline at the very end adds no further
    // line.
    start = end == std::string::npos ? text.size() : end + 1;
    // Lines ending in CR LF would otherwise carry the CR into their last word, where it would be
    // refused as a key or digit.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty()) {
      continue;
    }
    Load load = {.name = "", .keys = "", .objectCountGiven = false, .objectCount = 0, .lineNumber = lineNumber};
    std::string problem = ParseLoad(words, &load);
    if (problem.empty()) {
      // emplace keeps the entry already there, so each repeat of a name is reported against the
      // line that first used it. A line with another problem never gets this far and does not
      // claim its name.
      const auto [pEntry, isNew] = nameLines.emplace(load.name, lineNumber);
      if (!isNew) {
        problem = "the name '" + load.name + "' is already used on line " + std::to_string(pEntry->second);
      }
    }
    if (problem.empty()) {
      loads.push_back(load);
    } else {
      pProblems->push_back({.lineNumber = lineNumber, .message = problem});
    }
  }
  // Only for a list of nothing but blanks and comments; when bad lines left it empty, their own
  // messages suffice.
  if (loads.empty() && pProblems->empty()) {
    pProblems->push_back({.lineNumber = 0, .message = "the list holds no loads"});
  }
  // Problems are appended and then judged as a whole, so the caller must pass an empty vector.
  if (!pProblems->empty()) {
    return false;
  }
  *pLoads = std::move(loads);
  return true;
}

bool ReadLoadList(FileFolder folder, const char* pPath, std::vector<Load>* pLoads) {
  std::string text;
  std::string readProblem;
  if (!ReadFileText(folder, pPath, MAX_LOAD_LIST_BYTES, &text, &readProblem)) {
    fprintf(stderr, "gridmark: load list %s: %s\n", pPath, readProblem.c_str());
    return false;
  }
  std::vector<LoadListProblem> problems;
  if (ParseLoadList(text, pLoads, &problems)) {
    return true;
  }
  for (size_t i = 0; i < problems.size() && i < MAX_PRINTED_PROBLEMS; ++i) {
    if (problems[i].lineNumber == 0) {
      fprintf(stderr, "%s: %s\n", pPath, problems[i].message.c_str());
    } else {
      fprintf(stderr, "%s:%u: %s\n", pPath, problems[i].lineNumber, problems[i].message.c_str());
    }
  }
  // With 25 problems, 20 are printed and this line tells of 5 more.
  if (problems.size() > MAX_PRINTED_PROBLEMS) {
    fprintf(stderr, "%s: and %zu more bad lines\n", pPath, problems.size() - MAX_PRINTED_PROBLEMS);
  }
  return false;
}
