// The cube's texture: four dice faces, one per quarter. The cube's faces share them: +z and +y
// show the top-left quarter, -x the top-right, +x the bottom-left, -z and -y the bottom-right.
#include "models.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const AtlasLayout CUBE_ATLAS = {MODEL_TEXTURE_SIZE, 2, 0};

struct Pip {
    float s, t;
};

// Pips in dice positions; the diagonal ones show whether a face is mirrored or upside down.
const std::vector<Pip> DICE_PIPS[4] = {
    {{0.5f, 0.5f}},
    {{0.3f, 0.3f}, {0.7f, 0.7f}},
    {{0.3f, 0.3f}, {0.5f, 0.5f}, {0.7f, 0.7f}},
    {{0.3f, 0.3f}, {0.7f, 0.3f}, {0.3f, 0.7f}, {0.7f, 0.7f}},
};

constexpr Rgb DICE_COLOURS[4] = {
    {0.80f, 0.24f, 0.20f}, {0.22f, 0.62f, 0.30f}, {0.20f, 0.38f, 0.78f}, {0.88f, 0.66f, 0.18f}};

// Soft edges throughout: ETC1 keeps smooth pictures close to their source.
Rgb PaintDiceFace(int quarter, float s, float t) {
    Rgb base = DICE_COLOURS[quarter];
    float centre = std::hypot(s - 0.5f, t - 0.5f);
    Rgb colour = MixRgb(ScaleRgb(base, 1.15f), ScaleRgb(base, 0.7f), SmoothStep(0.0f, 0.75f, centre));
    float edge = std::min(std::min(s, 1.0f - s), std::min(t, 1.0f - t));
    float frame = 1.0f - SmoothStep(0.02f, 0.06f, std::fabs(edge - 0.06f));
    colour = MixRgb(colour, {0.96f, 0.94f, 0.88f}, frame * 0.6f);
    for (const Pip& pip : DICE_PIPS[quarter]) {
        colour = MixRgb(colour, {0.97f, 0.96f, 0.92f}, Disc(s, t, pip.s, pip.t, 0.1f, 0.04f));
    }
    return colour;
}

}  // namespace

Image PaintCubeTexture() {
    return PaintAtlas(CUBE_ATLAS, PaintDiceFace, IDENTITY_UV_MAP);
}
