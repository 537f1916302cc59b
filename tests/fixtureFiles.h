// Small KTX, BMP and mesh files built byte by byte. The loader tests damage
// them one field at a time; the fuzzers start from them.
#pragma once

#include "tools/fileBytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Byte offsets of the KTX header fields the loader examines.
constexpr size_t KTX_GL_TYPE = 16;
constexpr size_t KTX_GL_FORMAT = 24;
constexpr size_t KTX_GL_INTERNAL_FORMAT = 28;
constexpr size_t KTX_PIXEL_WIDTH = 36;
constexpr size_t KTX_PIXEL_HEIGHT = 40;
constexpr size_t KTX_PIXEL_DEPTH = 44;
constexpr size_t KTX_ARRAY_ELEMENTS = 48;
constexpr size_t KTX_FACES = 52;
constexpr size_t KTX_MIPMAP_LEVELS = 56;
constexpr size_t KTX_KEY_VALUE_BYTES = 60;
constexpr size_t KTX_HEADER_BYTES = 64;

// Byte offsets of the BMP fields the loader reads.
constexpr size_t BMP_PIXEL_OFFSET = 10;
constexpr size_t BMP_WIDTH = 18;
constexpr size_t BMP_HEIGHT = 22;
constexpr size_t BMP_BITS = 28;
constexpr size_t BMP_COMPRESSION = 30;
constexpr size_t BMP_IMAGE_SIZE = 34;
constexpr size_t BMP_HEADERS_BYTES = 54;

constexpr uint32_t ETC1_FORMAT = 0x8D64;

// Copies of a file with one field overwritten, cut short, or joined to another.
Bytes WithU16(Bytes bytes, size_t offset, uint16_t value);
Bytes WithU32(Bytes bytes, size_t offset, uint32_t value);
Bytes Truncated(Bytes bytes, size_t length);
Bytes Concat(const Bytes& first, const Bytes& second);

// An ETC1 block whose 16 texels all decode to Etc1SolidValue of each 4-bit
// channel: every texel takes the smallest step of modifier table 0.
Bytes Etc1SolidBlock(uint8_t red4, uint8_t green4, uint8_t blue4);
uint8_t Etc1SolidValue(uint8_t channel4);

// A KTX 1.1 file: the header with the given format and level-0 size, the
// key/value block, then each level with its size field and fill bytes.
Bytes KtxFile(uint32_t internalFormat, uint32_t width, uint32_t height, const Bytes& keyValueData,
              const std::vector<Bytes>& levels);
// One ETC1 level of 4 x 4 texels.
Bytes SmallKtx();
// 5 x 3, 2 x 1, 1 x 1: each level one solid block of its own colour (red,
// green, blue at full strength in turn).
Bytes Etc1ChainKtx();
// 12 bytes of key/value data before one ETC1 level of 4 x 4 texels. Read as a
// level size, they would lie far beyond the end of the file.
Bytes KeyValueKtx();
// A 4 x 4 ETC1 texture without any level.
Bytes NoLevelsKtx();
// Three levels whose data are 5, 6 and 7 bytes long, so that 3, 2 and 1 fill
// bytes follow them. No GL takes data of those sizes, and the GL refuses a
// level of them, so the levels are wider than any GL allows, which are read
// but never handed over: the file tests the reading alone.
Bytes PaddedLevelsKtx();

// A BMP file of 8 or 24 bits per pixel: the 54 bytes of headers, the colour
// table, then the rows as stored (bottom row first).
Bytes BmpFile(int32_t width, int32_t height, uint16_t bits, const Bytes& colourTable, const Bytes& rows);
// 8 x 3 pixels of 8 bits, every byte different; its colour table is all red,
// which the loader must ignore.
Bytes Bmp8();
// 4 x 2 pixels of 24 bits, every byte different.
Bytes Bmp24();

// A mesh file: vertex count, 8 floats per vertex, index count, indices.
Bytes MeshFile(const std::vector<float>& vertices, const std::vector<uint16_t>& indices);
// One triangle.
Bytes TriangleMesh();
