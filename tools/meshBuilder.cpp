/*
 * Turns swept solids and boxes into one indexed triangle mesh with normals and atlas coordinates,
 * and tunes tessellation until a figure has an exact triangle count. The shape functions only
 * describe a part, a sweep by a closure that yields its cross-section; vertices appear when
 * BuildMesh runs. Each sweep then goes through SweepFrames for orientation, MakeSurface for shared
 * points and smooth normals, and AddSweep for the vertices and flat ends. ForEachSideTriangle
 * drives both the normals and the side indices, so the two agree on winding. TriangleCount
 * predicts the result without building it and FitFigure relies on that, so a change in the
 * triangles emitted must be matched there.
 */
#include "meshBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The highest index is then 65535, so the narrowing casts in AddTriangle lose nothing.
constexpr uint32_t MAX_VERTICES = 65536;  // 16-bit indices

// Only the first and last ring can be poles. Flat and open ends keep a full ring of points.
bool IsPole(const Sweep& sweep, int ring) {
    return (ring == 0 && sweep.start == END_POLE) || (ring == sweep.rings && sweep.end == END_POLE);
}

// The section at one ring, placed in space. axisA, axisB and tangent are right-handed in that
// order, and the winding of sides and flat ends depends on it.
struct SweepFrame {
    Vec3 centre;
    Vec3 axisA;  // unit, along radiusA
    Vec3 axisB;  // unit, along radiusB
    Vec3 tangent;
    float radiusA;
    float radiusB;
};

// Rotation-minimising frames: each ring's first axis is the previous one's with the tangent
// removed, so a bent tube does not twist.
std::vector<SweepFrame> SweepFrames(const Sweep& sweep) {
    // Both ends of the path count, so 4 ring steps need 5 frames, at t = 0, 0.25, 0.5, 0.75 and 1.
    // rings must be at least 1, as it is the divisor.
    std::vector<SweepFrame> frames(sweep.rings + 1);
    for (int ring = 0; ring <= sweep.rings; ++ring) {
        Section section = sweep.section(float(ring) / float(sweep.rings));
        frames[ring].centre = section.centre;
        frames[ring].radiusA = section.radiusA;
        frames[ring].radiusB = section.radiusB;
    }
    // up must not run parallel to the path's start, or removing the tangent below leaves nothing
    // to normalise.
    Vec3 previousAxis = sweep.up;
    Vec3 previousTangent = {0, 0, 0};
    for (int ring = 0; ring <= sweep.rings; ++ring) {
        // The tangent spans both neighbouring rings, and only one side at the two ends. All
        // centres must therefore be known first, hence the separate loop above.
        Vec3 ahead = frames[std::min(ring + 1, sweep.rings)].centre;
        Vec3 behind = frames[std::max(ring - 1, 0)].centre;
        Vec3 along = ahead - behind;
        // Centres that coincide give no direction, so the last good tangent carries on instead of
        // a division by almost zero.
        Vec3 tangent = Length(along) > 1e-7f ? Normalize(along) : previousTangent;
        Vec3 axisA = Normalize(previousAxis - tangent * Dot(previousAxis, tangent));
        frames[ring].tangent = tangent;
        frames[ring].axisA = axisA;
        // This order makes growing angles in RingPoint run counter-clockwise when seen from ahead,
        // looking back along the path.
        frames[ring].axisB = Cross(tangent, axisA);
        previousAxis = axisA;
        previousTangent = tangent;
    }
    return frames;
}

// segment may equal segments: the full turn lands on segment 0 again, up to rounding.
Vec3 RingPoint(const SweepFrame& frame, int segment, int segments) {
    float angle = 2.0f * PI * float(segment) / float(segments);
    return frame.centre + frame.axisA * (frame.radiusA * std::cos(angle)) +
           frame.axisB * (frame.radiusB * std::sin(angle));
}

// Index of the vertex added next.
uint32_t NextIndex(const Mesh& mesh) {
    return uint32_t(mesh.vertices.size());
}

