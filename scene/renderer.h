#pragma once

#include "scene/renderState.h"

// Clears the frame and draws the object grid of the current model with the
// current shader, one draw call per copy, each logged to the draw counters.
// Every copy is turned by the spin angle (degrees) plus its place's offset.
void Render(const RenderState& settings, float spin);
