#pragma once

// Load lists: the loads of a scripted benchmark run, one a line.
//
//   # comment
//   robot-per-vertex  objects=16 keys=xxxxh
//   fill-568x320      keys=fff
//
// A line is a name, then settings: keys=K, pressed in order from the start
// settings as a user would press them, and objects=N, the object count to
// start from instead of 81 (applied before the keys). A # starts a comment;
// blank lines are allowed.

#include "formats/file.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t MAX_LOAD_OBJECTS = 1000000;
constexpr uint32_t MAX_LOAD_KEYS = 100;
constexpr uint32_t MAX_LOAD_NAME_LENGTH = 40;
constexpr long MAX_LOAD_LIST_BYTES = 1 << 20;

struct Load {
  std::string name;
  std::string keys;
  bool objectCountGiven;
  uint32_t objectCount;
  uint32_t lineNumber;
  // The objects' viewport after the keys (RenderState's sceneWidth and
  // sceneHeight), which only --analyse's variations set: 0 x 0, the whole
  // framebuffer.
  uint32_t sceneWidth = 0;
  uint32_t sceneHeight = 0;
};

struct LoadListProblem {
  uint32_t lineNumber;  // 0: the list as a whole
  std::string message;
};

// Parses a whole list. Every bad line gives a problem; the loads are only
// handed out when there is none, so that nothing runs from a list with a
// mistake in it.
bool ParseLoadList(const std::string& text, std::vector<Load>* pLoads, std::vector<LoadListProblem>* pProblems);

// Reads and parses a list file; on failure prints each problem to standard
// error as "FILE:LINE: message" and returns false.
bool ReadLoadList(FileFolder folder, const char* pPath, std::vector<Load>* pLoads);