void AddVertex(Mesh& mesh, Vec3 position, Vec3 normal, float s, float t, const UvRect& rect) {
    if (mesh.vertices.size() >= MAX_VERTICES) {
        throw std::runtime_error("mesh needs more than 65536 vertices");
    }
    mesh.vertices.push_back({position, normal, rect.u0 + s * (rect.u1 - rect.u0), rect.v0 + t * (rect.v1 - rect.v0)});
}

// Corners go in counter-clockwise order as seen from outside. The indices count from the start of
// the whole mesh, not of the part.
void AddTriangle(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c) {
    mesh.indices.push_back(uint16_t(a));
    mesh.indices.push_back(uint16_t(b));
    mesh.indices.push_back(uint16_t(c));
}

// The sweep's distinct surface points: one per pole ring, `segments` per other ring.
struct SweepSurface {
    std::vector<Vec3> points;
    // Index into points of each ring's first point. With 8 segments and a pole at the start it
    // begins 0, 1, 9.
    std::vector<int> ringStart;
    // Parallel to points.
    std::vector<Vec3> normals;
};

// The modulo folds segment == segments back onto segment 0, so both sides of the texture seam
// share one point and one normal.
int SurfaceSlot(const SweepSurface& surface, const Sweep& sweep, int segment, int ring) {
    return IsPole(sweep, ring) ? surface.ringStart[ring] : surface.ringStart[ring] + segment % sweep.segments;
}

// Calls emit(segment, ring, segment, ring, segment, ring) with the three corners of every side
// triangle, counter-clockwise seen from outside; pole rings give a fan instead of quads.
template <typename Emit>
void ForEachSideTriangle(const Sweep& sweep, Emit emit) {
    for (int ring = 0; ring < sweep.rings; ++ring) {
        for (int segment = 0; segment < sweep.segments; ++segment) {
            int next = segment + 1;
            // Each quad is split along the diagonal from (segment, ring) to (next, ring + 1). At a
            // pole this triangle's two corners on the ring would be the same point, so only the
            // other one is emitted.
            if (!IsPole(sweep, ring)) {
                emit(segment, ring, next, ring, next, ring + 1);
            }
            // The mirror case: on the last row before an end pole, this triangle would collapse
            // and the one above forms the fan.
            if (!IsPole(sweep, ring + 1)) {
                emit(segment, ring, next, ring + 1, segment, ring + 1);
            }
        }
    }
}

// Smooth normals: every surface point takes the area-weighted normal of the triangles around it,
// across the texture seam and around the poles.
SweepSurface MakeSurface(const Sweep& sweep, const std::vector<SweepFrame>& frames) {
    SweepSurface surface;
    for (int ring = 0; ring <= sweep.rings; ++ring) {
        surface.ringStart.push_back(int(surface.points.size()));
        if (IsPole(sweep, ring)) {
            surface.points.push_back(frames[ring].centre);
        } else {
            for (int segment = 0; segment < sweep.segments; ++segment) {
                surface.points.push_back(RingPoint(frames[ring], segment, sweep.segments));
            }
        }
    }
    surface.normals.assign(surface.points.size(), {0, 0, 0});
    ForEachSideTriangle(sweep, [&](int s0, int r0, int s1, int r1, int s2, int r2) {
        int a = SurfaceSlot(surface, sweep, s0, r0);
        int b = SurfaceSlot(surface, sweep, s1, r1);
        int c = SurfaceSlot(surface, sweep, s2, r2);
        // Left unnormalised on purpose: its length is twice the triangle's area, which gives the
        // area weighting when the normals are summed.
        Vec3 faceNormal = Cross(surface.points[b] - surface.points[a], surface.points[c] - surface.points[a]);
        surface.normals[a] += faceNormal;
        surface.normals[b] += faceNormal;
        surface.normals[c] += faceNormal;
    });
    for (Vec3& normal : surface.normals) {
        // Catches points whose triangles have all shrunk to nothing or whose normals cancel out,
        // before Normalize would divide by that length.
        if (Length(normal) < 1e-12f) {
            throw std::runtime_error("sweep has a surface point without area around it");
        }
        normal = Normalize(normal);
    }
    return surface;
}

