// The frog: a low-poly sitting frog with bulging eyes, folded back legs and webbed feet. Its
// table sizes, bounds and texture coordinate ranges are fixed, so it is built to fit them exactly.
#include "models.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

enum FrogTile { FIRST_FROG_TILE = 0, FROG_SKIN = 0, FROG_EYE, FROG_LEG, FROG_FOOT, NUM_FROG_TILES };

const AtlasLayout FROG_ATLAS = {MODEL_TEXTURE_SIZE, 2, 8};

struct Range {
    float low, high;
};

// The bounds the program's frog keeps.
constexpr Range FROG_X = {-3.0624f, 3.0624f};
constexpr Range FROG_Y = {0.0f, 2.0647f};
constexpr Range FROG_Z = {-3.5506f, 3.1039f};
constexpr Range FROG_U = {0.0064f, 0.5710f};
constexpr Range FROG_V = {0.0210f, 1.0f};

constexpr Rgb FROG_GREEN = {0.32f, 0.62f, 0.18f};
constexpr Rgb DARK_GREEN = {0.12f, 0.30f, 0.08f};
constexpr Rgb CREAM = {0.93f, 0.90f, 0.60f};

// Tessellations are chosen by hand: together they make exactly 496 triangles. Limbs are tapered
// cylinders rather than capsules, since capsules this coarse end in spikes.
void AddLegs(Figure& figure, float side) {
    figure.sweeps.push_back(
        Cylinder({side * 0.95f, 0.78f, -1.25f}, {side * 2.55f, 0.6f, -0.6f}, 0.42f, 0.3f, UP, 6, FROG_LEG, -1));
    figure.sweeps.push_back(
        Cylinder({side * 2.6f, 0.55f, -0.65f}, {side * 1.75f, 0.25f, -2.35f}, 0.28f, 0.17f, UP, 6, FROG_LEG, -1));
    figure.sweeps.push_back(Ellipsoid({side * 2.2f, 0.09f, -2.8f}, Normalize({side * 0.45f, 0.0f, -0.9f}), 0.8f,
                                      0.09f, 0.55f, UP, 4, 4, FROG_FOOT));
    figure.sweeps.push_back(
        Cylinder({side * 0.9f, 0.85f, 1.25f}, {side * 1.4f, 0.12f, 2.25f}, 0.22f, 0.13f, UP, 5, FROG_LEG, -1));
    figure.sweeps.push_back(Ellipsoid({side * 1.5f, 0.06f, 2.6f}, Normalize({side * 0.35f, 0.0f, 0.95f}), 0.55f,
                                      0.06f, 0.42f, UP, 4, 4, FROG_FOOT));
    figure.sweeps.push_back(Ellipsoid({side * 0.75f, 1.6f, 1.45f}, Normalize({side * 0.8f, 0.5f, 0.35f}), 0.42f,
                                      0.42f, 0.42f, UP, 8, 4, FROG_EYE));
}

Figure FrogFigure() {
    Figure figure;
    // Rump to snout, flattened and widest behind the head.
    figure.sweeps.push_back(Tube({{0.0f, 0.75f, -1.7f}, {0.0f, 0.95f, -1.2f}, {0.0f, 1.15f, -0.3f},
                                  {0.0f, 1.2f, 0.6f}, {0.0f, 1.1f, 1.5f}, {0.0f, 0.9f, 2.3f}, {0.0f, 0.75f, 2.75f}},
                                 {0.0f, 0.55f, 0.8f, 0.75f, 0.6f, 0.4f, 0.0f},
                                 {0.0f, 0.9f, 1.35f, 1.35f, 1.2f, 0.8f, 0.0f}, DOWN, 12, 8, FROG_SKIN));
    AddLegs(figure, -1.0f);
    AddLegs(figure, 1.0f);
    return figure;
}

Range Bounds(const std::vector<ModelVertex>& vertices, float (*get)(const ModelVertex&)) {
    Range range = {get(vertices.front()), get(vertices.front())};
    for (const ModelVertex& vertex : vertices) {
        range.low = std::min(range.low, get(vertex));
        range.high = std::max(range.high, get(vertex));
    }
    return range;
}

// Maps `from` onto `to` as value * scale + offset.
struct Affine {
    float scale, offset;
};

Affine AffineBetween(Range from, Range to) {
    float scale = (to.high - to.low) / (from.high - from.low);
    return {scale, to.low - from.low * scale};
}

// The figure is modelled close to the frog's bounds; this stretches it onto them exactly. The
// model is mirror-symmetric, so x only scales.
void FitBounds(Mesh& mesh) {
    Range x = Bounds(mesh.vertices, [](const ModelVertex& v) { return v.position.x; });
    Range y = Bounds(mesh.vertices, [](const ModelVertex& v) { return v.position.y; });
    Range z = Bounds(mesh.vertices, [](const ModelVertex& v) { return v.position.z; });
    float scaleX = FROG_X.high / std::max(-x.low, x.high);
    Affine mapY = AffineBetween(y, FROG_Y);
    Affine mapZ = AffineBetween(z, FROG_Z);
    for (ModelVertex& vertex : mesh.vertices) {
        vertex.position = {vertex.position.x * scaleX, vertex.position.y * mapY.scale + mapY.offset,
                           vertex.position.z * mapZ.scale + mapZ.offset};
        // Normals transform with the inverse of the stretch.
        vertex.normal = Normalize({vertex.normal.x / scaleX, vertex.normal.y / mapY.scale, vertex.normal.z / mapZ.scale});
    }
}

