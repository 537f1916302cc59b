/*
 * Builds KTX, BMP and mesh files in memory, field by field in stored order. KtxFile, BmpFile and
 * MeshFile take their size and count fields from the containers they are handed, and the named
 * samples call them with fixed arguments. Pixel sizes, payload and indices are not checked against
 * each other, so a caller can build a file that contradicts itself. The helpers that overwrite or
 * cut work on their own copy and return it.
 */
#include "tests/fixtureFiles.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint8_t KTX_IDENTIFIER[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
constexpr uint32_t KTX_ENDIANNESS = 0x04030201;
constexpr uint32_t GL_RGB_FORMAT = 0x1907;
constexpr uint32_t BMP_INFO_BYTES = 40;
constexpr uint32_t PIXELS_PER_METRE = 2835;

// A level as stored: its size field, its data, and the fill bytes up to a
// multiple of 4. Fill bytes are 0xFF so that a loader reading too few takes
// them for the next size field, far beyond the end of the file.
void AppendLevel(Bytes& bytes, const Bytes& data) {
  // The size field counts the data alone, without the fill bytes.
  PutU32(bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  // The outer modulo keeps data already a multiple of 4 from gaining four fill bytes: 5 bytes get
  // 3, 8 bytes get 0.
  bytes.insert(bytes.end(), (4 - data.size() % 4) % 4, 0xFF);
}

}  // namespace

// Stores the low byte first. at() throws if either byte would fall outside the file, so a wrong
// offset cannot pass unnoticed.
Bytes WithU16(Bytes bytes, size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
  return bytes;
}

// The low half goes first: 0x11223344 is stored as 44 33 22 11.
Bytes WithU32(Bytes bytes, size_t offset, uint32_t value) {
  return WithU16(WithU16(std::move(bytes), offset, static_cast<uint16_t>(value)), offset + 2,
                 static_cast<uint16_t>(value >> 16));
}

