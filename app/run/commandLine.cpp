#include "app/run/commandLine.h"

#include "app/loop/keys.h"
#include "app/run/abSide.h"
#include "app/run/optionTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// The usage text's lines are no wider than this.
constexpr size_t USAGE_WIDTH = 77;
// Where an option's words start, after its synopsis.
constexpr size_t WORDS_COLUMN = 20;

constexpr const char* usageSectionTitles[] = {nullptr, "Scripted benchmark runs:", "What bounds a load:", "A/B runs:",
                                              "Files for other tools, and a regression gate:"};
static_assert(std::size(usageSectionTitles) == NUM_USAGE_SECTIONS, "a title, or null, for each section");

// Adds a piece to the text's last line, after a blank unless the line is
// fresh, or on a new line at the indent where it would pass the width.
void AppendWrapped(const std::string& piece, size_t indent, std::string* pText) {
  const bool freshLine = pText->empty() || pText->back() == ' ' || pText->back() == '\n';
  const size_t column = pText->size() - (pText->rfind('\n') + 1);
  if (!freshLine) {
    *pText += column + 1 + piece.size() > USAGE_WIDTH ? "\n" + std::string(indent, ' ') : " ";
  }
  *pText += piece;
}

// "Keys: +/- object count, X model, ..." from the key table, filled up to
// the width of the rest of the text.
std::string KeyUsage() {
  const TableView<KeyCommand> keys = KeyCommands();
  std::string usage = "Keys:";
  for (const KeyCommand* pKey = keys.begin(); pKey != keys.end(); ++pKey) {
    std::string item = pKey->pName;
    // Keys with the same words are named together: "ESC or Ctrl-D quit".
    while (pKey + 1 != keys.end() && strcmp(pKey[1].pUsage, pKey->pUsage) == 0) {
      ++pKey;
      item += std::string(" or ") + pKey->pName;
    }
    AppendWrapped(item + " " + pKey->pUsage + (pKey + 1 == keys.end() ? "." : ","), 0, &usage);
  }
  return usage + "\n";
}

// The synopsis, then the words from WORDS_COLUMN on (or two blanks after a
// longer synopsis), wrapped to the width.
std::string OptionUsageLines(const char* pSynopsis, const std::string& words) {
  std::string text = std::string("  ") + pSynopsis;
  text += std::string(text.size() + 2 <= WORDS_COLUMN ? WORDS_COLUMN - text.size() : 2, ' ');
  const std::string indent(WORDS_COLUMN, ' ');
  for (size_t start = 0; start < words.size();) {
    const size_t end = std::min(words.find_first_of(" \n", start), words.size());
    AppendWrapped(words.substr(start, end - start), WORDS_COLUMN, &text);
    if (end < words.size() && words[end] == '\n') {
      text += "\n" + indent;
    }
    start = end + 1;
  }
  return text + "\n";
}

void PrintUsage(FILE* pStream) {
  std::string text =
      "Usage: gridmark [OPTION]...\n"
      "Draws a grid of spinning, lit, textured models and shows frames and\n"
      "triangles per second.\n"
      "\n";
  for (int section = FIRST_USAGE_SECTION; section < NUM_USAGE_SECTIONS; ++section) {
    if (usageSectionTitles[section] != nullptr) {
      text += std::string(usageSectionTitles[section]) + "\n";
    }
    for (const OptionRow& row : OptionRows()) {
      for (const OptionUsage& usage : row.usages) {
        if (usage.section == section && (usage.pWords != nullptr || usage.pMakeWords != nullptr)) {
          text += OptionUsageLines(row.pSynopsis, usage.pMakeWords != nullptr ? usage.pMakeWords() : usage.pWords);
        }
      }
    }
    text += "\n";
  }
  fputs((text + KeyUsage()).c_str(), pStream);
}

bool IsGiven(const std::vector<bool>& given, std::string_view name) {
  return given[FindOptionRow(name) - OptionRows().begin()];
}