// The disc gets its own vertices even where they coincide with the side's last ring, because they
// need the flat normal for a hard edge.
void AddFlatEnd(Mesh& mesh, const Sweep& sweep, const SweepFrame& frame, int ring, bool facesForward,
                const TileRects& tileRects) {
    Vec3 normal = facesForward ? frame.tangent : -frame.tangent;
    // Without a cap tile, every vertex of the disc takes the side's t at this ring, 0 or 1, so the
    // edge row of the side's tile spreads over it.
    bool ownTile = sweep.capTile >= 0;
    UvRect rect = tileRects(ownTile ? sweep.capTile : sweep.tile);
    float t = float(ring) / float(sweep.rings);
    uint32_t centre = NextIndex(mesh);
    AddVertex(mesh, frame.centre, normal, 0.5f, ownTile ? 0.5f : t, rect);
    uint32_t first = NextIndex(mesh);
    for (int segment = 0; segment <= sweep.segments; ++segment) {
        float angle = 2.0f * PI * float(segment) / float(sweep.segments);
        // With its own tile the rim traces a circle inside it: angle 0 maps to (1, 0.5), a quarter
        // turn to (0.5, 1).
        float s = ownTile ? 0.5f + 0.5f * std::cos(angle) : float(segment) / float(sweep.segments);
        float discT = ownTile ? 0.5f + 0.5f * std::sin(angle) : t;
        AddVertex(mesh, RingPoint(frame, segment, sweep.segments), normal, s, discT, rect);
    }
    for (int segment = 0; segment < sweep.segments; ++segment) {
        // Ring points run counter-clockwise around the tangent, so the disc at the start, seen
        // from behind, needs the reverse order.
        if (facesForward) {
            AddTriangle(mesh, centre, first + segment, first + segment + 1);
        } else {
            AddTriangle(mesh, centre, first + segment + 1, first + segment);
        }
    }
}

// Surface points are shared to smooth the normals, but a vertex holds only one texture coordinate,
// so points are copied here for each coordinate they need.
void AddSweep(Mesh& mesh, const Sweep& sweep, const TileRects& tileRects) {
    std::vector<SweepFrame> frames = SweepFrames(sweep);
    SweepSurface surface = MakeSurface(sweep, frames);
    UvRect rect = tileRects(sweep.tile);
    // Seam and pole points get one vertex per texture coordinate they show.
    std::vector<uint32_t> ringFirstVertex;
    for (int ring = 0; ring <= sweep.rings; ++ring) {
        ringFirstVertex.push_back(NextIndex(mesh));
        float t = float(ring) / float(sweep.rings);
        bool pole = IsPole(sweep, ring);
        // A full ring repeats its first point at s = 1. A pole needs one vertex per fan triangle
        // and no closing one.
        int count = pole ? sweep.segments : sweep.segments + 1;
        for (int segment = 0; segment < count; ++segment) {
            int slot = SurfaceSlot(surface, sweep, segment, ring);
            // Pole vertices sit in the middle of their segment: with 4 segments the first gets s =
            // 0.125.
            float s = pole ? (float(segment) + 0.5f) / float(sweep.segments) : float(segment) / float(sweep.segments);
            AddVertex(mesh, surface.points[slot], surface.normals[slot], s, t, rect);
        }
    }
    ForEachSideTriangle(sweep, [&](int s0, int r0, int s1, int r1, int s2, int r2) {
        // A fan triangle takes the pole vertex of its own segment.
        int fanSegment = std::min(s0, std::min(s1, s2));
        // Before an end pole the pole corner arrives as segment + 1. Used directly, it would pick
        // the neighbour's vertex, and for the last segment run past the pole's vertices.
        auto vertex = [&](int segment, int ring) {
            return ringFirstVertex[ring] + uint32_t(IsPole(sweep, ring) ? fanSegment : segment);
        };
        AddTriangle(mesh, vertex(s0, r0), vertex(s1, r1), vertex(s2, r2));
    });
    if (sweep.start == END_FLAT) {
        AddFlatEnd(mesh, sweep, frames.front(), 0, false, tileRects);
    }
    if (sweep.end == END_FLAT) {
        AddFlatEnd(mesh, sweep, frames.back(), sweep.rings, true, tileRects);
    }
}

