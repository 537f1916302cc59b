#pragma once

// What the keys that change the display do: a rebuild at another framebuffer
// size or multisampling setting, and the texture filters of the current model.
// F's steps follow StepFramebufferDown (app/records/loadSettings.h).

void ApplyTextureFilter();
void ResetFramebuffer();
void SetNextFramebufferResolution();
// The framebuffer takes the display's size again, as after F's smallest step:
// what a new display size (a resized window) calls for.
void RestartFramebufferCycle();