// Whether the rule's others are given: any of them, or all.
bool OthersGiven(const OptionRule& rule, const std::vector<bool>& given, bool all) {
  bool any = false;
  bool every = true;
  for (const char* pOther : rule.others) {
    if (pOther != nullptr) {
      any = any || IsGiven(given, pOther);
      every = every && IsGiven(given, pOther);
    }
  }
  return all ? every : any;
}

// Whether the given option breaks the rule: the message, or empty.
std::string BrokenRule(const OptionRow& row, const OptionRule& rule, const Options& options,
                       const std::vector<bool>& given) {
  std::string problem;
  switch (rule.kind) {
    case NEEDS_ONE_OF:
      return OthersGiven(rule, given, false) ? "" : rule.pMessage;
    case NEEDS_ALL_OF:
      return OthersGiven(rule, given, true) ? "" : rule.pMessage;
    case EXCLUDES:
      return OthersGiven(rule, given, false) ? rule.pMessage : "";
    case CHECKS_VALUE:
      return rule.pHolds(options, &problem) ? "" : std::string(row.pName) + ": " + problem;
    default:
      return "";
  }
}

// The first rule, in the rules' order, that the options given break: its
// message, or empty.
std::string ConflictOf(const Options& options, const std::vector<bool>& given) {
  // A command that takes the rest of the line runs nothing the others would
  // change: its own rules apply, and those of the options that go with
  // commands.
  const OptionRow* pCommand = nullptr;
  for (const OptionRow& row : OptionRows()) {
    pCommand = row.form == TAKES_THE_REST && IsGiven(given, row.pName) ? &row : pCommand;
  }
  for (const PlacedRule& placed : OptionRulesInOrder()) {
    if (!IsGiven(given, placed.pRow->pName) ||
        (pCommand != nullptr && placed.pRow != pCommand && !placed.pRow->withCommands)) {
      continue;
    }
    const std::string problem = BrokenRule(*placed.pRow, *placed.pRule, options, given);
    if (!problem.empty()) {
      return problem;
    }
  }
  return "";
}

// Whether the argument is written as the form reads it, with a value or
// without.
bool FormFits(OptionForm form, bool withValue) {
  switch (form) {
    case NEEDS_VALUE:
      return withValue;
    case MAY_TAKE_VALUE:
    case VALUE_MAY_FOLLOW:
      return true;
    default:
      return !withValue;
  }
}

// The row of the option an argument names ("--frames=5"), or null.
const OptionRow* RowOfArgument(const char* pArgument) {
  const char* const pEquals = strchr(pArgument, '=');
  return FindOptionRow(std::string_view(pArgument, pEquals != nullptr ? pEquals - pArgument : strlen(pArgument)));
}

// Whether the argument is an option that goes with commands, which ends the
// arguments a command takes.
bool GoesWithCommands(const char* pArgument) {
  const OptionRow* const pRow = RowOfArgument(pArgument);
  return pRow != nullptr && pRow->withCommands;
}

// Reads argv[*pIndex], and the arguments after it that it takes, into
// *pOptions. Returns the exit status when the program is done (--help, a
// mistake), or -1 to go on.
int ParseArgument(int argc, char** argv, int* pIndex, Options* pOptions, std::vector<bool>* pGiven) {
  const char* const pArgument = argv[*pIndex];
  const char* const pEquals = strchr(pArgument, '=');
  const OptionRow* const pRow = RowOfArgument(pArgument);
  OptionValue value = {.given = pEquals != nullptr};
  const char* pText = value.given ? pEquals + 1 : nullptr;
  if (pRow != nullptr && pRow->form == VALUE_MAY_FOLLOW && !value.given) {
    if (*pIndex + 1 == argc) {
      fprintf(stderr, "gridmark: %s\n", pRow->pWithoutValue);
      return 2;
    }
    *pIndex += 1;
    pText = argv[*pIndex];
    value.given = true;
  }
  if (pRow == nullptr || !FormFits(pRow->form, value.given) ||
      (pText != nullptr && !pRow->pRead(pText, *pRow, &value))) {
    fprintf(stderr, "gridmark: unknown or invalid option '%s'\n", pArgument);
    PrintUsage(stderr);
    return 2;
  }
  if (pRow->form == SHOWS_USAGE) {
    PrintUsage(stdout);
    return 0;
  }
  if (pRow->form == TAKES_THE_REST) {
    int end = *pIndex + 1;
    while (end < argc && !GoesWithCommands(argv[end])) {
      ++end;
    }
    value.ppRest = argv + *pIndex + 1;
    value.restCount = end - *pIndex - 1;
    *pIndex = end - 1;
    if (value.restCount < static_cast<int>(pRow->minimum)) {
      fprintf(stderr, "gridmark: %s\n", pRow->pWithoutValue);
      return 2;
    }
  }
  pRow->pStore(value, pOptions);
  (*pGiven)[pRow - OptionRows().begin()] = true;
  return -1;
}

