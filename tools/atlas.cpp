/*
 * Builds a square RGB texture by asking a painter callback for the colour of each texel, and
 * computes where each tile's interior lies in atlas coordinates. TileRect goes from a tile to its
 * rectangle, while PaintAtlas goes back from a texel to a tile and its (s, t), so both must use
 * the same layout for a model to show what was painted. The remaining functions are stateless
 * helpers for painters to combine.
 */
#include "atlas.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t ToByte(float value) {
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps, so negative lattice coordinates hash as well as positive ones.
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

float LatticeValue(int x, int y, uint32_t seed) {
    return float(Hash(uint32_t(x), uint32_t(y), seed) & 0xffffu) / 65535.0f;
}

}  // namespace

// With 256 texels, 4 tiles per side and a margin of 4, tile 5 is column 1, row 1, and spans 68/256
// to 124/256 both ways.
UvRect TileRect(const AtlasLayout& layout, int tile) {
    float size = float(layout.textureSize);
    float tileSize = size / float(layout.tilesPerSide);
    float column = float(tile % layout.tilesPerSide);
    float row = float(tile / layout.tilesPerSide);
    float margin = float(layout.marginTexels);
    return {(column * tileSize + margin) / size, (row * tileSize + margin) / size,
            ((column + 1) * tileSize - margin) / size, ((row + 1) * tileSize - margin) / size};
}

Image PaintAtlas(const AtlasLayout& layout, const TilePainter& painter, UvMap uvMap) {
    int size = layout.textureSize;
    float tiles = float(layout.tilesPerSide);
    float tileSize = float(size) / tiles;
    // Must stay above zero, as s and t are divided by it: the margin has to be under half a tile.
    float inner = tileSize - 2.0f * float(layout.marginTexels);
    Image image = {size, size, std::vector<uint8_t>(size_t(size) * size * 3)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size);
            float v = (float(y) + 0.5f) / float(size);
            // Undoes uvMap. The upper bound below 1 keeps the column in range: with 4 tiles,
            // 3.99996 truncates to 3.
            float atlasU = std::clamp((u - uvMap.offsetU) / uvMap.scaleU, 0.0f, 0.99999f) * tiles;
            float atlasV = std::clamp((v - uvMap.offsetV) / uvMap.scaleV, 0.0f, 0.99999f) * tiles;
            int column = int(atlasU);
            int row = int(atlasV);
            float s = std::clamp(((atlasU - float(column)) * tileSize - float(layout.marginTexels)) / inner, 0.0f, 1.0f);
            float t = std::clamp(((atlasV - float(row)) * tileSize - float(layout.marginTexels)) / inner, 0.0f, 1.0f);
            Rgb colour = painter(row * layout.tilesPerSide + column, s, t);
            uint8_t* pTexel = &image.rgb[(size_t(y) * size + x) * 3];
            pTexel[0] = ToByte(colour.r);
            pTexel[1] = ToByte(colour.g);
            pTexel[2] = ToByte(colour.b);
        }
    }
    return image;
}

Rgb MixRgb(Rgb a, Rgb b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

Rgb ScaleRgb(Rgb colour, float factor) {
    return {colour.r * factor, colour.g * factor, colour.b * factor};
}

float SmoothStep(float edge0, float edge1, float x) {
    float f = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return f * f * (3.0f - 2.0f * f);
}

// The edge is centred on the radius: for 0.3 and a soft of 0.1, 1 up to 0.2, 0.5 at 0.3, 0 from
// 0.4.
float Disc(float s, float t, float cs, float ct, float radius, float soft) {
    float distance = std::hypot(s - cs, t - ct);
    return 1.0f - SmoothStep(radius - soft, radius + soft, distance);
}

float ValueNoise(float x, float y, uint32_t seed) {
    // Floor, not truncation, keeps the fraction in 0..1 below zero: -0.25 lies in cell -1 at 0.75.
    int x0 = int(std::floor(x));
    int y0 = int(std::floor(y));
    float fx = SmoothStep(0.0f, 1.0f, x - float(x0));
    float fy = SmoothStep(0.0f, 1.0f, y - float(y0));
    float top = LatticeValue(x0, y0, seed) + (LatticeValue(x0 + 1, y0, seed) - LatticeValue(x0, y0, seed)) * fx;
    float bottom =
        LatticeValue(x0, y0 + 1, seed) + (LatticeValue(x0 + 1, y0 + 1, seed) - LatticeValue(x0, y0 + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

float WrappedDistance(float s, float centre) {
    float distance = std::fabs(s - centre);
    // Expects both positions in 0..1: 0.95 and 0.05 are 0.1 apart, not 0.9.
    return std::min(distance, 1.0f - distance);
}
