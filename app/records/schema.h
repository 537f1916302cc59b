#pragma once

// The results files' layout: their format names and the schema versions
// that their fields came with.

// The JSON's layout. It steps with every field added; a reader takes the
// files of every version up to its own (a field of a later step says what
// earlier files mean for it) and refuses newer ones.
constexpr int RESULTS_SCHEMA_VERSION = 8;
// The step that brought the display's timing: how it presents, and what it
// did with each repeat's frames.
constexpr int PRESENT_SCHEMA_VERSION = 2;
// From this version on a run measures in rounds (every load once a round, in
// the list's order) and each repeat says when it started. Earlier files ran
// each load's repeats back to back; their repeats stand for rounds, and their
// drift is unknown.
constexpr int ROUNDS_SCHEMA_VERSION = 2;
// Whether a load was drawn right is written from this version on; a load of
// an earlier file was not checked.
constexpr int VALIDATION_SCHEMA_VERSION = 2;
// The step that brought how far the GPU's times held (the frames judged and
// refused, why, whether the timer query gave way, and while which load), the
// rendering thread's waiting apart in the split, and whether the display's
// refresh paces its frames. Earlier files do not say how their GPU times
// fared, hold no waiting times, and had displays that paced.
constexpr int GPU_JUDGED_SCHEMA_VERSION = 3;
// From this version on the check measures the pixels the models cover apart
// from the others, against each reference's own threshold; a load may be
// left unchecked because the GL offers no multisampling, and a failure may
// name its likely cause. Earlier files measured the whole picture.
constexpr int MASKED_VALIDATION_SCHEMA_VERSION = 4;
// The step that brought the fragments an analysis's points shade (and the
// pixels whose count saturated, and the objects' viewport of a point),
// the fixed cost anchored on the frame without objects, shares of the
// fitted frame and the residual apart. Earlier analyses charged the pixels
// covered, fitted the fixed cost, and gave shares of the measured frame.
constexpr int ANALYSIS_FRAGMENTS_SCHEMA_VERSION = 5;
// The loads a run could not measure, with the reason, and whether the file
// was written while its run still went, are written from this version on.
// An earlier file measured every load it lists and was written at its run's
// end.
constexpr int AVAILABILITY_SCHEMA_VERSION = 5;
// The pauses of each repeat (the process stopped by a signal while it ran,
// the frames that span them left out) are written from this version on, and
// a stress run's complete loops, its verdict null short of two. Earlier files
// knew of no pause.
constexpr int PAUSE_SCHEMA_VERSION = 6;
// From this version on a sensor says when it was read no more, and why;
// an earlier file's sensors were never known to be lost.
constexpr int SENSOR_LOSS_SCHEMA_VERSION = 7;
// From this version on an A/B file holds every slice of time its sides
// measured, pair by pair and trial by trial (app/records/abResults.h);
// earlier A/B files held each side's rounds as a whole run. A run's file
// holds nothing new at this step.
constexpr int SLICES_SCHEMA_VERSION = 8;

constexpr const char* RESULTS_FORMAT_NAME = "gridmark-results";
// An A/B run's file (app/records/abResults.h), from ROUNDS_SCHEMA_VERSION on.
constexpr const char* AB_RESULTS_FORMAT_NAME = "gridmark-ab-results";
