#pragma once

// What the keys that change the display do: a rebuild at another framebuffer
// size or multisampling setting, and the texture filters of the current model.

#include <cstdint>

// F steps the framebuffer down to two thirds of each side while it is taller
// than this; the step after the smallest returns to the display's size.
constexpr uint32_t SMALLEST_STEPPED_HEIGHT = 320;

// The size one F step below width x height; false, and the size left as it
// is, where it is the smallest of the steps already.
bool StepFramebufferDown(uint32_t* pWidth, uint32_t* pHeight);

void ApplyTextureFilter();
void ResetFramebuffer();
void SetNextFramebufferResolution();
// The framebuffer takes the display's size again, as after F's smallest step:
// what a new display size (a resized window) calls for.
void RestartFramebufferCycle();
