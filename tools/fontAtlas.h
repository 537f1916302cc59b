// The text overlay's font atlas: 16 x 8 cells holding the codes 32 to 159, row by row from the
// top left, rasterised from a PSF console font.
#pragma once

#include "fileBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// 8-bit coverage (255 ink, 0 background), first row at the top.
struct GreyImage {
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

constexpr int ATLAS_COLUMNS = 16;
constexpr int ATLAS_ROWS = 8;
constexpr int ATLAS_FIRST_CODE = 32;
// Glyphs are drawn 16 x 16 framebuffer pixels, so cells of that size map one texel to one pixel.
constexpr int ATLAS_CELL = 16;

// Reads a gzip-compressed PSF1 font with a Unicode table; throws std::runtime_error when the file
// is unusable or lacks a glyph the atlas needs.
GreyImage BuildFontAtlas(const std::string& psfGzPath);

// Uncompressed 8-bit BMP with a grey colour table, rows stored bottom-up.
Bytes Bmp8Bytes(const GreyImage& image);

// Binary PGM (P5), first row first.
Bytes PgmBytes(const GreyImage& image);
