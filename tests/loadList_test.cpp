/*
 * Pins down the load list format from both ends: ParseLoadList on text in memory, and ReadLoadList
 * on files, whose complaints go to standard error. Two tables drive the tests of single lines, one
 * of lines that must give an exact load, one of lines that must give a single problem with a known
 * part in its message. The rule behind them is all or nothing: one bad line leaves the loads
 * empty, while problems are still gathered from the whole text, with line numbers that start at 1.
 */
#include "app/loop/loadList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct GoodLine {
  const char* pLine;
  const char* pName;
  const char* pKeys;
  // Tells objects=0 from a line without the setting, where the count reads 0 too.
  bool objectCountGiven;
  uint32_t objectCount;
};

// Covers tabs and doubled spaces, a trailing comment, a carriage return, the settings in either
// order, an empty keys= and both ends of the object range, 0 and 1000000.
const GoodLine goodLines[] = {
    {"cube", "cube", "", false, 0},
    {"robot-per-vertex  objects=16 keys=xxxxh", "robot-per-vertex", "xxxxh", true, 16},
    {"\tfill-568x320\tkeys=fff   # the smallest framebuffer", "fill-568x320", "fff", false, 0},
    {"draws-10k objects=10000 keys=fff\r", "draws-10k", "fff", true, 10000},
    {"every-key keys=+=-SCDWFIMZYHLXPscdwfimzyhlxp objects=0", "every-key", "+=-SCDWFIMZYHLXPscdwfimzyhlxp", true, 0},
    {"1st_load.v2+ keys=", "1st_load.v2+", "", false, 0},
    {"most objects=1000000", "most", "", true, 1000000},
};

TEST(LoadList, GoodLinesGiveTheirLoads) {
  for (const GoodLine& good : goodLines) {
    SCOPED_TRACE(good.pLine);
    std::vector<Load> loads;
    std::vector<LoadListProblem> problems;
    ASSERT_TRUE(ParseLoadList(std::string("# a list\n\n") + good.pLine + "\n", &loads, &problems));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].name, good.pName);
    EXPECT_EQ(loads[0].keys, good.pKeys);
    EXPECT_EQ(loads[0].objectCountGiven, good.objectCountGiven);
    EXPECT_EQ(loads[0].objectCount, good.objectCount);
    EXPECT_EQ(loads[0].lineNumber, 3u);
  }
}

// Lines that give no load keep their place in the count: cube is on 2, frog on 5 after two skipped
// lines, kid on 6. The \r\n after frog is one line end.
TEST(LoadList, KeepsTheOrderAndLineNumbersOfAWholeList) {
  const std::string text =
      "# header\n"
      "cube\n"
      "\n"
      "   # indented comment\n"
      "frog keys=x\r\n"
      "kid keys=xx";  // no line break at the end
  std::vector<Load> loads;
  std::vector<LoadListProblem> problems;
  ASSERT_TRUE(ParseLoadList(text, &loads, &problems));
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0].name, "cube");
  EXPECT_EQ(loads[0].lineNumber, 2u);
  EXPECT_EQ(loads[1].name, "frog");
  EXPECT_EQ(loads[1].lineNumber, 5u);
  EXPECT_EQ(loads[2].keys, "xx");
  EXPECT_EQ(loads[2].lineNumber, 6u);
}

struct BadLine {
  // Owns its text because some rows are built at run time, such as 41 times 'a'; a plain pointer
  // would be left pointing into a destroyed temporary.
  std::string line;
  const char* pProblem;  // a part of the message
};

