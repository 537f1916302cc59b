// Texture atlases: a square texture cut into equal tiles, each painted by a function of the
// texture coordinates (s, t) of the part mapped onto it.
#pragma once

#include "meshBuilder.h"

#include <cstdint>
#include <functional>
#include <vector>

struct Rgb {
    float r, g, b;  // 0..1
};

// 8-bit RGB, rows in texture order: the first row is t = 0.
struct Image {
    int width;
    int height;
    std::vector<uint8_t> rgb;
};

struct AtlasLayout {
    int textureSize;
    int tilesPerSide;
    int marginTexels;  // unused border of each tile, so that smaller mipmap levels bleed less
};

// Affine map from atlas coordinates to the texture coordinates the model uses.
struct UvMap {
    float scaleU, offsetU, scaleV, offsetV;
};

constexpr UvMap IDENTITY_UV_MAP = {1, 0, 1, 0};

using TilePainter = std::function<Rgb(int tile, float s, float t)>;

// Texture coordinates of the tile's interior, where s and t run from 0 to 1.
UvRect TileRect(const AtlasLayout& layout, int tile);

// Paints every texel from the tile under it, with s and t held to 0..1 in the margins.
Image PaintAtlas(const AtlasLayout& layout, const TilePainter& painter, UvMap uvMap);

// Painting helpers.
Rgb MixRgb(Rgb a, Rgb b, float f);
Rgb ScaleRgb(Rgb colour, float factor);
float SmoothStep(float edge0, float edge1, float x);
// 1 inside a disc of the given radius around (cs, ct), falling off smoothly over `soft`.
float Disc(float s, float t, float cs, float ct, float radius, float soft);
// Smooth value noise in 0..1, the same for the same arguments on every run.
float ValueNoise(float x, float y, uint32_t seed);
// Distance in s on the ring, where s = 0 and s = 1 meet.
float WrappedDistance(float s, float centre);
