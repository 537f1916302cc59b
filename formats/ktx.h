#pragma once

#include <GLES2/gl2.h>

// A new texture holding every level of a compressed, single-face 2D KTX 1.1
// file, or 0. Leaves no texture bound.
GLuint LoadKTX(const char* filename);
