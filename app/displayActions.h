#pragma once

// What the keys that change the display do: a rebuild at another framebuffer
// size or multisampling setting, and the texture filters of the current model.
void ApplyTextureFilter();
void ResetFramebuffer();
void SetNextFramebufferResolution();
