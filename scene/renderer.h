#pragma once

// Clears the frame and draws the object grid of the current model with the
// current shader, one draw call per copy, each logged to the draw counters.
void Render();
