#pragma once

#include <GLES2/gl2.h>

// A new mipmapped texture from an uncompressed 8-bit (alpha) or 24-bit (RGB)
// BMP file, top row first, or 0. Leaves no texture bound.
GLuint LoadBMP(const char* filename);
