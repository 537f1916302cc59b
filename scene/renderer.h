#pragma once

#include "scene/renderState.h"

#include <cstdint>

// Clears the frame and draws the object grid of the current model with the
// current shader, one draw call per copy, each logged to the draw counters.
// Every copy is turned by the spin angle (degrees) plus its place's offset.
//
// A frame of a million copies takes minutes, and a stop must not wait for
// it: every STOP_CHECK_DRAWS draws Render calls BetweenDraws, which must
// take far less time than a draw, and on true stops issuing draws and
// returns false. The GL is then left with what was issued.
constexpr uint32_t STOP_CHECK_DRAWS = 8;
bool Render(const RenderState& settings, float spin, bool (*BetweenDraws)());

// The same scene, objects and settings (culling, depth test as the load has
// it, wireframe, the scene's viewport), drawn by the counting program into
// the bound framebuffer cleared to 0, each fragment adding one to its red
// channel: what each pixel shaded. The load's shaders write no depth and
// discard nothing, so the fragments that pass the depth test in draw order
// are those they shade. An 8-bit channel holds 255 at most: a pixel at 255
// may have shaded more.
bool RenderCountingFragments(const RenderState& settings, float spin, bool (*BetweenDraws)());

// The grid's side: the fewest rows (and copies a row) that hold every copy,
// 1 for none. Found in constant time, so that a frame of any count reaches its
// first look between draws at once.
uint32_t GridRowSize(uint32_t numObjects);