// The axis numbers 0 to 2 index the box's axes, half sizes and divisions alike; the signs flip the
// direction.
struct BoxFace {
    int normalAxis;
    float normalSign;
    int acrossAxis;  // texture s grows along it
    float acrossSign;
    int upAxis;      // texture t shrinks along it, so painted tiles stand upright
    float upSign;
};

// Each face's (across, up, normal) is right-handed, which makes the quads counter-clockwise outside.
constexpr BoxFace BOX_FACES[6] = {
    {0, 1, 2, -1, 1, 1}, {0, -1, 2, 1, 1, 1},  {1, 1, 0, 1, 2, -1},
    {1, -1, 0, 1, 2, 1}, {2, 1, 0, 1, 1, 1},   {2, -1, 0, -1, 1, 1},
};

void AddBox(Mesh& mesh, const Box& box, const TileRects& tileRects) {
    const Vec3 axes[3] = {box.axisX, box.axisY, box.axisZ};
    const float half[3] = {box.halfSize.x, box.halfSize.y, box.halfSize.z};
    for (const BoxFace& face : BOX_FACES) {
        Vec3 normal = axes[face.normalAxis] * face.normalSign;
        Vec3 across = axes[face.acrossAxis] * face.acrossSign;
        Vec3 up = axes[face.upAxis] * face.upSign;
        int columns = box.divisions[face.acrossAxis];
        int rows = box.divisions[face.upAxis];
        // Only the +axisZ face can differ, and a negative frontTile leaves it with the common
        // tile.
        bool front = face.normalAxis == 2 && face.normalSign > 0 && box.frontTile >= 0;
        UvRect rect = tileRects(front ? box.frontTile : box.tile);
        // Faces share no vertices, which keeps the box's edges hard.
        uint32_t first = NextIndex(mesh);
        for (int row = 0; row <= rows; ++row) {
            for (int column = 0; column <= columns; ++column) {
                float s = float(column) / float(columns);
                float t = float(row) / float(rows);
                // 2s - 1 and 2t - 1 turn the range 0 to 1 into -1 to 1, so the grid reaches from
                // edge to edge of the face.
                Vec3 position = box.centre + normal * half[face.normalAxis] +
                                across * (half[face.acrossAxis] * (2.0f * s - 1.0f)) +
                                up * (half[face.upAxis] * (2.0f * t - 1.0f));
                AddVertex(mesh, position, normal, s, 1.0f - t, rect);
            }
        }
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // a is the quad's lower left corner and d the one above it. With 2 columns and
                // first = 0, row 0 and column 1 give a = 1 and d = 4, hence triangles 1, 2, 5 and
                // 1, 5, 4.
                uint32_t a = first + row * (columns + 1) + column;
                uint32_t d = a + columns + 1;
                AddTriangle(mesh, a, a + 1, d + 1);
                AddTriangle(mesh, a, d + 1, d);
            }
        }
    }
}

// A closed part wound the wrong way would vanish under back-face culling; its enclosed volume
// comes out negative, which is cheap to catch here.
void CheckFacesOutward(const Mesh& mesh, size_t firstIndex, const char* what) {
    // A closed surface has the same volume from any origin. One on the part itself keeps the
    // products small and rounding low. The part must have added at least one triangle.
    Vec3 origin = mesh.vertices[mesh.indices[firstIndex]].position;
    double volume = 0;
    for (size_t i = firstIndex; i + 2 < mesh.indices.size(); i += 3) {
        Vec3 a = mesh.vertices[mesh.indices[i]].position - origin;
        Vec3 b = mesh.vertices[mesh.indices[i + 1]].position - origin;
        Vec3 c = mesh.vertices[mesh.indices[i + 2]].position - origin;
        // Each term is six times the signed volume of a tetrahedron. The factor is left in, since
        // only the sign matters.
        volume += Dot(a, Cross(b, c));
    }
    if (volume <= 0) {
        throw std::runtime_error(std::string(what) + " faces inwards");
    }
}

