#pragma once

// Reading a JSON results file back (app/files/resultsJsonWrite.h writes it).

#include "app/records/abResults.h"
#include "app/records/run.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Larger files are not results of ours: reading them would only fill memory.
constexpr long MAX_RESULTS_FILE_BYTES = 512L << 20;

// Reads results back, checking the format, the schema version and every
// field used; the derived figures are computed anew from the frame times.
// On failure gives a message that says what is wrong, without the file's name.
bool ParseResults(const std::string& text, RunResults* pResults, std::string* pProblem);
bool ReadResultsFile(const std::string& path, RunResults* pResults, std::string* pProblem);

// Reads an A/B results file back, every slice checked: its side A or B, its
// pair one of the protocol's, no pair's slice of a side twice, frame times
// that are times; no trial of a load twice, none beyond the protocol's.
// Files of rounds (before SLICES_SCHEMA_VERSION) are refused: --compare
// reads them, through ReadRunsFile.
bool ParseAbResults(const std::string& text, AbResults* pResults, std::string* pProblem);
// An A/B file of rounds, each side checked as a results file is.
bool ParseAbResults(const std::string& text, AbRoundsResults* pResults, std::string* pProblem);

// Reads a results file or an A/B results file: its run, or its two sides
// with their names ("A", "B"; empty for a plain run's file). An A/B file of
// slices gives each side as a run whose repeats are its trials
// (AbSidesAsRuns).
bool ReadRunsFile(const std::string& path, std::vector<RunResults>* pRuns, std::vector<std::string>* pNames,
                  std::string* pProblem);

// The records that SystemJson, ValidationJson and SplitJson write, read back
// and checked; `where` names the object in messages. They throw
// ResultsProblem (app/files/jsonFields.h) on a field that is missing or
// wrong. ReadValidation reads the "validation" member of the object given;
// ReadSplit takes as many times per frame as there are frames.
SystemDescription ReadSystem(const nlohmann::json& object, const std::string& where);
LoadValidation ReadValidation(const nlohmann::json& load, const std::string& where, int fileVersion);
FrameSplit ReadSplit(const nlohmann::json& object, const std::string& where, size_t frames, int fileVersion);
