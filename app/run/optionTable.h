#pragma once

// The options: one table (app/run/optionTable.cpp) that the parser, the usage
// text and the rules of which options go together all read
// (app/run/commandLine.cpp). A new option is a row there and, where it keeps
// a value, that value's field in Options (app/run/commandLine.h);
// tests/commandLine_test.cpp holds the README's and the manual page's lists
// of options to the table.

#include "app/loop/keys.h"
#include "app/run/commandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How an option is written on the command line.
enum OptionForm {
  FIRST_OPTION_FORM = 0,
  SWITCH = 0,      // --name
  NEEDS_VALUE,     // --name=VALUE
  MAY_TAKE_VALUE,  // --name, or --name=VALUE
  // --name=VALUE, or --name VALUE for a value that is usually quoted
  VALUE_MAY_FOLLOW,
  // --name A B ...: every later argument up to an option that goes with
  // commands (OptionRow::withCommands), at least the row's minimum of them.
  // A command of its own: the rules of the other options do not apply.
  TAKES_THE_REST,
  SHOWS_USAGE,  // --name: the usage text on standard output, and stop
  NUM_OPTION_FORMS
};

// What an argument said, for the row to keep in Options.
struct OptionValue {
  bool given = false;  // false: the name alone, where the value may be left out
  uint32_t count = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;  // 0: none given
  double decimal = 0;  // seconds, a ratio, frames a second
  const char* pText = nullptr;
  char** ppRest = nullptr;  // TAKES_THE_REST
  int restCount = 0;
};

enum RuleKind {
  FIRST_RULE_KIND = 0,
  NO_RULE = 0,
  NEEDS_ONE_OF,  // the option needs one of the others
  NEEDS_ALL_OF,  // ... every one of them
  EXCLUDES,      // ... none of them
  // its value, which parsed, is checked by pHolds once the rules before
  // this one hold
  CHECKS_VALUE,
  NUM_RULE_KINDS
};

constexpr size_t MAX_RULE_OTHERS = 4;

// A rule that holds for an option given on the command line.
struct OptionRule {
  // The rules of all rows are checked in the order of their places, and the
  // first one broken is said: the places run from 1 without a gap, so that
  // the rule that explains a mistake best comes first.
  uint8_t place = 0;
  RuleKind kind = NO_RULE;
  const char* others[MAX_RULE_OTHERS] = {};  // the options it names
  const char* pMessage = nullptr;            // said when it is broken; names them all
  // CHECKS_VALUE: false with the problem, which is said after the option's
  // name.
  bool (*pHolds)(const Options& options, std::string* pProblem) = nullptr;
};

// The usage text's sections, in its order.
enum UsageSection {
  FIRST_USAGE_SECTION = 0,
  EVERY_RUN = 0,
  SCRIPTED_RUNS,
  LOAD_BOUNDS,
  AB_RUNS,
  OTHER_TOOLS,
  NUM_USAGE_SECTIONS
};

// An option's lines in one section of the usage text.
struct OptionUsage {
  UsageSection section = EVERY_RUN;
  // What follows the synopsis, wrapped to the text's width; a '\n' keeps a
  // line break of its own. Null: no lines.
  const char* pWords = nullptr;
  // Words made at run time instead (what this build has); may be null.
  std::string (*pMakeWords)() = nullptr;
};

constexpr size_t MAX_OPTION_USAGES = 2;
constexpr size_t MAX_OPTION_RULES = 4;

struct OptionRow {
  const char* pName;  // "--frames"
  OptionForm form;
  // Reads the value's text within the limits; null for a form without a
  // value. False for a value that is no good.
  bool (*pRead)(const char* pText, const OptionRow& row, OptionValue* pValue) = nullptr;
  // A count, each side of a size, the files of TAKES_THE_REST: from minimum
  // to maximum. Seconds: more than minimum, up to maximum.
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  // Keeps what was given in Options; null for SHOWS_USAGE.
  void (*pStore)(const OptionValue& value, Options* pOptions) = nullptr;
  // As the usage text names it ("--frames=N"); null where another option's
  // synopsis names it.
  const char* pSynopsis = nullptr;
  OptionUsage usages[MAX_OPTION_USAGES] = {};
  // VALUE_MAY_FOLLOW, TAKES_THE_REST: what is said when the value is missing.
  const char* pWithoutValue = nullptr;
  OptionRule rules[MAX_OPTION_RULES] = {};
  // An option that a command taking the rest of the line (--compare) reads
  // too, or that must be refused beside it: it ends the command's arguments,
  // and its rules hold there as well.
  bool withCommands = false;
};

TableView<OptionRow> OptionRows();

// The row of the option of that name ("--frames"), or null.
const OptionRow* FindOptionRow(std::string_view name);

struct PlacedRule {
  const OptionRow* pRow;
  const OptionRule* pRule;
};

// Every rule of every row, in the order of their places.
TableView<PlacedRule> OptionRulesInOrder();
