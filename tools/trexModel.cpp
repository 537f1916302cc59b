// The trex: a tyrannosaur striding on two big legs, tail out behind, tiny arms, teeth showing.
#include "models.h"

#include <algorithm>
#include <cmath>

namespace {

enum TrexTile {
    FIRST_TREX_TILE = 0,
    TREX_BODY = 0,
    TREX_HEAD,
    TREX_JAW,
    TREX_EYE,
    TREX_LIMB,
    TREX_TOOTH,
    NUM_TREX_TILES
};

const AtlasLayout TREX_ATLAS = {MODEL_TEXTURE_SIZE, 4, 6};

constexpr Rgb SCALES = {0.30f, 0.52f, 0.20f};
constexpr Rgb STRIPE = {0.16f, 0.30f, 0.12f};
constexpr Rgb BELLY = {0.82f, 0.78f, 0.52f};

// The head is an ellipsoid along z; teeth hang from its lower rim.
constexpr Vec3 HEAD_CENTRE = {0.0f, 2.2f, 1.25f};
// These are half measures: the head spans z 0.75 to 1.75. HeadRim uses the same constants as the
// head ellipsoid, so the teeth follow when the head is resized.
constexpr float HEAD_HALF_LENGTH = 0.5f;
constexpr float HEAD_HEIGHT = 0.24f;
constexpr float HEAD_WIDTH = 0.22f;
// Positions in z, each used on both sides. The array's length sets the tooth count and the minimum
// spare: 6 entries give 12 teeth and 36 triangles.
constexpr float TOOTH_POSITIONS[] = {0.98f, 1.1f, 1.22f, 1.34f, 1.46f, 1.57f};

// Adds one leg and also the arm, eye and brow of that side; side, -1 or 1, mirrors them. Where two
// capsules meet at the ankle or elbow they share the point and the radius, so the bend stays
// closed.
void AddLeg(Figure& figure, float side, float detail) {
    float x = side * 0.34f;
    figure.sweeps.push_back(Ellipsoid({side * 0.3f, 1.17f, -0.02f}, Normalize({0.0f, -0.8f, 0.6f}), 0.42f, 0.22f,
                                      0.2f, BACK, Scaled(32, detail, 8), Scaled(20, detail, 6), TREX_LIMB));
    figure.sweeps.push_back(Capsule({x, 0.8f, 0.2f}, {x, 0.3f, -0.1f}, 0.13f, 0.08f, BACK, Scaled(24, detail, 6),
                                    Scaled(16, detail, 5), TREX_LIMB));
    figure.sweeps.push_back(Capsule({x, 0.3f, -0.1f}, {x, 0.09f, 0.1f}, 0.08f, 0.07f, BACK, Scaled(16, detail, 6),
                                    Scaled(10, detail, 4), TREX_LIMB));
    figure.sweeps.push_back(Ellipsoid({x, 0.07f, 0.16f}, FORWARD, 0.2f, 0.07f, 0.12f, UP, Scaled(24, detail, 6),
                                      Scaled(12, detail, 4), TREX_LIMB));
    for (float toe : {-1.0f, 0.0f, 1.0f}) {
        figure.sweeps.push_back(Capsule({x + toe * 0.06f, 0.06f, 0.24f}, {x + toe * 0.13f, 0.04f, 0.44f}, 0.042f,
                                        0.03f, UP, Scaled(10, detail, 5), Scaled(8, detail, 4), TREX_LIMB));
    }
    // The famous tiny arms, each with two fingers.
    Vec3 shoulder = {side * 0.27f, 1.5f, 0.58f};
    Vec3 elbow = {side * 0.38f, 1.33f, 0.76f};
    Vec3 wrist = {side * 0.34f, 1.36f, 0.93f};
    figure.sweeps.push_back(Capsule(shoulder, elbow, 0.055f, 0.045f, DOWN, Scaled(10, detail, 5),
                                    Scaled(8, detail, 4), TREX_LIMB));
    figure.sweeps.push_back(Capsule(elbow, wrist, 0.045f, 0.035f, DOWN, Scaled(10, detail, 5), Scaled(8, detail, 4),
                                    TREX_LIMB));
    for (float finger : {-1.0f, 1.0f}) {
        figure.sweeps.push_back(Capsule(wrist, wrist + Vec3{finger * 0.02f, -0.05f, 0.06f}, 0.02f, 0.012f, DOWN,
                                        Scaled(6, detail, 4), Scaled(6, detail, 4), TREX_LIMB));
    }
    Vec3 eye = {side * 0.175f, 2.31f, 1.36f};
    // The axis points out of the head on either side, so the pole at t = 1 is outermost for both
    // eyes, as the pupil painting needs.
    figure.sweeps.push_back(Ellipsoid(eye, {side, 0.0f, 0.0f}, 0.05f, 0.05f, 0.05f, UP, Scaled(16, detail, 6),
                                      Scaled(10, detail, 4), TREX_EYE));
    figure.sweeps.push_back(Ellipsoid(eye + Vec3{0.0f, 0.04f, -0.01f}, FORWARD, 0.09f, 0.035f, 0.06f, UP,
                                      Scaled(12, detail, 6), Scaled(8, detail, 4), TREX_HEAD));
}

// A point on the head's lower rim at depth z, pulled towards the head's axis by `inset`.
Vec3 HeadRim(float side, float z, float inset) {
    float along = (z - HEAD_CENTRE.z) / HEAD_HALF_LENGTH;
    // Shrinks the head's cross-section towards its ends: at z 1.25 with inset 1 the scale is 1 and
    // the rim lies at x 0.137, y 2.012. Beyond the ends, max keeps the square root's argument from
    // going negative, and the point falls on the axis.
    float scale = std::sqrt(std::max(1.0f - along * along, 0.0f)) * inset;
    float angle = 0.9f;  // radians below the side of the head
    return {side * HEAD_WIDTH * scale * std::cos(angle), HEAD_CENTRE.y - HEAD_HEIGHT * scale * std::sin(angle), z};
}

void AddTeeth(Figure& figure, int spare) {
    int count = int(2 * std::size(TOOTH_POSITIONS));
    std::vector<int> shares = SplitEvenly(spare, count);
    int tooth = 0;
    for (float side : {-1.0f, 1.0f}) {
        for (float z : TOOTH_POSITIONS) {
            // An inset of 0.75 puts the base inside the head, where it cannot be seen; the tip
            // starts from the surface and drops by 0.1.
            Vec3 base = HeadRim(side, z, 0.75f);
            Vec3 tip = HeadRim(side, z, 1.0f) + Vec3{0.0f, -0.1f, 0.0f};
            figure.sweeps.push_back(Spike(base, tip, 0.03f, FORWARD, shares[tooth++], TREX_TOOTH));
        }
    }
}

// The tube takes nine centre points and two lists of nine radii, one entry per point. Zero radii
// close both ends: the tail tip and a front end hidden in the head. Everything but the teeth
// depends on detail alone.
Figure TrexFigure(float detail, int spare) {
    Figure figure;
    // Tail tip, hips, chest, neck, and into the head.
    figure.sweeps.push_back(Tube({{0.0f, 1.05f, -1.85f}, {0.0f, 1.12f, -1.4f}, {0.0f, 1.22f, -0.9f},
                                  {0.0f, 1.32f, -0.4f}, {0.0f, 1.4f, 0.05f}, {0.0f, 1.47f, 0.45f},
                                  {0.0f, 1.72f, 0.78f}, {0.0f, 2.0f, 0.98f}, {0.0f, 2.12f, 1.05f}},
                                 {0.0f, 0.09f, 0.19f, 0.33f, 0.45f, 0.42f, 0.27f, 0.19f, 0.0f},
                                 {0.0f, 0.08f, 0.17f, 0.29f, 0.38f, 0.35f, 0.23f, 0.17f, 0.0f}, DOWN,
                                 Scaled(48, detail, 8), Scaled(80, detail, 16), TREX_BODY));
    figure.sweeps.push_back(Ellipsoid(HEAD_CENTRE, FORWARD, HEAD_HALF_LENGTH, HEAD_HEIGHT, HEAD_WIDTH, DOWN,
                                      Scaled(40, detail, 8), Scaled(28, detail, 6), TREX_HEAD));
    // The axis tilts down towards the front, which opens the mouth: the jaw's tip is near y 1.90,
    // below its centre at 2.02.
    figure.sweeps.push_back(Ellipsoid({0.0f, 2.02f, 1.17f}, Normalize({0.0f, -0.3f, 1.0f}), 0.42f, 0.11f, 0.17f,
                                      DOWN, Scaled(32, detail, 8), Scaled(20, detail, 6), TREX_JAW));
    AddLeg(figure, -1.0f, detail);
    AddLeg(figure, 1.0f, detail);
    if (spare > 0) {
        AddTeeth(figure, spare);
    }
    return figure;
}

// Sweeps along z start their seam (s = 0) at the belly; s = 0.5 is the spine.
Rgb Skin(float s, float t, uint32_t seed) {
    float mottle = ValueNoise(s * 40.0f, t * 40.0f, seed);
    Rgb colour = ScaleRgb(SCALES, 0.85f + 0.3f * mottle);
    // WrappedDistance counts across the seam, so s = 0.95 is 0.05 from the belly line and the pale
    // band runs over the seam evenly.
    float belly = 1.0f - SmoothStep(0.1f, 0.22f, WrappedDistance(s, 0.0f));
    return MixRgb(colour, BELLY, belly * 0.85f);
}

Rgb PaintTrexTile(int tile, float s, float t) {
    switch (tile) {
    case TREX_BODY: {
        Rgb colour = Skin(s, t, 1);
        float back = 1.0f - SmoothStep(0.12f, 0.3f, WrappedDistance(s, 0.5f));
        // The cosine peaks 14 times along t, one period being about 0.071: a stripe at t = 0, bare
        // skin at 0.036. The back factor fades the stripes out by 0.3 from the spine.
        float stripe = SmoothStep(0.2f, 0.6f, std::cos(t * 2.0f * PI * 14.0f));
        return MixRgb(colour, STRIPE, back * stripe * 0.8f);
    }
    case TREX_HEAD: {
        Rgb colour = Skin(s, t, 2);
        float nostril = 0.0f;
        for (float side : {-1.0f, 1.0f}) {
            nostril = std::max(nostril, Disc(s, t, 0.5f + side * 0.05f, 0.93f, 0.018f, 0.008f));
        }
        return MixRgb(colour, {0.08f, 0.08f, 0.06f}, nostril);
    }
    case TREX_JAW: {
        // The inside of the open mouth faces up: pink around the spine line of the jaw.
        Rgb colour = Skin(s, t, 3);
        float mouth = 1.0f - SmoothStep(0.14f, 0.17f, WrappedDistance(s, 0.5f));
        return MixRgb(colour, {0.78f, 0.33f, 0.36f}, mouth * SmoothStep(0.15f, 0.25f, t));
    }
    case TREX_EYE: {
        // The pole at t = 1 looks sideways out of the head.
        // Its vertical slit pupil: points whose sideways distance from the up-down plane is small.
        Rgb colour = MixRgb({0.95f, 0.92f, 0.85f}, {0.95f, 0.72f, 0.10f}, SmoothStep(0.55f, 0.6f, t));
        // The seam points up, so the sine is 0 at s = 0 and 0.5, the upper and lower meridians,
        // and the factor 1 - t narrows the distance towards the pole. At t = 0.9 and s = 0.25 it
        // is 0.1, well outside the slit.
        float offPlane = std::fabs(std::sin(s * 2.0f * PI)) * (1.0f - t);
        float slit = (1.0f - SmoothStep(0.01f, 0.018f, offPlane)) * SmoothStep(0.7f, 0.75f, t);
        return MixRgb(colour, {0.05f, 0.04f, 0.02f}, slit);
    }
    case TREX_TOOTH:
        return MixRgb({0.95f, 0.93f, 0.85f}, {0.80f, 0.76f, 0.62f}, 1.0f - t);
    // Limb sweeps have their seams at the back, top or bottom, so a belly band placed by s would
    // land differently on each; they get mottling alone.
    default:
        return ScaleRgb(SCALES, 0.8f + 0.35f * ValueNoise(s * 40.0f, t * 40.0f, 4));
    }
}

}  // namespace

TexturedModel MakeTrex() {
    // Every tooth, on both sides, needs three triangles at least.
    Figure figure = FitFigure(TrexFigure, TREX_TRIANGLES, 3 * 2 * int(std::size(TOOTH_POSITIONS)));
    Mesh mesh = BuildMesh(figure, [](int tile) { return TileRect(TREX_ATLAS, tile); });
    StandOnGround(mesh);
    return {mesh, PaintAtlas(TREX_ATLAS, PaintTrexTile, IDENTITY_UV_MAP)};
}
