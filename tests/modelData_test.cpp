// The model tables and the generated data files keep the rules the renderer and the loaders rely
// on: counts, index range, unit normals, winding, texture coordinates, file layouts.
#include "scene/cube_model.h"
#include "scene/frog_model.h"

#include <ETC1/etc1.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// One vertex is interleaved: position at 0 to 2, normal at 3 to 5, texture coordinates at 6 and 7.
// As floats that is the 32 bytes a vertex takes in a mesh file.
constexpr int FLOATS_PER_VERTEX = 8;

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened fails the test but does not end it: the caller gets an empty vector
// and has to check the size before it uses the bytes.
Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot open " << path;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string DataPath(const std::string& name) {
    return std::string(GRIDMARK_DATA_DIR) + "/" + name;
}

// Joins the bytes lowest first, whatever the byte order of the host: 01 02 03 04 gives 0x04030201.
// at() throws beyond the end, so a short file cannot cause a stray read.
uint32_t U32At(const Bytes& bytes, size_t offset) {
    return uint32_t(bytes.at(offset)) | uint32_t(bytes.at(offset + 1)) << 8 | uint32_t(bytes.at(offset + 2)) << 16 |
           uint32_t(bytes.at(offset + 3)) << 24;
}

uint16_t U16At(const Bytes& bytes, size_t offset) {
    return uint16_t(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

struct ModelData {
    std::vector<float> verts;
    std::vector<uint16_t> indices;
};

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// For Cross(b - a, c - a) the result points to the side from which a, b, c run counter-clockwise,
// and its length is twice the area of the triangle.
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The vertex must be below the vertex count, as [] does not check it. Widening to size_t comes
// before the multiplication, so the offset cannot wrap at 32 bits.
Vec Position(const ModelData& model, uint32_t vertex) {
    const float* pVertex = &model.verts[size_t(vertex) * FLOATS_PER_VERTEX];
    return {pVertex[0], pVertex[1], pVertex[2]};
}

Vec Normal(const ModelData& model, uint32_t vertex) {
    const float* pVertex = &model.verts[size_t(vertex) * FLOATS_PER_VERTEX + 3];
    return {pVertex[0], pVertex[1], pVertex[2]};
}

// Reads the mesh file the way the program does: u32 N, N vertices, u32 M, M indices.
ModelData ReadMeshFile(const std::string& name) {
    Bytes bytes = ReadFile(DataPath(name));
    ModelData model;
    // The two counts alone take 8 bytes, so nothing shorter can be a mesh file.
    if (bytes.size() < 8) {
        ADD_FAILURE() << name << " is too short";
        return model;
    }
    uint32_t vertexCount = U32At(bytes, 0);
    // 24 vertices take 768 bytes after the 4 of their count, which puts the index count at 772.
    size_t indexOffset = 4 + size_t(vertexCount) * 32;
    uint32_t indexCount = U32At(bytes, indexOffset);
    EXPECT_EQ(bytes.size(), indexOffset + 4 + size_t(indexCount) * 2) << name << " has bytes beyond its indices";
    model.verts.resize(size_t(vertexCount) * FLOATS_PER_VERTEX);
    // Stays inside the file, because reading the index count just behind the vertices would have
    // thrown if they were cut short. The floats are copied as they lie, so the file must have the
    // byte order of the host.
    std::memcpy(model.verts.data(), &bytes[4], model.verts.size() * sizeof(float));
    for (uint32_t i = 0; i < indexCount; ++i) {
        model.indices.push_back(U16At(bytes, indexOffset + 4 + 2 * size_t(i)));
    }
    return model;
}

// Copies the compiled-in tables into the same form as a mesh file gives, so that one set of tests
// serves both kinds of model.
ModelData Cube() {
    return {std::vector<float>(std::begin(cube_verts), std::end(cube_verts)),
            std::vector<uint16_t>(std::begin(cube_indices), std::end(cube_indices))};
}

ModelData Frog() {
    return {std::vector<float>(std::begin(frog_verts), std::end(frog_verts)),
            std::vector<uint16_t>(std::begin(frog_indices), std::end(frog_indices))};
}

ModelData Kid() { return ReadMeshFile("kid.dat"); }
ModelData Trex() { return ReadMeshFile("trex.dat"); }
ModelData Robot() { return ReadMeshFile("robot.dat"); }

struct Range {
    float low, high;
};

// The frog's table must keep exactly these bounds.
struct ExactBounds {
    Range x, y, z, u, v;
};

constexpr ExactBounds FROG_BOUNDS = {
    {-3.0624f, 3.0624f}, {0.0f, 2.0647f}, {-3.5506f, 3.1039f}, {0.0064f, 0.5710f}, {0.0210f, 1.0f}};

struct ModelCase {
    const char* name;
    // A function and not the data, so a mesh file is read inside the running test and a failure to
    // read it counts against that model.
    ModelData (*load)();
    uint32_t vertexCount;  // 0: any
    uint32_t triangleCount;
    bool standsOnGround;
    // Copies spin in place about 3 units apart: a figure a few units tall and not much wider.
    bool sizedForGrid;
    // Null skips the comparison of the bounds.
    const ExactBounds* pExactBounds;
};

// GoogleTest finds this overload by the argument's namespace and prints the name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ModelCase& modelCase, std::ostream* pStream) {
    *pStream << modelCase.name;
}

const ModelCase MODEL_CASES[] = {
    {"cube", Cube, 24, 12, false, false, nullptr},
    {"frog", Frog, 812, 496, true, false, &FROG_BOUNDS},
    {"kid", Kid, 0, 5682, true, true, nullptr},
    {"trex", Trex, 0, 18940, true, true, nullptr},
    {"robot", Robot, 0, 55593, true, true, nullptr},
};

// component is an offset within the vertex, 0 to 7; the loop starts there and steps from vertex to
// vertex. The limits start inverted so that the first value replaces both; a model without
// vertices keeps them at infinity and minus infinity.
Range ComponentRange(const ModelData& model, int component) {
    Range range = {INFINITY, -INFINITY};
    for (size_t i = component; i < model.verts.size(); i += FLOATS_PER_VERTEX) {
        range.low = std::min(range.low, model.verts[i]);
        range.high = std::max(range.high, model.verts[i]);
    }
    return range;
}

class ModelDataTest : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelDataTest, HasItsCountsAndValidIndices) {
    ModelData model = GetParam().load();
    // A leftover part of a vertex would be lost in the division below.
    ASSERT_EQ(model.verts.size() % FLOATS_PER_VERTEX, 0u);
    uint32_t vertexCount = uint32_t(model.verts.size() / FLOATS_PER_VERTEX);
    if (GetParam().vertexCount != 0) {
        EXPECT_EQ(vertexCount, GetParam().vertexCount);
    }
    // 16-bit indices reach 0 to 65535, so a vertex past the first 65536 could never be drawn.
    EXPECT_LE(vertexCount, 65536u);
    EXPECT_EQ(model.indices.size(), 3 * size_t(GetParam().triangleCount));
    std::vector<bool> referenced(vertexCount, false);
    for (uint16_t index : model.indices) {
        // Must stop the test before the next line, which would otherwise write outside the vector.
        ASSERT_LT(index, vertexCount);
        referenced[index] = true;
    }
    EXPECT_EQ(std::count(referenced.begin(), referenced.end(), false), 0) << "vertices no triangle uses";
}

