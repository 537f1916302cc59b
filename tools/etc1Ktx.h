// Model textures: ETC1-compressed KTX 1.1 files with their full mipmap chain.
#pragma once

#include "atlas.h"
#include "fileBytes.h"

#include <vector>

// Level 0 followed by ever smaller box-filtered levels, down to 1 x 1.
std::vector<Image> MipChain(const Image& level0);

// A single-face 2D KTX 1.1 file in GL_ETC1_RGB8_OES holding every level of MipChain(level0).
Bytes Etc1KtxBytes(const Image& level0);
