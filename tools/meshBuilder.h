// Figures built from simple solids: swept sections (ellipsoids, capsules, cylinders, tubes, cones)
// and boxes, each mapped onto one tile of its model's texture atlas.
#pragma once

#include "geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

// One vertex in the program's model layout: position, normal, u, v (8 floats, 32 bytes).
struct ModelVertex {
    Vec3 position;
    Vec3 normal;
    float u, v;
};

struct Mesh {
    std::vector<ModelVertex> vertices;
    std::vector<uint16_t> indices;
};

struct UvRect {
    float u0, v0, u1, v1;
};

// The cross-section of a sweep at one point of its path: an ellipse around centre whose
// radiusA lies along the sweep's up direction and radiusB across it.
struct Section {
    Vec3 centre;
    float radiusA;
    float radiusB;
};

enum SweepEnd {
    FIRST_SWEEP_END = 0,
    END_POLE = 0,  // the surface closes in a point (spheres, rounded or pointed ends)
    END_FLAT,      // a flat disc closes the end with a hard edge (cylinders)
    END_OPEN,      // left open: only for ends buried inside another solid
    NUM_SWEEP_ENDS
};

// A surface swept along a path: texture s runs around the section, t along the path.
struct Sweep {
    std::function<Section(float t)> section;
    Vec3 up;       // the section's first axis leans this way; the texture seam (s = 0) faces it
    int segments;  // around
    int rings;     // along
    SweepEnd start;
    SweepEnd end;
    int tile;
    int capTile;   // tile the flat ends show as a disc; -1 stretches the side's edge over them
};

struct Box {
    Vec3 centre;
    Vec3 axisX, axisY, axisZ;  // orthonormal and right-handed
    Vec3 halfSize;             // along axisX, axisY, axisZ
    int divisions[3];          // quads along each axis
    int tile;
    int frontTile;             // tile of the +axisZ face, which faces the viewer
};

struct Figure {
    std::vector<Sweep> sweeps;
    std::vector<Box> boxes;
};

// Tile number -> texture coordinates of that tile's painted interior.
using TileRects = std::function<UvRect(int tile)>;

// Shapes used by the figures. Segments and rings are the tessellation; every part is closed
// and faces outwards unless it says otherwise.
Sweep Ellipsoid(Vec3 centre, Vec3 axis, float halfLength, float radiusA, float radiusB, Vec3 up,
                int segments, int rings, int tile);
Sweep Capsule(Vec3 from, Vec3 to, float radiusFrom, float radiusTo, Vec3 up, int segments, int rings,
              int tile);
Sweep Cylinder(Vec3 from, Vec3 to, float radiusFrom, float radiusTo, Vec3 up, int segments, int tile,
               int capTile);
// A spline tube through the points (Catmull-Rom), closing in points at both ends.
Sweep Tube(std::vector<Vec3> points, std::vector<float> radiiA, std::vector<float> radiiB, Vec3 up,
           int segments, int rings, int tile);
// A pointed cone of exactly `triangles` triangles with an open base that must be buried in another
// solid; figures use it to spend the last triangles of their exact budget.
Sweep Spike(Vec3 base, Vec3 tip, float radius, Vec3 up, int triangles, int tile);
Box MakeBox(Vec3 centre, Vec3 halfSize, Vec3 forward, int divisionsPerUnit, int tile, int frontTile);

uint32_t TriangleCount(const Sweep& sweep);
uint32_t TriangleCount(const Box& box);
uint32_t TriangleCount(const Figure& figure);

// Throws std::runtime_error when a closed part turns out inside out or the mesh outgrows
// 16-bit indices.
Mesh BuildMesh(const Figure& figure, const TileRects& tileRects);

// Lifts the mesh so that its lowest point stands on y = 0.
void StandOnGround(Mesh& mesh);

// Tessellation for a level of detail, never below `minimum`.
int Scaled(float base, float detail, int minimum);

// Finds the level of detail whose figure, plus `spareMinimum` or more triangles handed to its
// filler parts, has exactly `targetTriangles` triangles. makeFigure(detail, spare) must add filler
// parts of exactly `spare` triangles, and none for spare = 0.
Figure FitFigure(const std::function<Figure(float detail, int spare)>& makeFigure, uint32_t targetTriangles,
                 int spareMinimum);

// `total` split into `parts` near-equal whole shares.
std::vector<int> SplitEvenly(int total, int parts);
