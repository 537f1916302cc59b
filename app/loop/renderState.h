#pragma once

#include "scene/renderState.h"

// The application's render state: every setting a key changes. Only app/
// uses it by name; the scene, the overlay and the results get it as an
// argument.
extern RenderState rs;

// Every setting back to its start value; the framebuffer keeps its size.
void SetStartValues();