// What a side of an A/B run is started with besides --ab-side: where the
// data and the display are; everything else comes through its socket.
constexpr const char* sideOptions[] = {"--data-dir", "--display", "--backend",      "--device",
                                       "--connector", "--mode",  "--windowed", "--no-conditions"};

// --ab-side: the mode gridmark --ab starts its sides in, with the options it
// gives them and no others.
int CheckAbSide(const std::vector<bool>& given) {
  if (!StartedAsAbSide()) {
    fprintf(stderr, "gridmark: %s is the mode gridmark --ab starts its sides in; it is not run by hand\n",
            AB_SIDE_OPTION);
    return 2;
  }
  for (const OptionRow& row : OptionRows()) {
    const bool allowed = std::any_of(std::begin(sideOptions), std::end(sideOptions),
                                     [&](const char* pName) { return strcmp(pName, row.pName) == 0; });
    if (IsGiven(given, row.pName) && !allowed) {
      fprintf(stderr, "gridmark: %s takes the display options alone, not %s\n", AB_SIDE_OPTION, row.pName);
      return 2;
    }
  }
  return -1;
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameCharacter(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

}  // namespace

bool ParseAssignments(const char* pText, std::vector<std::string>* pAssignments, std::string* pProblem) {
  pAssignments->clear();
  const std::string text = pText;
  const char* const pBlanks = " \t\n";
  for (size_t start = text.find_first_not_of(pBlanks); start != std::string::npos;
       start = text.find_first_not_of(pBlanks, start)) {
    const size_t end = std::min(text.find_first_of(pBlanks, start), text.size());
    const std::string word = text.substr(start, end - start);
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    bool valid = equals != std::string::npos && equals > 0 && IsNameStart(name[0]);
    for (char c : name) {
      valid = valid && IsNameCharacter(c);
    }
    if (!valid) {
      *pProblem = "'" + word + "' is no NAME=VALUE assignment (NAME: a letter or _, then letters, digits or _)";
      return false;
    }
    for (const std::string& earlier : *pAssignments) {
      if (earlier.compare(0, equals + 1, name + "=") == 0) {
        *pProblem = name + " is given twice";
        return false;
      }
    }
    pAssignments->push_back(word);
    start = end;
  }
  return true;
}

int ParseCommandLine(int argc, char** argv, Options* pOptions) {
  *pOptions = Options{};
  pOptions->host.pBackend = "auto";
  std::vector<bool> given(OptionRows().count);
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], AB_SIDE_OPTION) == 0) {
      pOptions->abSide = true;
      continue;
    }
    const int status = ParseArgument(argc, argv, &i, pOptions, &given);
    if (status >= 0) {
      return status;
    }
  }
  if (pOptions->abSide) {
    return CheckAbSide(given);
  }
  const std::string conflict = ConflictOf(*pOptions, given);
  if (!conflict.empty()) {
    fprintf(stderr, "gridmark: %s\n", conflict.c_str());
    return 2;
  }
  return -1;
}