TEST_P(ModelDataTest, HasUnitNormalsAndTextureCoordinatesInsideTheTexture) {
    ModelData model = GetParam().load();
    for (uint32_t vertex = 0; vertex < model.verts.size() / FLOATS_PER_VERTEX; ++vertex) {
        Vec normal = Normal(model, vertex);
        // The tolerance leaves room for rounding in the stored floats. Asserting ends the test at
        // the first bad vertex, where a wrong table could give thousands of messages.
        ASSERT_NEAR(std::sqrt(Dot(normal, normal)), 1.0, 1e-4) << "vertex " << vertex;
    }
    for (int component : {6, 7}) {
        Range range = ComponentRange(model, component);
        EXPECT_GE(range.low, 0.0f);
        EXPECT_LE(range.high, 1.0f);
    }
}

// Back-face culling keeps counter-clockwise triangles: every triangle's winding must agree with the
// normals of its corners, and the surface as a whole must face outwards (positive enclosed volume).
TEST_P(ModelDataTest, WindsCounterClockwiseSeenFromOutside) {
    ModelData model = GetParam().load();
    double volume = 0;
    // Written as i + 2 < size because size - 2 would wrap around for an empty model.
    for (size_t i = 0; i + 2 < model.indices.size(); i += 3) {
        Vec a = Position(model, model.indices[i]);
        Vec b = Position(model, model.indices[i + 1]);
        Vec c = Position(model, model.indices[i + 2]);
        Vec faceNormal = Cross(Sub(b, a), Sub(c, a));
        // A triangle with two equal corners, or all three on one line, has no direction, so the
        // winding check below would mean nothing for it.
        ASSERT_GT(Dot(faceNormal, faceNormal), 0.0) << "zero-area triangle " << i / 3;
        Vec n0 = Normal(model, model.indices[i]), n1 = Normal(model, model.indices[i + 1]);
        Vec n2 = Normal(model, model.indices[i + 2]);
        // The sum is not scaled to unit length, since only the sign of its dot product with the
        // face normal counts.
        Vec cornerNormals = {n0.x + n1.x + n2.x, n0.y + n1.y + n2.y, n0.z + n1.z + n2.z};
        ASSERT_GT(Dot(faceNormal, cornerNormals), 0.0) << "triangle " << i / 3 << " is wound against its normals";
        // Six times the signed volume of the tetrahedron between the origin and the triangle. Over
        // a closed surface that faces outwards the parts add up to six times the enclosed volume,
        // wherever the origin lies: a cube of side 1 gives 6. Turned inside out it gives -6, even
        // when normals and winding agree with each other, which the check per triangle cannot
        // notice.
        volume += Dot(a, Cross(b, c));
    }
    EXPECT_GT(volume, 0.0);
}

