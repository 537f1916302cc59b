#pragma once

// What the keys that change the display do: a rebuild at another framebuffer
// size or multisampling setting, and the texture filters of the current model.
// F's steps follow StepFramebufferDown (app/records/loadSettings.h).

void ApplyTextureFilter();
// A display rebuild with the current settings. Where multisampling was asked
// for and the layer came without it, it is switched off again and said.
void ResetFramebuffer();
void SetNextFramebufferResolution();
// The framebuffer takes the display's size again, as after F's smallest step:
// what a new display size (a resized window) calls for.
void RestartFramebufferCycle();

// Why a load that turns multisampling on is neither measured nor checked on a
// GL that cannot multisample: its frames would be drawn single-sampled.
constexpr const char* MULTISAMPLING_NOT_OFFERED = "multisampling: not offered by this GL";

// Whether the display and GL up now offer the samples a multisampled layer
// has.
bool MultisamplingOffered();

// Says on standard error that they do not, with what they offer.
void SayMultisamplingNotOffered();
