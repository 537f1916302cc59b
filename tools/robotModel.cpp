// The robot: a boxy tin robot with a chest gauge, round joints, claw hands, glowing eyes and
// antennae.
#include "models.h"

#include <algorithm>
#include <cmath>

namespace {

// The values select both the atlas rectangle a part is mapped to and the case that paints it.
// ROBOT_PLATE repeats the 0 of FIRST_ROBOT_TILE, so ROBOT_DARK is 1 and NUM_ROBOT_TILES is 9.
enum RobotTile {
    FIRST_ROBOT_TILE = 0,
    ROBOT_PLATE = 0,
    ROBOT_DARK,
    ROBOT_JOINT,
    ROBOT_CHEST,
    ROBOT_FACE,
    ROBOT_EYE,
    ROBOT_GAUGE,
    ROBOT_LAMP,
    ROBOT_LIMB,
    NUM_ROBOT_TILES
};

const AtlasLayout ROBOT_ATLAS = {MODEL_TEXTURE_SIZE, 4, 6};

constexpr Rgb STEEL = {0.62f, 0.66f, 0.72f};
constexpr Rgb DARK_STEEL = {0.30f, 0.32f, 0.36f};
constexpr Rgb BRASS = {0.80f, 0.62f, 0.25f};
constexpr Rgb TEAL = {0.15f, 0.55f, 0.60f};

Sweep Ball(Vec3 centre, float radius, int segments, int rings, int tile) {
    return Ellipsoid(centre, UP, radius, radius, radius, BACK, segments, rings, tile);
}

// Builds one leg, one arm and the head-side details for side -1 or 1. Each x is multiplied by
// side, so the two calls give mirrored parts. Neighbouring parts overlap rather than meet edge to
// edge, which hides the joints between them.
void AddLimbs(Figure& figure, float side, float detail) {
    int segments = Scaled(40, detail, 8);
    int ballSegments = Scaled(36, detail, 8);
    int ballRings = Scaled(18, detail, 6);
    int boxDivisions = Scaled(8, detail, 1);
    float legX = side * 0.3f;
    figure.boxes.push_back(MakeBox({legX, 0.1f, 0.08f}, {0.17f, 0.1f, 0.28f}, FORWARD, boxDivisions, ROBOT_DARK, -1));
    figure.sweeps.push_back(Ball({legX, 0.25f, 0.0f}, 0.1f, ballSegments, ballRings, ROBOT_JOINT));
    // The shin's axis ends at y 0.72 inside the knee ball, which reaches down to 0.63 (0.78 -
    // 0.15). The limb cylinders pass -1 where the eye and ear name a tile for their visible ends.
    figure.sweeps.push_back(Cylinder({legX, 0.27f, 0.0f}, {legX, 0.72f, 0.0f}, 0.12f, 0.135f, BACK, segments,
                                     ROBOT_LIMB, -1));
    figure.sweeps.push_back(Ball({legX, 0.78f, 0.0f}, 0.15f, ballSegments, ballRings, ROBOT_JOINT));
    figure.sweeps.push_back(Cylinder({legX, 0.84f, 0.0f}, {side * 0.28f, 1.24f, 0.0f}, 0.14f, 0.16f, BACK, segments,
                                     ROBOT_LIMB, -1));
    figure.sweeps.push_back(Ball({side * 0.68f, 2.1f, 0.0f}, 0.17f, ballSegments, ballRings, ROBOT_JOINT));
    figure.sweeps.push_back(Cylinder({side * 0.69f, 2.0f, 0.0f}, {side * 0.72f, 1.62f, 0.02f}, 0.11f, 0.1f, BACK,
                                     segments, ROBOT_LIMB, -1));
    figure.sweeps.push_back(Ball({side * 0.72f, 1.56f, 0.03f}, 0.12f, ballSegments, ballRings, ROBOT_JOINT));
    Vec3 wrist = {side * 0.75f, 1.12f, 0.16f};
    figure.sweeps.push_back(Cylinder({side * 0.72f, 1.52f, 0.05f}, wrist, 0.1f, 0.09f, BACK, segments, ROBOT_LIMB,
                                     -1));
    figure.sweeps.push_back(Ball(wrist, 0.1f, ballSegments, ballRings, ROBOT_DARK));
    for (float finger : {-1.0f, 1.0f}) {
        // Each knuckle is about 0.085 from the wrist, inside the ball of radius 0.1, so the finger
        // grows out of it. The finger term spreads the tips to 0.11 before and behind the wrist.
        Vec3 knuckle = wrist + Vec3{0.0f, -0.06f, finger * 0.06f};
        figure.sweeps.push_back(Capsule(knuckle, knuckle + Vec3{side * 0.02f, -0.14f, finger * 0.05f}, 0.04f, 0.03f,
                                        BACK, Scaled(16, detail, 6), Scaled(12, detail, 4), ROBOT_DARK));
    }
    // Head-side details: an eye and an ear.
    Vec3 eye = {side * 0.14f, 2.68f, 0.27f};
    figure.sweeps.push_back(Cylinder(eye, eye + Vec3{0.0f, 0.0f, 0.08f}, 0.08f, 0.08f, UP, segments, ROBOT_DARK,
                                     ROBOT_EYE));
    Vec3 ear = {side * 0.33f, 2.62f, 0.0f};
    figure.sweeps.push_back(Cylinder(ear, ear + Vec3{side * 0.09f, 0.0f, 0.0f}, 0.1f, 0.08f, UP, segments,
                                     ROBOT_JOINT, ROBOT_GAUGE));
}

// FitFigure gets this function as a callback. The parts outside the spare branch depend on detail
// alone; spare is a number of triangles for the antennae, and at 0 they are left out.
Figure RobotFigure(float detail, int spare) {
    Figure figure;
    int boxDivisions = Scaled(8, detail, 1);
    int segments = Scaled(40, detail, 8);
    figure.boxes.push_back(MakeBox({0.0f, 1.3f, 0.0f}, {0.4f, 0.12f, 0.25f}, FORWARD, boxDivisions, ROBOT_DARK, -1));
    figure.boxes.push_back(
        MakeBox({0.0f, 1.82f, 0.0f}, {0.55f, 0.42f, 0.33f}, FORWARD, boxDivisions, ROBOT_PLATE, ROBOT_CHEST));
    figure.sweeps.push_back(
        Cylinder({0.0f, 1.93f, 0.32f}, {0.0f, 1.93f, 0.38f}, 0.13f, 0.12f, UP, segments, ROBOT_JOINT, ROBOT_GAUGE));
    figure.sweeps.push_back(Cylinder({0.0f, 2.23f, 0.0f}, {0.0f, 2.4f, 0.0f}, 0.11f, 0.11f, BACK, segments,
                                     ROBOT_JOINT, -1));
    figure.boxes.push_back(
        MakeBox({0.0f, 2.62f, 0.0f}, {0.34f, 0.25f, 0.28f}, FORWARD, boxDivisions, ROBOT_PLATE, ROBOT_FACE));
    Vec3 lamp = {0.0f, 3.1f, 0.0f};
    figure.sweeps.push_back(Ball(lamp, 0.06f, Scaled(24, detail, 8), Scaled(12, detail, 4), ROBOT_LAMP));
    AddLimbs(figure, -1.0f, detail);
    AddLimbs(figure, 1.0f, detail);
    if (spare > 0) {
        // Three thin antennae, their open bases inside the head: one up to the lamp, one out of each ear.
        std::vector<int> shares = SplitEvenly(spare, 3);
        // The tip is the lamp's centre, so the ball of radius 0.06 covers the point. Each antenna
        // gets its own share: a spare of 9 becomes 3, 3 and 3.
        figure.sweeps.push_back(Spike({0.0f, 2.8f, 0.0f}, lamp, 0.025f, BACK, shares[0], ROBOT_PLATE));
        figure.sweeps.push_back(Spike({-0.35f, 2.62f, 0.0f}, {-0.62f, 2.9f, 0.0f}, 0.02f, BACK, shares[1], ROBOT_PLATE));
        figure.sweeps.push_back(Spike({0.35f, 2.62f, 0.0f}, {0.62f, 2.9f, 0.0f}, 0.02f, BACK, shares[2], ROBOT_PLATE));
    }
    return figure;
}

// Brushed metal with a panel line along the tile's border and a rivet in each corner.
Rgb Plate(Rgb base, float s, float t, uint32_t seed) {
    // The noise runs through 90 units down the tile but only 4 across it, which draws it out into
    // streaks along s.
    float brushed = 0.9f + 0.1f * ValueNoise(s * 4.0f, t * 90.0f, seed);
    Rgb colour = ScaleRgb(base, brushed);
    float edge = std::min(std::min(s, 1.0f - s), std::min(t, 1.0f - t));
    // edge is the distance to the nearest border, from 0 to 0.5. The line is fully dark up to 0.02
    // and gone from 0.035; at 0.03 about a quarter of the dark colour is left.
    colour = MixRgb(colour, ScaleRgb(base, 0.55f), 1.0f - SmoothStep(0.02f, 0.035f, edge));
    for (float cs : {0.08f, 0.92f}) {
        for (float ct : {0.08f, 0.92f}) {
            colour = MixRgb(colour, ScaleRgb(base, 1.25f), Disc(s, t, cs, ct, 0.025f, 0.01f));
        }
    }
    return colour;
}

Rgb Chest(float s, float t) {
    Rgb colour = Plate(STEEL, s, t, 3);
    // A row of indicator lights above the gauge and a vent grille below it.
    const Rgb lights[] = {{0.95f, 0.2f, 0.15f}, {0.98f, 0.85f, 0.2f}, {0.25f, 0.9f, 0.3f}};
    for (int i = 0; i < 3; ++i) {
        colour = MixRgb(colour, lights[i], Disc(s, t, 0.35f + 0.15f * float(i), 0.14f, 0.045f, 0.012f));
    }
    // Three masks are multiplied: slots, a band in t and a width limit in s. The sine is 0 at
    // every 0.05 of t, so dark slots fall at 0.75, 0.80, 0.85 and 0.90, while at 0.775 it peaks
    // and the plate shows.
    float grille = (1.0f - SmoothStep(0.25f, 0.45f, std::fabs(std::sin(t * PI * 20.0f)))) *
                   SmoothStep(0.72f, 0.73f, t) * (1.0f - SmoothStep(0.9f, 0.91f, t)) *
                   (1.0f - SmoothStep(0.29f, 0.3f, std::fabs(s - 0.5f)));
    return MixRgb(colour, ScaleRgb(DARK_STEEL, 0.6f), grille);
}

Rgb Face(float s, float t) {
    Rgb colour = Plate(STEEL, s, t, 5);
    // A mouth of teeth-like slots under the eyes.
    float mouthBox = SmoothStep(0.66f, 0.67f, t) * (1.0f - SmoothStep(0.82f, 0.83f, t)) *
                     (1.0f - SmoothStep(0.27f, 0.28f, std::fabs(s - 0.5f)));
    // The sine is 0 at s = 0.5 and at every 1/14 to either side, giving dark gaps; between them,
    // as at s = 0.536, it peaks and a light tooth shows.
    float slots = SmoothStep(0.2f, 0.5f, std::fabs(std::sin((s - 0.5f) * PI * 14.0f)));
    return MixRgb(colour, MixRgb(ScaleRgb(DARK_STEEL, 0.5f), {0.9f, 0.9f, 0.85f}, slots * 0.6f), mouthBox);
}

Rgb PaintRobotTile(int tile, float s, float t) {
    switch (tile) {
    case ROBOT_DARK:
        return Plate(DARK_STEEL, s, t, 2);
    case ROBOT_JOINT:
        return ScaleRgb(BRASS, 0.85f + 0.15f * ValueNoise(s * 30.0f, t * 30.0f, 9));
    case ROBOT_CHEST:
        return Chest(s, t);
    case ROBOT_FACE:
        return Face(s, t);
    case ROBOT_EYE: {
        float glow = 1.0f - SmoothStep(0.0f, 0.5f, std::hypot(s - 0.5f, t - 0.5f));
        return MixRgb({0.05f, 0.25f, 0.3f}, {0.7f, 1.0f, 1.0f}, glow);
    }
    case ROBOT_GAUGE: {
        float radius = std::hypot(s - 0.5f, t - 0.5f);
        Rgb colour = MixRgb({0.95f, 0.93f, 0.85f}, DARK_STEEL, SmoothStep(0.4f, 0.42f, radius));
        for (int tick = 0; tick < 12; ++tick) {
            float angle = 2.0f * PI * float(tick) / 12.0f;
            float tickS = 0.5f + 0.33f * std::cos(angle), tickT = 0.5f + 0.33f * std::sin(angle);
            colour = MixRgb(colour, DARK_STEEL, Disc(s, t, tickS, tickT, 0.025f, 0.01f));
        }
        // The needle: close to the segment from the centre towards the upper right.
        float along = std::clamp((s - 0.5f) * 0.6f - (t - 0.5f) * 0.8f, 0.0f, 0.3f);
        // The direction (0.6, -0.8) has length 1, so the dot product is directly the distance
        // along the needle, clamped to its length of 0.3. What remains is the distance to the
        // nearest needle point; the tip lies at (0.68, 0.26).
        float needle = std::hypot(s - 0.5f - 0.6f * along, t - 0.5f + 0.8f * along);
        return MixRgb(colour, {0.85f, 0.1f, 0.1f}, 1.0f - SmoothStep(0.012f, 0.024f, needle));
    }
    case ROBOT_LAMP:
        return MixRgb({1.0f, 0.25f, 0.15f}, {1.0f, 0.85f, 0.7f}, Disc(s, t, 0.5f, 0.7f, 0.12f, 0.08f));
    case ROBOT_LIMB: {
        // This depends on t alone, so the ribs ring the limb; the sine is 0 at each sixth of t and
        // leaves a dark groove there.
        float ribs = SmoothStep(0.3f, 0.7f, std::fabs(std::sin(t * PI * 6.0f)));
        return MixRgb(ScaleRgb(TEAL, 0.7f), TEAL, ribs);
    }
    default:
        return Plate(STEEL, s, t, 1);
    }
}

}  // namespace

// Geometry and texture are made separately and agree only through the tile numbers and the layout,
// so TileRect and PaintAtlas must be given the same atlas.
TexturedModel MakeRobot() {
    // Three antennae of three triangles at least.
    Figure figure = FitFigure(RobotFigure, ROBOT_TRIANGLES, 9);
    Mesh mesh = BuildMesh(figure, [](int tile) { return TileRect(ROBOT_ATLAS, tile); });
    StandOnGround(mesh);
    return {mesh, PaintAtlas(ROBOT_ATLAS, PaintRobotTile, IDENTITY_UV_MAP)};
}
