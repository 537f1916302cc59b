#pragma once

// The pixels a load's objects cover: what its frames shade. --analyse charges
// the cost of pixels to these rather than to the framebuffer's: fewer objects
// on the same framebuffer shade fewer pixels, and a fit that counted the
// framebuffer's would charge that fill to the draws.

#include "scene/renderState.h"

// The pixels of `settings`' framebuffer that its scene covers, counted on a
// frame drawn off screen without multisampling or overlay, against the same
// frame without objects. Not a number when a stop cut the frame short.
double CountDrawnPixels(const RenderState& settings);