TEST_P(ModelDataTest, StandsWhereTheGridPlacesIt) {
    const ModelCase& modelCase = GetParam();
    ModelData model = modelCase.load();
    Range y = ComponentRange(model, 1);
    if (modelCase.standsOnGround) {
        EXPECT_NEAR(y.low, 0.0f, 1e-5f);
    }
    if (modelCase.sizedForGrid) {
        EXPECT_GE(y.high, 2.0f);
        EXPECT_LE(y.high, 4.0f);
        double reach = 0;
        for (uint32_t vertex = 0; vertex < model.verts.size() / FLOATS_PER_VERTEX; ++vertex) {
            Vec p = Position(model, vertex);
            // The distance from the vertical axis, so the largest one is the radius of the circle
            // a copy sweeps as it spins. The width in x or z alone would miss corners that stick
            // out diagonally.
            reach = std::max(reach, std::hypot(p.x, p.z));
        }
        EXPECT_LE(reach, 2.0) << "spinning copies would run into their neighbours";
    }
    if (modelCase.pExactBounds != nullptr) {
        const ExactBounds& bounds = *modelCase.pExactBounds;
        const Range expected[] = {bounds.x, bounds.y, bounds.z, bounds.u, bounds.v};
        // Offsets within the vertex, in the same order as expected. The normals at 3 to 5 have no
        // bounds here.
        const int components[] = {0, 1, 2, 6, 7};
        for (int i = 0; i < 5; ++i) {
            Range range = ComponentRange(model, components[i]);
            EXPECT_NEAR(range.low, expected[i].low, 1e-4f) << "component " << components[i];
            EXPECT_NEAR(range.high, expected[i].high, 1e-4f) << "component " << components[i];
        }
    }
}

