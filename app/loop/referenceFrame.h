#pragma once

// The frames that validation compares with reference pictures
// (app/files/references.h), drawn as the reference pictures were.

#include "formats/png.h"

#include <cstddef>

// Reference frame `frame` of the current settings, drawn off screen; the
// display's framebuffer and the overlay's size are as they were after. The
// overlay shows fixed figures. False when a stop cut the frame short.
bool DrawReferenceFrame(size_t frame, RgbImage* pImage);