// Runs over the whole mesh, so it also covers open parts, which skip the volume check.
void CheckNoZeroAreaTriangles(const Mesh& mesh) {
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        Vec3 a = mesh.vertices[mesh.indices[i]].position;
        Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
        Vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
        if (Length(Cross(b - a, c - a)) <= 1e-12f) {
            throw std::runtime_error("zero-area triangle at index " + std::to_string(i));
        }
    }
}

// capTile starts at -1; Cylinder sets it afterwards.
Sweep MakeSweep(std::function<Section(float)> section, Vec3 up, int segments, int rings, SweepEnd start,
                SweepEnd end, int tile) {
    return {std::move(section), up, segments, rings, start, end, tile, -1};
}

// Passes through p1 at f = 0 and p2 at f = 1, while p0 and p3 shape the slopes. In between it can
// overshoot both values.
float CatmullRom(float p0, float p1, float p2, float p3, float f) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * f * f +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * f * f * f);
}

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float f) {
    return {CatmullRom(p0.x, p1.x, p2.x, p3.x, f), CatmullRom(p0.y, p1.y, p2.y, p3.y, f),
            CatmullRom(p0.z, p1.z, p2.z, p3.z, f)};
}

// Spreads t from 0 to 1 evenly over the gaps between points, whatever their distances. With 5
// points, t = 0.6 gives position 2.4, so k = 2 and f = 0.4. points must not be empty.
template <typename T>
T SplineAt(const std::vector<T>& points, float t) {
    int last = int(points.size()) - 1;
    float position = t * float(last);
    // At t = 1 the position is the last point itself; staying in the last gap with f = 1 still
    // reaches it.
    int k = std::min(int(position), last - 1);
    float f = position - float(k);
    // Beyond either end the end point is repeated, as the first and last gap lack an outer
    // neighbour.
    auto at = [&](int i) { return points[std::clamp(i, 0, last)]; };
    return CatmullRom(at(k - 1), at(k), at(k + 1), at(k + 2), f);
}

}  // namespace

// t runs from the pole at -axis to the one at +axis in equal angles; t = 0.5 gives the centre with
// full radii. axis must be a unit vector for halfLength to be a true length.
Sweep Ellipsoid(Vec3 centre, Vec3 axis, float halfLength, float radiusA, float radiusB, Vec3 up, int segments,
                int rings, int tile) {
    auto section = [=](float t) {
        float latitude = PI * t;
        return Section{centre - axis * (halfLength * std::cos(latitude)), radiusA * std::sin(latitude),
                       radiusB * std::sin(latitude)};
    };
    return MakeSweep(section, up, segments, rings, END_POLE, END_POLE, tile);
}

Sweep Capsule(Vec3 from, Vec3 to, float radiusFrom, float radiusTo, Vec3 up, int segments, int rings, int tile) {
    // from and to must differ, or there is no direction to normalise.
    Vec3 axis = Normalize(to - from);
    float length = Length(to - from);
    // Length of a quarter circle. With both radii 1 and length 1 the outline measures about 1.57 +
    // 1 + 1.57 = 4.14, and t = 0.5 falls halfway along the straight part.
    float arcFrom = radiusFrom * PI * 0.5f;
    float arcTo = radiusTo * PI * 0.5f;
    float total = arcFrom + length + arcTo;
    // Rings are spread evenly over the outline: round end, straight part, round end.
    auto section = [=](float t) {
        float distance = t * total;
        // The angle grows from 0 at the tip to a quarter turn, where the centre reaches from and
        // the radius is full.
        if (distance < arcFrom) {
            float angle = distance / radiusFrom;
            float radius = radiusFrom * std::sin(angle);
            return Section{from - axis * (radiusFrom * std::cos(angle)), radius, radius};
        }
        if (distance < arcFrom + length) {
            float f = (distance - arcFrom) / length;
            float radius = radiusFrom + (radiusTo - radiusFrom) * f;
            return Section{Lerp(from, to, f), radius, radius};
        }
        // The limit keeps rounding near t = 1 from carrying the angle past the tip. radiusTo is a
        // divisor here and must be above zero.
        float angle = std::min((distance - arcFrom - length) / radiusTo, PI * 0.5f);
        float radius = radiusTo * std::cos(angle);
        return Section{to + axis * (radiusTo * std::sin(angle)), radius, radius};
    };
    return MakeSweep(section, up, segments, rings, END_POLE, END_POLE, tile);
}