Bytes Concat(const Bytes& first, const Bytes& second) {
  Bytes bytes = first;
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

Bytes Truncated(Bytes bytes, size_t length) {
  // Without the minimum, a length beyond the end would grow the file with zeros.
  bytes.resize(std::min(length, bytes.size()));
  return bytes;
}

// Each channel must be 0 to 15, as its four bits are repeated in both halves of a byte: 8 becomes
// 0x88.
Bytes Etc1SolidBlock(uint8_t red4, uint8_t green4, uint8_t blue4) {
  // Individual mode: both halves carry the same colour, both use table 0,
  // and every texel index is 0.
  return {static_cast<uint8_t>(red4 << 4 | red4), static_cast<uint8_t>(green4 << 4 | green4),
          static_cast<uint8_t>(blue4 << 4 | blue4), 0, 0, 0, 0, 0};
}

uint8_t Etc1SolidValue(uint8_t channel4) {
  // Times 17 repeats the four bits as the block does, and 2 is the smallest step of table 0: 8
  // gives 136 + 2 = 138, while 15 gives 257 and is held at 255.
  return static_cast<uint8_t>(std::min(channel4 * 17 + 2, 255));
}

Bytes KtxFile(uint32_t internalFormat, uint32_t width, uint32_t height, const Bytes& keyValueData,
              const std::vector<Bytes>& levels) {
  Bytes bytes(KTX_IDENTIFIER, KTX_IDENTIFIER + sizeof(KTX_IDENTIFIER));
  // Thirteen fields of 4 bytes after the 12 identifier bytes make KTX_HEADER_BYTES, 64. Their
  // order must match the KTX_ offsets in the header; the zeros for GL type and format mark
  // compressed data.
  const uint32_t fields[] = {KTX_ENDIANNESS, 0, 1, 0, internalFormat, GL_RGB_FORMAT, width, height, 0, 0, 1,
                             static_cast<uint32_t>(levels.size()), static_cast<uint32_t>(keyValueData.size())};
  for (uint32_t field : fields) {
    PutU32(bytes, field);
  }
  bytes.insert(bytes.end(), keyValueData.begin(), keyValueData.end());
  for (const Bytes& level : levels) {
    AppendLevel(bytes, level);
  }
  return bytes;
}

Bytes SmallKtx() {
  return KtxFile(ETC1_FORMAT, 4, 4, {}, {Etc1SolidBlock(8, 8, 8)});
}

Bytes Etc1ChainKtx() {
  // A width of 5 texels needs two 4 x 4 blocks, while the smaller levels still take one whole
  // block each.
  const Bytes twoBlocks = Concat(Etc1SolidBlock(15, 0, 0), Etc1SolidBlock(15, 0, 0));
  return KtxFile(ETC1_FORMAT, 5, 3, {}, {twoBlocks, Etc1SolidBlock(0, 15, 0), Etc1SolidBlock(0, 0, 15)});
}

Bytes KeyValueKtx() {
  return KtxFile(ETC1_FORMAT, 4, 4, Bytes(12, 0xEE), {Etc1SolidBlock(1, 2, 3)});
}

Bytes NoLevelsKtx() {
  return KtxFile(ETC1_FORMAT, 4, 4, {}, {});
}

Bytes PaddedLevelsKtx() {
  return KtxFile(ETC1_FORMAT, 1u << 20, 4, {}, {Bytes(5, 0x11), Bytes(6, 0x22), Bytes(7, 0x33)});
}

Bytes BmpFile(int32_t width, int32_t height, uint16_t bits, const Bytes& colourTable, const Bytes& rows) {
  // The pixels start right after the colour table: at 54 without one, at 54 + 1024 = 1078 with 256
  // entries.
  const uint32_t offset = BMP_HEADERS_BYTES + static_cast<uint32_t>(colourTable.size());
  Bytes bytes;
  PutText(bytes, "BM");
  PutU32(bytes, offset + static_cast<uint32_t>(rows.size()));
  PutU16(bytes, 0);
  PutU16(bytes, 0);
  PutU32(bytes, offset);
  PutU32(bytes, BMP_INFO_BYTES);
  PutU32(bytes, static_cast<uint32_t>(width));
  PutU32(bytes, static_cast<uint32_t>(height));
  PutU16(bytes, 1);
  PutU16(bytes, bits);
  PutU32(bytes, 0);
  PutU32(bytes, static_cast<uint32_t>(rows.size()));
  PutU32(bytes, PIXELS_PER_METRE);
  PutU32(bytes, PIXELS_PER_METRE);
  // A colour table entry takes 4 bytes.
  PutU32(bytes, static_cast<uint32_t>(colourTable.size() / 4));
  PutU32(bytes, 0);
  return Concat(Concat(bytes, colourTable), rows);
}

Bytes Bmp8() {
  Bytes allRed;
  for (int entry = 0; entry < 256; ++entry) {
    const Bytes blueGreenRedPad = {0, 0, 255, 0};
    allRed = Concat(allRed, blueGreenRedPad);
  }
  Bytes rows;
  for (int i = 0; i < 8 * 3; ++i) {
    // The largest value is 10 * 23 + 7 = 237, so no byte wraps round and repeats another.
    rows.push_back(static_cast<uint8_t>(10 * i + 7));
  }
  return BmpFile(8, 3, 8, allRed, rows);
}

Bytes Bmp24() {
  Bytes rows;
  // A row is 4 * 3 = 12 bytes, already the multiple of 4 that BMP rows need, so no padding is
  // stored.
  for (int i = 0; i < 4 * 2 * 3; ++i) {
    rows.push_back(static_cast<uint8_t>(10 * i + 5));
  }
  return BmpFile(4, 2, 24, {}, rows);
}

Bytes MeshFile(const std::vector<float>& vertices, const std::vector<uint16_t>& indices) {
  Bytes bytes;
  // Eight floats make a vertex, so the list's length should be a multiple of 8; a remainder would
  // be written but not counted.
  PutU32(bytes, static_cast<uint32_t>(vertices.size() / 8));
  for (float value : vertices) {
    PutF32(bytes, value);
  }
  PutU32(bytes, static_cast<uint32_t>(indices.size()));
  for (uint16_t index : indices) {
    PutU16(bytes, index);
  }
  return bytes;
}

Bytes TriangleMesh() {
  return MeshFile({0, 0, 0, 0, 0, 1, 0, 0,  //
                   1, 0, 0, 0, 0, 1, 1, 0,  //
                   0, 1, 0, 0, 0, 1, 0, 1},
                  {0, 1, 2});
}