// The last argument names each instance after its model instead of its number. The names must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllModels, ModelDataTest, testing::ValuesIn(MODEL_CASES),
                         [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

// The loaders read these files without checking much, so the generator must get them right.
class KtxFileTest : public testing::TestWithParam<const char*> {};

TEST_P(KtxFileTest, IsAnEtc1TextureWithAFullMipmapChain) {
    Bytes bytes = ReadFile(DataPath(GetParam()));
    // The KTX header is 64 bytes long; the fields below are read from it at fixed offsets.
    ASSERT_GE(bytes.size(), 64u);
    const uint8_t identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(identifier), std::end(identifier), bytes.begin()));
    // Reads back as this value only when the file was written lowest byte first, the order U32At
    // assumes for every other field.
    EXPECT_EQ(U32At(bytes, 12), 0x04030201u);  // endianness
    // Type and format are both 0 for compressed data; the internal format below says what the
    // blocks are.
    EXPECT_EQ(U32At(bytes, 16), 0u);           // glType
    EXPECT_EQ(U32At(bytes, 20), 1u);           // glTypeSize
    EXPECT_EQ(U32At(bytes, 24), 0u);           // glFormat
    EXPECT_EQ(U32At(bytes, 28), 0x8D64u);      // GL_ETC1_RGB8_OES
    EXPECT_EQ(U32At(bytes, 32), 0x1907u);      // GL_RGB
    uint32_t width = U32At(bytes, 36), height = U32At(bytes, 40);
    ASSERT_GT(width, 0u);
    ASSERT_GT(height, 0u);
    EXPECT_EQ(U32At(bytes, 44), 0u);  // pixelDepth
    EXPECT_EQ(U32At(bytes, 48), 0u);  // numberOfArrayElements
    EXPECT_EQ(U32At(bytes, 52), 1u);  // numberOfFaces
    uint32_t levels = U32At(bytes, 56);
    // Without such data the size of level 0 follows at once at byte 64 and its blocks at 68, where
    // the decoding test below looks for them.
    EXPECT_EQ(U32At(bytes, 60), 0u);  // bytesOfKeyValueData
    uint32_t expectedLevels = 1;
    // Counts how often the longer side can be halved before it vanishes: 256 gives 9 levels, from
    // 256 down to 1.
    while ((std::max(width, height) >> expectedLevels) != 0) {
        ++expectedLevels;
    }
    EXPECT_EQ(levels, expectedLevels);
    size_t offset = 64;
    for (uint32_t level = 0; level < levels; ++level) {
        // ETC1 stores 8 bytes per 4 x 4 block; levels smaller than a block still take one.
        uint32_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
        // A level of 6 x 2 pixels takes 2 x 1 blocks, so 16 bytes. Asserted, because a wrong size
        // would put every later offset in the wrong place.
        ASSERT_EQ(U32At(bytes, offset), blocks * 8) << "level " << level;
        // Steps over the 4-byte size and the data, padded to a multiple of 4. Whole blocks of 8
        // bytes need no padding, so the rounding changes nothing for ETC1.
        offset += 4 + ((size_t(blocks) * 8 + 3) & ~size_t(3));
        // Sides halve rounding down but stop at 1, so 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    // The walk must end exactly at the end of the file, with no bytes after the last level.
    EXPECT_EQ(offset, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(AllTextures, KtxFileTest,
                         testing::Values("cube.ktx", "frog.ktx", "kid.ktx", "trex.ktx", "robot.ktx"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Turns "cube.ktx" into "cube", as a dot is not allowed in a test
                             // name.
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

// Reads a binary PNM picture: magic, width, height and largest value as text, then the raw
// samples. channels has to suit the magic, 3 for P6, since it sets how many bytes are read.
Bytes ReadPnmPixels(const std::string& path, const char* magic, size_t channels, uint32_t* pWidth,
                    uint32_t* pHeight) {
    std::ifstream file(path, std::ios::binary);
    std::string kind;
    uint32_t maxValue = 0;
    file >> kind >> *pWidth >> *pHeight >> maxValue;
    // Takes exactly one byte of white space after the header. Skipping more could swallow pixels
    // that happen to have the value of a blank or a line break.
    file.get();
    EXPECT_EQ(kind, magic);
    EXPECT_EQ(maxValue, 255u);
    Bytes pixels(size_t(*pWidth) * *pHeight * channels);
    file.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
    // read() sets the fail bit when it gets fewer bytes than asked for, but not when it stops
    // right at the end of the file.
    EXPECT_TRUE(file.good()) << path << " is too short";
    return pixels;
}

// The GL test compares the uploaded cube texture with its source at 35 dB; this catches a picture
// too sharp for ETC1 (or a mismatched source image) without a GL.
TEST(CubeTexture, Level0DecodesCloseToItsSourceImage) {
    Bytes ktx = ReadFile(DataPath("cube.ktx"));
    // 64 bytes of header and the 4-byte size of level 0.
    ASSERT_GE(ktx.size(), 68u);
    uint32_t width = U32At(ktx, 36), height = U32At(ktx, 40);
    Bytes decoded(size_t(width) * height * 3);
    // Decodes to 3 bytes a pixel in rows without padding, the layout of the P6 source, so both can
    // be compared byte by byte. The function returns 0 on success.
    ASSERT_EQ(etc1_decode_image(&ktx[68], decoded.data(), width, height, 3, width * 3), 0);
    uint32_t sourceWidth = 0, sourceHeight = 0;
    Bytes source = ReadPnmPixels(std::string(GRIDMARK_TOOLS_OUT_DIR) + "/cube-source.ppm", "P6", 3, &sourceWidth,
                                 &sourceHeight);
    // Equal sizes make both buffers equally long, which lets the loop below use one index for
    // both.
    ASSERT_EQ(sourceWidth, width);
    ASSERT_EQ(sourceHeight, height);
    double squaredError = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        double difference = double(source[i]) - double(decoded[i]);
        squaredError += difference * difference;
    }
    // Peak signal-to-noise ratio in decibels, from the mean squared error over all colour values.
    // 35 dB allows a mean of about 20.6, an error of roughly 4.5 steps out of 255. Identical
    // pictures divide by zero, which gives infinity and passes.
    double psnr = 10.0 * std::log10(255.0 * 255.0 / (squaredError / double(source.size())));
    EXPECT_GE(psnr, 35.0);
}

// 16 x 8 cells hold 128 characters, codes 32 to 159 row by row; the cell functions below take no
// code outside that range.
constexpr int ATLAS_COLUMNS = 16;
constexpr int ATLAS_ROWS = 8;

struct FontAtlas {
    uint32_t width = 0, height = 0;
    Bytes topDown;  // coverage, first row at the top
};

struct Ink {
    int count = 0;
    double centreX = 0, centreY = 0;  // within the cell, from its top-left corner
    uint32_t width = 0, height = 0;   // of the box around the ink
};

// Finds the cell from the code: 'A' is 65, 33 places after the blank, so it is in column 1 of row
// 2, both counted from 0.
Ink CellInk(const FontAtlas& atlas, int code) {
    uint32_t cellWidth = atlas.width / ATLAS_COLUMNS, cellHeight = atlas.height / ATLAS_ROWS;
    uint32_t left = uint32_t((code - 32) % ATLAS_COLUMNS) * cellWidth;
    uint32_t top = uint32_t((code - 32) / ATLAS_COLUMNS) * cellHeight;
    Ink ink;
    // The minima start just outside the cell and the maxima at 0, so the first pixel of ink sets
    // all four.
    uint32_t minX = cellWidth, maxX = 0, minY = cellHeight, maxY = 0;
    for (uint32_t y = 0; y < cellHeight; ++y) {
        for (uint32_t x = 0; x < cellWidth; ++x) {
            // Only pixels more than half covered count, so faint edges do not widen the box or
            // shift the centre.
            if (atlas.topDown[size_t(top + y) * atlas.width + left + x] > 127) {
                ink.count += 1;
                ink.centreX += x;
                ink.centreY += y;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    }
    // A blank cell keeps its zeros; dividing by its count, or taking the box from the untouched
    // limits, would give nonsense.
    if (ink.count > 0) {
        ink.centreX /= ink.count;
        ink.centreY /= ink.count;
        ink.width = maxX - minX + 1;
        ink.height = maxY - minY + 1;
    }
    return ink;
}

// Gathers the cell row by row, since its rows lie a whole atlas width apart. The result is a plain
// vector, which a std::set can order and compare to find repeated glyphs.
Bytes CellPixels(const FontAtlas& atlas, int code) {
    uint32_t cellWidth = atlas.width / ATLAS_COLUMNS, cellHeight = atlas.height / ATLAS_ROWS;
    uint32_t left = uint32_t((code - 32) % ATLAS_COLUMNS) * cellWidth;
    uint32_t top = uint32_t((code - 32) / ATLAS_COLUMNS) * cellHeight;
    Bytes pixels;
    for (uint32_t y = 0; y < cellHeight; ++y) {
        auto row = atlas.topDown.begin() + long(size_t(top + y) * atlas.width + left);
        pixels.insert(pixels.end(), row, row + cellWidth);
    }
    return pixels;
}

// Checks the BMP layout the loader supports and returns the picture top row first.
FontAtlas ReadFontAtlas() {
    Bytes bytes = ReadFile(DataPath("atari-font.bmp"));
    FontAtlas atlas;
    // 14 bytes of file header, 40 of picture header and a colour table of 256 entries of 4 bytes.
    if (bytes.size() < 54 + 1024) {
        ADD_FAILURE() << "atari-font.bmp is too short";
        return atlas;
    }
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    uint32_t pixelOffset = U32At(bytes, 10);
    EXPECT_EQ(pixelOffset, 14u + 40u + 1024u);
    EXPECT_EQ(U32At(bytes, 14), 40u);
    atlas.width = U32At(bytes, 18);
    // A positive height means that the bottom row is stored first. A top-down file has a negative
    // one, which read as unsigned becomes huge and fails the size check below.
    atlas.height = U32At(bytes, 22);
    EXPECT_EQ(U16At(bytes, 28), 8u);
    EXPECT_EQ(U32At(bytes, 30), 0u);  // uncompressed
    // BMP rows are padded to a multiple of 4 bytes. With such a width a row is exactly width bytes
    // long, as the offsets below assume.
    EXPECT_EQ(atlas.width % 4, 0u) << "rows must need no padding";
    EXPECT_EQ(atlas.width % ATLAS_COLUMNS, 0u);
    EXPECT_EQ(atlas.height % ATLAS_ROWS, 0u);
    for (uint32_t grey = 0; grey < 256; ++grey) {
        // Entry 5 must be 0x00050505: each index stands for the grey of the same value, so the
        // pixel bytes can be taken as coverage without going through the table.
        EXPECT_EQ(U32At(bytes, 54 + 4 * grey), grey | grey << 8 | grey << 16) << "colour table entry " << grey;
    }
    size_t pixelBytes = size_t(atlas.width) * atlas.height;
    EXPECT_EQ(bytes.size(), pixelOffset + pixelBytes);
    // The check above only records the failure; without this return the loop below would copy from
    // beyond the end of the file.
    if (bytes.size() < pixelOffset + pixelBytes) {
        return FontAtlas{};
    }
    // Goes from the last stored row, the top of the picture, to the first. The test comes before
    // the decrement, so the body sees height - 1 down to 0 although row is unsigned.
    for (uint32_t row = atlas.height; row-- > 0;) {
        auto first = bytes.begin() + long(pixelOffset + size_t(row) * atlas.width);
        atlas.topDown.insert(atlas.topDown.end(), first, first + atlas.width);
    }
    return atlas;
}

TEST(FontAtlasFile, HoldsEveryGlyphUprightInItsCell) {
    FontAtlas atlas = ReadFontAtlas();
    // An empty atlas has a width of 0 and no pixels to look at, so the test must not go on.
    ASSERT_FALSE(atlas.topDown.empty());
    EXPECT_EQ(CellInk(atlas, ' ').count, 0);
    std::set<Bytes> distinctGlyphs;
    // Codes 33 to 159 are 127 glyphs; the blank at 32 was checked above and is left out.
    for (int code = 33; code < 160; ++code) {
        EXPECT_GT(CellInk(atlas, code).count, 0) << "code " << code << " is blank";
        distinctGlyphs.insert(CellPixels(atlas, code));
    }
    // A failed lookup in the font's Unicode table would repeat some fallback glyph.
    EXPECT_EQ(distinctGlyphs.size(), 127u);
    // Rows bottom-up in the file and cells from the top-left in the picture: flips show here.
    EXPECT_GT(CellInk(atlas, '_').centreY, CellInk(atlas, '^').centreY);
    // The upright of 'L' is on its left and that of 'J' on its right, so a picture mirrored
    // sideways reverses this order.
    EXPECT_LT(CellInk(atlas, 'L').centreX, CellInk(atlas, 'J').centreX);
    // Cells in code order: a bar across in the cell of '-', a bar upright in the cell of '|'.
    Ink hyphen = CellInk(atlas, '-'), bar = CellInk(atlas, '|');
    // The factor of 3 keeps a square blot or some other character in that cell from passing as a
    // bar.
    EXPECT_GT(hyphen.width, 3 * hyphen.height);
    EXPECT_GT(bar.height, 3 * bar.width);
}

// The committed header must be what the generator makes, or the two drift apart unnoticed.
TEST(FrogModelHeader, IsWhatTheGeneratorWrites) {
    Bytes committed = ReadFile(std::string(GRIDMARK_SOURCE_DIR) + "/scene/frog_model.h");
    Bytes generated = ReadFile(std::string(GRIDMARK_TOOLS_OUT_DIR) + "/frog_model.h");
    // Two unreadable files would both be empty and compare as equal.
    EXPECT_FALSE(committed.empty());
    // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print the bytes of both
    // files on a difference.
    EXPECT_TRUE(committed == generated)
        << "frog_model.h differs from the generator's output; rebuild it with the target frog_model_header";
}

}  // namespace