// One ring step is enough because the radius changes linearly along the axis.
Sweep Cylinder(Vec3 from, Vec3 to, float radiusFrom, float radiusTo, Vec3 up, int segments, int tile, int capTile) {
    auto section = [=](float t) {
        float radius = radiusFrom + (radiusTo - radiusFrom) * t;
        return Section{Lerp(from, to, t), radius, radius};
    };
    Sweep sweep = MakeSweep(section, up, segments, 1, END_FLAT, END_FLAT, tile);
    sweep.capTile = capTile;
    return sweep;
}

Sweep Tube(std::vector<Vec3> points, std::vector<float> radiiA, std::vector<float> radiiB, Vec3 up, int segments,
           int rings, int tile) {
    // The closure owns the lists, so the sweep outlives the caller's copies. Each list is spread
    // over t on its own, so radii and points may differ in number. The spline can dip below zero
    // between small radii, hence the clamp.
    auto section = [points = std::move(points), radiiA = std::move(radiiA), radiiB = std::move(radiiB)](float t) {
        return Section{SplineAt(points, t), std::max(SplineAt(radiiA, t), 0.0f), std::max(SplineAt(radiiB, t), 0.0f)};
    };
    return MakeSweep(section, up, segments, rings, END_POLE, END_POLE, tile);
}

// With one ring step and a pole at the tip, each segment yields one triangle, so the segment count
// is the triangle count. It takes at least three to form a cone.
Sweep Spike(Vec3 base, Vec3 tip, float radius, Vec3 up, int triangles, int tile) {
    auto section = [=](float t) { return Section{Lerp(base, tip, t), radius * (1.0f - t), radius * (1.0f - t)}; };
    return MakeSweep(section, up, triangles, 1, END_OPEN, END_POLE, tile);
}

// The box stays upright: only the horizontal part of forward turns it, so forward must not be
// vertical.
Box MakeBox(Vec3 centre, Vec3 halfSize, Vec3 forward, int divisionsPerUnit, int tile, int frontTile) {
    Vec3 axisY = {0, 1, 0};
    Vec3 axisZ = Normalize(forward - axisY * Dot(forward, axisY));
    Vec3 axisX = Cross(axisY, axisZ);
    // Quads come out about 1 / divisionsPerUnit wide: a half size of 0.3 at 4 per unit gives 2.4,
    // rounded to 2. Thin sides still get one.
    auto divisions = [&](float half) { return std::max(1, int(std::lround(2.0f * half * float(divisionsPerUnit)))); };
    return {centre, axisX, axisY, axisZ, halfSize, {divisions(halfSize.x), divisions(halfSize.y), divisions(halfSize.z)},
            tile, frontTile};
}

// Must agree with ForEachSideTriangle and AddFlatEnd. A pole turns one row of quads into a fan of
// half as many triangles, and a flat end adds a disc of one per segment. 8 segments and 4 rings
// with two poles give 2 * 8 * 2 + 8 * 2 = 48.
uint32_t TriangleCount(const Sweep& sweep) {
    uint32_t poles = (sweep.start == END_POLE) + (sweep.end == END_POLE);
    uint32_t flats = (sweep.start == END_FLAT) + (sweep.end == END_FLAT);
    uint32_t segments = uint32_t(sweep.segments);
    return 2 * segments * (uint32_t(sweep.rings) - poles) + segments * (poles + flats);
}