const BadLine badLines[] = {
    {"keys=xx", "starts with its name, not with the setting 'keys=xx'"},
    {"-cube", "must start with a letter or a digit"},
    {"cu/be", "letters, digits and - _ . + only, not '/'"},
    {std::string(41, 'a'), "longer than 40 characters"},
    {"a keys=xq", "'q' is not a key; a load's keys are + = - C D F H I L M P S W X Y Z (either case)"},
    {"a keys=xr", "R saves a screenshot"},
    {"a keys=R", "R saves a screenshot"},
    {"a keys=x\x1b", "ESC ends a run"},
    {"a keys=\x04", "Ctrl-D ends a run"},
    {"a keys=x\x01", "\\x01 is not a key"},
    {"a keys=" + std::string(101, 'x'), "more than 100 keys"},
    {"a objects=-1", "objects=-1: give a whole number from 0 to 1000000"},
    {"a objects=1000001", "from 0 to 1000000"},
    {"a objects=99999999999", "from 0 to 1000000"},
    {"a objects=12x", "from 0 to 1000000"},
    {"a objects=", "from 0 to 1000000"},
    {"a keys=x keys=h", "keys= is given twice"},
    {"a objects=1 objects=2", "objects= is given twice"},
    {"a speed=3", "unknown setting 'speed='"},
    {"a fast", "'fast' is not a setting"},
    {"first keys=h", "the name 'first' is already used on line 2"},
};

TEST(LoadList, EachBadLineIsReportedWithItsLineNumberAndNothingRuns) {
  for (const BadLine& bad : badLines) {
    SCOPED_TRACE(bad.line);
    std::vector<Load> loads;
    std::vector<LoadListProblem> problems;
    EXPECT_FALSE(ParseLoadList("# list\nfirst keys=x\n" + bad.line + "\nlast\n", &loads, &problems));
    EXPECT_TRUE(loads.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].lineNumber, 3u);
    EXPECT_NE(problems[0].message.find(bad.pProblem), std::string::npos) << problems[0].message;
  }
}

TEST(LoadList, ReportsEveryBadLine) {
  std::vector<Load> loads;
  std::vector<LoadListProblem> problems;
  EXPECT_FALSE(ParseLoadList("a keys=q\nb\nc objects=x\n", &loads, &problems));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].lineNumber, 1u);
  EXPECT_EQ(problems[1].lineNumber, 3u);
}

TEST(LoadList, AListWithoutLoadsIsRefused) {
  for (const char* pText : {"", "\n\n", "# only a comment\n   \t\n"}) {
    std::vector<Load> loads;
    std::vector<LoadListProblem> problems;
    EXPECT_FALSE(ParseLoadList(pText, &loads, &problems));
    ASSERT_EQ(problems.size(), 1u);
    // No single line is to blame, hence 0, which no real line has.
    EXPECT_EQ(problems[0].lineNumber, 0u);
    EXPECT_EQ(problems[0].message, "the list holds no loads");
  }
}

TEST(LoadList, TheStandardListParses) {
  std::vector<Load> loads;
  ASSERT_TRUE(ReadLoadList(WORKING_FOLDER, GRIDMARK_DATA_DIR "/benchmark.loads", &loads));
  EXPECT_GE(loads.size(), 10u);
}

TEST(LoadList, ReadingSaysWhichFileAndLineAndWhy) {
  // mkstemp writes the real name over the six X in place, so this has to be a writable array.
  char path[] = "/tmp/gridmark-loadsXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "cube\nfrog keys=xq\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);

  std::vector<Load> loads;
  // One capture spans the three failing reads; loads is shared by them too and must still be empty
  // after the last.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ReadLoadList(WORKING_FOLDER, path, &loads));
  EXPECT_FALSE(ReadLoadList(WORKING_FOLDER, "/nonexistent/list.loads", &loads));
  EXPECT_FALSE(ReadLoadList(WORKING_FOLDER, "/dev/null", &loads));
  const std::string messages = testing::internal::GetCapturedStderr();
  unlink(path);
  EXPECT_TRUE(loads.empty());
  EXPECT_NE(messages.find(std::string(path) + ":2: 'q' is not a key"), std::string::npos) << messages;
  EXPECT_NE(messages.find("/nonexistent/list.loads: cannot open it: No such file or directory"), std::string::npos)
      << messages;
  EXPECT_NE(messages.find("/dev/null: cannot open it: not a regular file"), std::string::npos) << messages;
}

}  // namespace
