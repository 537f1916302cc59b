// The kid: a child in a striped shirt, shorts and sneakers, wearing a party hat.
#include "models.h"

#include <algorithm>
#include <cmath>

namespace {

// The values are tile positions in the atlas. Building the mesh and painting the texture both use
// them, so a new part needs a value here and a case in PaintKidTile, or it gets the plain skin of
// the default case.
enum KidTile {
    FIRST_KID_TILE = 0,
    KID_HEAD = 0,
    KID_SKIN,
    KID_SHIRT,
    KID_SLEEVE,
    KID_SHORTS,
    KID_THIGH,
    KID_SHIN,
    KID_SHOE,
    KID_HAT,
    KID_POMPOM,
    NUM_KID_TILES
};

const AtlasLayout KID_ATLAS = {MODEL_TEXTURE_SIZE, 4, 6};

// Shared by the face, the bare ends of sleeves and legs, and the plain skin tile, so that
// adjoining parts match.
constexpr Rgb SKIN = {1.0f, 0.80f, 0.66f};
constexpr Rgb HAIR = {0.42f, 0.25f, 0.11f};
constexpr Rgb SHIRT_RED = {0.86f, 0.20f, 0.18f};
constexpr Rgb SHIRT_WHITE = {0.96f, 0.93f, 0.86f};
constexpr Rgb DENIM = {0.20f, 0.34f, 0.68f};
constexpr Rgb SOCK = {0.97f, 0.97f, 0.95f};
constexpr Rgb SHOE_RED = {0.80f, 0.12f, 0.16f};
constexpr Rgb HAT_YELLOW = {1.0f, 0.83f, 0.15f};
constexpr Rgb HAT_BLUE = {0.18f, 0.45f, 0.90f};

// Sleeves, legs and hands come in pairs; side is -1 for the kid's right, +1 for its left.
void AddLimbs(Figure& figure, float side, float detail) {
    // Detail only changes the tessellation. Positions and radii are constants, so the kid keeps
    // its proportions at any triangle count.
    int limbSegments = Scaled(16, detail, 6);
    int limbRings = Scaled(12, detail, 4);
    figure.sweeps.push_back(Capsule({side * 0.36f, 1.56f, 0.0f}, {side * 0.47f, 1.22f, 0.04f}, 0.095f, 0.085f, BACK,
                                    Scaled(14, detail, 6), limbRings, KID_SLEEVE));
    // Starts at the point where the sleeve ends, and is thinner, so the elbow shows no gap. Thigh
    // and shin share their knee point in the same way; move both ends of a joint together.
    figure.sweeps.push_back(Capsule({side * 0.47f, 1.22f, 0.04f}, {side * 0.52f, 0.93f, 0.14f}, 0.075f, 0.066f, BACK,
                                    Scaled(12, detail, 6), Scaled(10, detail, 4), KID_SKIN));
    figure.sweeps.push_back(Ellipsoid({side * 0.535f, 0.84f, 0.17f}, UP, 0.09f, 0.07f, 0.08f, BACK,
                                      Scaled(12, detail, 6), Scaled(8, detail, 4), KID_SKIN));
    figure.sweeps.push_back(Capsule({side * 0.15f, 0.92f, 0.0f}, {side * 0.16f, 0.56f, 0.02f}, 0.125f, 0.11f, BACK,
                                    limbSegments, limbRings, KID_THIGH));
    figure.sweeps.push_back(Capsule({side * 0.16f, 0.56f, 0.02f}, {side * 0.16f, 0.17f, 0.0f}, 0.095f, 0.08f, BACK,
                                    limbSegments, limbRings, KID_SHIN));
    // The centre height equals the vertical radius, 0.085, which puts the sole at y = 0.
    figure.sweeps.push_back(Ellipsoid({side * 0.16f, 0.085f, 0.07f}, FORWARD, 0.2f, 0.085f, 0.115f, UP,
                                      Scaled(20, detail, 6), Scaled(12, detail, 4), KID_SHOE));
    figure.sweeps.push_back(Ellipsoid({side * 0.405f, 1.98f, 0.0f}, {side, 0.0f, 0.0f}, 0.05f, 0.1f, 0.08f, UP,
                                      Scaled(10, detail, 6), Scaled(6, detail, 3), KID_SKIN));
}

// The hat is built last from spare alone, and a spare of 0 leaves it out while the pompom stays.
// FitFigure can thus vary detail for the body and spare for the hat separately.
Figure KidFigure(float detail, int spare) {
    Figure figure;
    figure.sweeps.push_back(Ellipsoid({0.0f, 2.0f, 0.02f}, UP, 0.43f, 0.40f, 0.41f, BACK, Scaled(32, detail, 8),
                                      Scaled(24, detail, 6), KID_HEAD));
    // Centred on the front surface of the head (0.02 + 0.40 = 0.42), so about half of the nose
    // sticks out.
    figure.sweeps.push_back(Ellipsoid({0.0f, 1.95f, 0.42f}, FORWARD, 0.05f, 0.045f, 0.05f, UP, Scaled(8, detail, 6),
                                      Scaled(6, detail, 3), KID_SKIN));
    figure.sweeps.push_back(Capsule({0.0f, 1.5f, 0.0f}, {0.0f, 1.66f, 0.0f}, 0.11f, 0.11f, BACK,
                                    Scaled(12, detail, 6), Scaled(8, detail, 4), KID_SKIN));
    figure.sweeps.push_back(Ellipsoid({0.0f, 1.25f, 0.0f}, UP, 0.42f, 0.22f, 0.32f, BACK, Scaled(28, detail, 8),
                                      Scaled(18, detail, 6), KID_SHIRT));
    // Reaches up to 1.12 while the shirt reaches down to 0.83. Body parts are not joined but
    // overlap, which hides the joins.
    figure.sweeps.push_back(Ellipsoid({0.0f, 0.92f, 0.0f}, UP, 0.2f, 0.2f, 0.3f, BACK, Scaled(24, detail, 8),
                                      Scaled(12, detail, 4), KID_SHORTS));
    AddLimbs(figure, -1.0f, detail);
    AddLimbs(figure, 1.0f, detail);
    // Shared by pompom and hat, so the two stay together when the tip moves.
    Vec3 hatTip = {0.06f, 2.82f, -0.02f};
    figure.sweeps.push_back(Ellipsoid(hatTip, UP, 0.06f, 0.06f, 0.06f, BACK, Scaled(10, detail, 6),
                                      Scaled(6, detail, 3), KID_POMPOM));
    // At the rim's height of 2.34 the head is still about 0.245 in radius, wider than the hat's
    // 0.2, so the rim stays hidden.
    if (spare > 0) {
        // The hat's open base lies inside the head, below its crown.
        figure.sweeps.push_back(Spike({0.0f, 2.34f, 0.0f}, hatTip, 0.2f, BACK, spare, KID_HAT));
    }
    return figure;
}

// Front of the head at s = 0.5; t runs from chin (0) to crown (1). Distances in s count double,
// so features painted round stay round on the sphere.
Rgb PaintFace(float s, float t) {
    float front = s - 0.5f;
    // The hair begins near t = 0.72 above the face and drops to about 0.28 at the back, where the
    // last term reaches its full 0.44. The sine makes the fringe wavy.
    float hairline = 0.72f + 0.025f * std::sin(front * 70.0f) - 0.44f * SmoothStep(0.1f, 0.38f, std::fabs(front));
    float streaks = 0.85f + 0.15f * ValueNoise(s * 60.0f, t * 6.0f, 11);
    Rgb colour = MixRgb(SKIN, ScaleRgb(HAIR, streaks), SmoothStep(hairline - 0.012f, hairline + 0.012f, t));
    for (float side : {-1.0f, 1.0f}) {
        float cheek = Disc(2.0f * (s - 0.5f - side * 0.125f), t, 0.0f, 0.4f, 0.05f, 0.05f);
        colour = MixRgb(colour, {1.0f, 0.55f, 0.55f}, 0.45f * cheek);
        // White, iris, pupil and glint are painted in this order, each over the one before. The
        // glint's offset of 0.012 is not multiplied by side, so both eyes catch the light from the
        // same direction.
        float eyeS = 2.0f * (s - 0.5f - side * 0.075f);
        colour = MixRgb(colour, {0.98f, 0.98f, 0.98f}, Disc(eyeS, t, 0.0f, 0.53f, 0.062f, 0.008f));
        colour = MixRgb(colour, {0.30f, 0.18f, 0.08f}, Disc(eyeS, t, 0.0f, 0.525f, 0.042f, 0.006f));
        colour = MixRgb(colour, {0.04f, 0.03f, 0.03f}, Disc(eyeS, t, 0.0f, 0.525f, 0.022f, 0.005f));
        colour = MixRgb(colour, {1.0f, 1.0f, 1.0f}, Disc(eyeS, t, 0.012f, 0.545f, 0.009f, 0.004f));
    }
    // The mouth is a ring of radius 0.13 around t = 0.44, with its lowest point at t = 0.31. The
    // last factor of lip fades the ring out around t = 0.4, which leaves the lower arc as a smile.
    float smile = std::hypot(2.0f * front, t - 0.44f);
    float lip = (1.0f - SmoothStep(0.008f, 0.016f, std::fabs(smile - 0.13f))) * SmoothStep(0.42f, 0.38f, t);
    return MixRgb(colour, {0.62f, 0.13f, 0.15f}, lip);
}

Rgb Stripes(float t, int count) {
    // The cosine peaks at multiples of 1 / count: with 5 stripes, t = 0.2 is red and t = 0.3 is
    // white.
    float band = std::cos(t * 2.0f * PI * float(count));
    return MixRgb(SHIRT_WHITE, SHIRT_RED, SmoothStep(-0.25f, 0.25f, band));
}

Rgb PaintKidTile(int tile, float s, float t) {
    float grain = 0.95f + 0.05f * ValueNoise(s * 24.0f, t * 24.0f, uint32_t(tile));
    switch (tile) {
    case KID_HEAD:
        return PaintFace(s, t);
    case KID_SHIRT:
        return ScaleRgb(Stripes(t, 5), grain);
    case KID_SLEEVE: {
        // Halving t with a count of 2 gives one full cycle: red at the shoulder, white by t = 0.5.
        // A white hem follows, and from about 0.53 on the arm is bare.
        Rgb sleeve = MixRgb(Stripes(t * 0.5f, 2), SHIRT_WHITE, SmoothStep(0.44f, 0.46f, t));
        return MixRgb(sleeve, SKIN, SmoothStep(0.52f, 0.54f, t));
    }
    case KID_SHORTS: {
        Rgb seam = ScaleRgb(DENIM, 0.75f);
        // Seams run down the back (s = 0) and the front (s = 0.5). The wrapped distance lets the
        // back seam cross the edge of the tile without a break.
        float seamDistance = std::min(WrappedDistance(s, 0.5f), WrappedDistance(s, 0.0f));
        float seamLine = 1.0f - SmoothStep(0.004f, 0.012f, seamDistance);
        return ScaleRgb(MixRgb(DENIM, seam, seamLine * SmoothStep(0.3f, 0.5f, t)), grain);
    }
    case KID_THIGH: {
        // The trouser leg darkens towards its hem just before the skin starts at about t = 0.48.
        Rgb shorts = MixRgb(ScaleRgb(DENIM, grain), ScaleRgb(DENIM, 0.7f), SmoothStep(0.4f, 0.47f, t));
        return MixRgb(shorts, SKIN, SmoothStep(0.47f, 0.49f, t));
    }
    case KID_SHIN: {
        // The red ring at t = 0.74 is mixed into the sock first; the skin then covers whatever
        // lies above the sock's edge near 0.68.
        Rgb sock = MixRgb(SOCK, SHIRT_RED, 1.0f - SmoothStep(0.015f, 0.03f, std::fabs(t - 0.74f)));
        return MixRgb(SKIN, sock, SmoothStep(0.67f, 0.69f, t));
    }
    case KID_SHOE: {
        // s = 0 is the top of the shoe, 0.5 its sole; t runs from heel to toe.
        float sole = 1.0f - SmoothStep(0.13f, 0.15f, WrappedDistance(s, 0.5f));
        // Three factors multiply: a strip along the top, a stretch between t = 0.36 and 0.77, and
        // a ripple giving one lace every twelfth of t.
        float lace = (1.0f - SmoothStep(0.06f, 0.075f, WrappedDistance(s, 0.0f))) *
                     SmoothStep(0.35f, 0.37f, t) * (1.0f - SmoothStep(0.76f, 0.78f, t)) *
                     SmoothStep(0.2f, 0.5f, std::fabs(std::sin(t * 2.0f * PI * 6.0f)));
        // Sole and laces share one colour, so the larger weight decides and an overlap is not
        // painted twice.
        Rgb shoe = MixRgb(ScaleRgb(SHOE_RED, grain), SOCK, std::max(sole, lace));
        return MixRgb(shoe, SOCK, SmoothStep(0.86f, 0.88f, t) * 0.9f);
    }
    case KID_HAT: {
        // The factor of s must be a whole number, or the stripes would not meet where s wraps from
        // 1 to 0. The t term twists them into a spiral.
        float swirl = std::cos(2.0f * PI * (3.0f * s + 3.0f * t));
        return MixRgb(HAT_YELLOW, HAT_BLUE, SmoothStep(-0.3f, 0.3f, swirl));
    }
    case KID_POMPOM:
        return ScaleRgb({1.0f, 0.98f, 0.95f}, 0.9f + 0.1f * ValueNoise(s * 40.0f, t * 20.0f, 7));
    default:
        return ScaleRgb(SKIN, 0.97f + 0.03f * ValueNoise(s * 16.0f, t * 16.0f, 3));
    }
}

}  // namespace

TexturedModel MakeKid() {
    // At least a dozen triangles for the hat, so it stays a cone at every level of detail.
    Figure figure = FitFigure(KidFigure, KID_TRIANGLES, 12);
    // The layout must be the same one that PaintAtlas gets below, or parts would show another
    // part's tile.
    Mesh mesh = BuildMesh(figure, [](int tile) { return TileRect(KID_ATLAS, tile); });
    StandOnGround(mesh);
    // The identity map fits because the mesh keeps the texture coordinates BuildMesh gave it,
    // while the frog's are rescaled.
    return {mesh, PaintAtlas(KID_ATLAS, PaintKidTile, IDENTITY_UV_MAP)};
}