// Three pairs of equal faces with two triangles per quad make the factor 4: divisions 2, 3, 1 give
// 4 * (6 + 3 + 2) = 44.
uint32_t TriangleCount(const Box& box) {
    uint32_t x = box.divisions[0], y = box.divisions[1], z = box.divisions[2];
    return 4 * (x * y + y * z + x * z);
}

uint32_t TriangleCount(const Figure& figure) {
    uint32_t count = 0;
    for (const Sweep& sweep : figure.sweeps) {
        count += TriangleCount(sweep);
    }
    for (const Box& box : figure.boxes) {
        count += TriangleCount(box);
    }
    return count;
}

Mesh BuildMesh(const Figure& figure, const TileRects& tileRects) {
    Mesh mesh;
    for (const Sweep& sweep : figure.sweeps) {
        // Marks where this part's indices begin, so the check sees this part alone and an inverted
        // one cannot hide behind the others' volume.
        size_t firstIndex = mesh.indices.size();
        AddSweep(mesh, sweep, tileRects);
        // An open part encloses no definite volume, so the sign would mean nothing.
        if (sweep.start != END_OPEN && sweep.end != END_OPEN) {
            CheckFacesOutward(mesh, firstIndex, "a swept part");
        }
    }
    for (const Box& box : figure.boxes) {
        size_t firstIndex = mesh.indices.size();
        AddBox(mesh, box, tileRects);
        CheckFacesOutward(mesh, firstIndex, "a box");
    }
    CheckNoZeroAreaTriangles(mesh);
    return mesh;
}

// Also lowers a mesh that floats above the ground. It needs at least one vertex.
void StandOnGround(Mesh& mesh) {
    float lowest = mesh.vertices.front().position.y;
    for (const ModelVertex& vertex : mesh.vertices) {
        lowest = std::min(lowest, vertex.position.y);
    }
    for (ModelVertex& vertex : mesh.vertices) {
        vertex.position.y -= lowest;
    }
}

// Rounds to the nearest whole number before the minimum applies: base 10 at detail 0.25 gives 3,
// and a minimum of 4 raises that to 4.
int Scaled(float base, float detail, int minimum) {
    return std::max(minimum, int(std::lround(base * detail)));
}

// Triangle counts jump as detail grows, so the search stops just below the target and filler
// closes the gap. The bisection expects counts that do not fall with rising detail.
Figure FitFigure(const std::function<Figure(float detail, int spare)>& makeFigure, uint32_t targetTriangles,
                 int spareMinimum) {
    auto fits = [&](float detail) {
        return TriangleCount(makeFigure(detail, 0)) + uint32_t(spareMinimum) <= targetTriangles;
    };
    float low = 0.05f;
    float high = 64.0f;
    // The search needs a lower bound that fits and an upper one that does not; each step below
    // keeps that true.
    if (!fits(low) || fits(high)) {
        throw std::runtime_error("no level of detail fits " + std::to_string(targetTriangles) + " triangles");
    }
    // 40 halvings narrow the range beyond what a float can resolve, so low ends at the largest
    // detail found to fit.
    for (int step = 0; step < 40; ++step) {
        float middle = 0.5f * (low + high);
        (fits(middle) ? low : high) = middle;
    }
    // Never less than spareMinimum, because low fits with that reserve: a target of 1000 and a
    // figure of 970 leave 30 for the filler.
    int spare = int(targetTriangles - TriangleCount(makeFigure(low, 0)));
    Figure figure = makeFigure(low, spare);
    // Guards the exact count against a makeFigure that adds more or fewer filler triangles than
    // asked.
    if (TriangleCount(figure) != targetTriangles) {
        throw std::runtime_error("filler parts missed the triangle budget of " + std::to_string(targetTriangles));
    }
    return figure;
}

// The first shares take the remainder: 10 in 4 parts gives 3, 3, 2, 2. parts must be at least 1.
std::vector<int> SplitEvenly(int total, int parts) {
    std::vector<int> shares(parts, total / parts);
    for (int i = 0; i < total % parts; ++i) {
        shares[i] += 1;
    }
    return shares;
}