UvMap FitTextureCoordinates(Mesh& mesh) {
    Affine mapU = AffineBetween(Bounds(mesh.vertices, [](const ModelVertex& v) { return v.u; }), FROG_U);
    Affine mapV = AffineBetween(Bounds(mesh.vertices, [](const ModelVertex& v) { return v.v; }), FROG_V);
    for (ModelVertex& vertex : mesh.vertices) {
        vertex.u = std::clamp(vertex.u * mapU.scale + mapU.offset, FROG_U.low, FROG_U.high);
        vertex.v = std::clamp(vertex.v * mapV.scale + mapV.offset, FROG_V.low, FROG_V.high);
    }
    return {mapU.scale, mapU.offset, mapV.scale, mapV.offset};
}

// Gives triangles their own flat-shaded corners, limbs first (they come last in the mesh), until
// the mesh has exactly `vertexTarget` vertices: the frog's table size, and a faceted low-poly look.
void FacetUntil(Mesh& mesh, uint32_t vertexTarget) {
    std::vector<int> uses(mesh.vertices.size(), 0);
    for (uint16_t index : mesh.indices) {
        uses[index] += 1;
    }
    for (size_t first = mesh.indices.size(); first >= 3 && mesh.vertices.size() < vertexTarget; first -= 3) {
        uint16_t* pCorners = &mesh.indices[first - 3];
        Vec3 a = mesh.vertices[pCorners[0]].position;
        Vec3 faceNormal = Normalize(Cross(mesh.vertices[pCorners[1]].position - a, mesh.vertices[pCorners[2]].position - a));
        for (int corner = 0; corner < 3; ++corner) {
            uint16_t index = pCorners[corner];
            if (uses[index] == 1) {
                mesh.vertices[index].normal = faceNormal;
            } else if (mesh.vertices.size() < vertexTarget) {
                ModelVertex copy = mesh.vertices[index];
                copy.normal = faceNormal;
                uses[index] -= 1;
                uses.push_back(1);
                pCorners[corner] = uint16_t(mesh.vertices.size());
                mesh.vertices.push_back(copy);
            }
        }
    }
    if (mesh.vertices.size() != vertexTarget) {
        throw std::runtime_error("the frog cannot be faceted to its vertex count");
    }
}

// The table is written with six decimals; rounding here keeps the mesh identical to the table.
void RoundToTablePrecision(Mesh& mesh) {
    auto round = [](float& value) { value = float(std::round(double(value) * 1e6) / 1e6); };
    for (ModelVertex& vertex : mesh.vertices) {
        for (float* pValue : {&vertex.position.x, &vertex.position.y, &vertex.position.z, &vertex.normal.x,
                              &vertex.normal.y, &vertex.normal.z, &vertex.u, &vertex.v}) {
            round(*pValue);
        }
    }
}

// Sweeps along z have the belly at s = 0 and the spine at s = 0.5; t runs from rump to snout.
Rgb PaintFrogSkin(float s, float t) {
    float spots = SmoothStep(0.62f, 0.7f, ValueNoise(s * 14.0f, t * 9.0f, 21));
    Rgb colour = MixRgb(FROG_GREEN, DARK_GREEN, spots * 0.8f);
    float belly = 1.0f - SmoothStep(0.14f, 0.2f, WrappedDistance(s, 0.0f));
    colour = MixRgb(colour, CREAM, belly);
    float mouth = (1.0f - SmoothStep(0.006f, 0.014f, std::fabs(WrappedDistance(s, 0.0f) - 0.22f))) *
                  SmoothStep(0.78f, 0.82f, t);
    colour = MixRgb(colour, {0.15f, 0.12f, 0.05f}, mouth);
    for (float side : {-1.0f, 1.0f}) {
        colour = MixRgb(colour, {0.05f, 0.08f, 0.03f}, Disc(s, t, 0.5f + side * 0.035f, 0.95f, 0.012f, 0.006f));
    }
    return colour;
}

Rgb PaintFrogTile(int tile, float s, float t) {
    switch (tile) {
    case FROG_SKIN:
        return PaintFrogSkin(s, t);
    case FROG_EYE: {
        // The pole at t = 1 looks outwards; a wide black pupil in a golden iris.
        Rgb colour = MixRgb(FROG_GREEN, {0.90f, 0.70f, 0.12f}, SmoothStep(0.5f, 0.56f, t));
        return MixRgb(colour, {0.03f, 0.03f, 0.02f}, SmoothStep(0.8f, 0.84f, t));
    }
    case FROG_LEG: {
        float bands = SmoothStep(0.3f, 0.8f, std::cos(t * 2.0f * PI * 3.0f));
        Rgb colour = MixRgb(FROG_GREEN, DARK_GREEN, bands * 0.7f);
        return MixRgb(colour, CREAM, 1.0f - SmoothStep(0.15f, 0.22f, WrappedDistance(s, 0.5f)));
    }
    default: {
        float toes = SmoothStep(0.6f, 0.9f, std::cos(s * 2.0f * PI * 4.0f)) * SmoothStep(0.4f, 0.8f, t);
        return MixRgb({0.55f, 0.72f, 0.28f}, DARK_GREEN, toes * 0.6f);
    }
    }
}

}  // namespace

TexturedModel MakeFrog() {
    Mesh mesh = BuildMesh(FrogFigure(), [](int tile) { return TileRect(FROG_ATLAS, tile); });
    if (mesh.indices.size() != 3 * FROG_TRIANGLES) {
        throw std::runtime_error("the frog's parts do not add up to its triangle count");
    }
    FitBounds(mesh);
    UvMap uvMap = FitTextureCoordinates(mesh);
    FacetUntil(mesh, FROG_VERTICES);
    RoundToTablePrecision(mesh);
    return {mesh, PaintAtlas(FROG_ATLAS, PaintFrogTile, uvMap)};
}
