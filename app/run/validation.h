#pragma once

// Was it drawn right? The current load's reference frames
// (app/loop/referenceFrame.h) are drawn off screen and compared with the
// reference pictures of the load's settings (app/files/references.h) by
// app/figures/pictureDifference.h. The pictures of the frames that fail are
// kept, to be written beside the results with a page that shows them side by
// side.

#include "app/loop/loadList.h"
#include "app/records/validation.h"

#include <cstddef>
#include <string>

// Reads the references' index from the data folder, for the checks that
// follow; a problem with it is reported with every load.
void PrepareValidation();

// Checks the first frameCount reference frames of the current settings,
// which the load's keys made: its framebuffer steps pick the reference's
// size. A multisampled reference the GL cannot draw is not offered; a
// failure names its likely cause where the program knows one.
LoadValidation ValidateLoad(const Load& load, size_t frameCount);

// Whether any frame checked so far failed.
bool AnyFrameFailed();

// Writes the pictures of the frames that failed beside stem
// (STEM-LOAD-N-drawn.png, -reference.png, -difference.png) and a page that
// shows them, at pagePath; returns false after saying why on standard error
// when a file could not be written. Nothing is ever written over.
bool WriteFailedFrames(const std::string& stem, const std::string& pagePath);
