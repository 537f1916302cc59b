/*
 * Turns a gzipped console font into a grey glyph atlas and serialises grey images as BMP or PGM.
 * The font is unpacked and parsed into glyph bitmaps plus a map from code points to glyphs. The
 * atlas is then filled cell by cell: a character code becomes a code point, the code point a
 * bitmap, and the bitmap a block of enlarged pixels. Unusable input or an absent glyph ends the
 * build with an exception.
 */
#include "fontAtlas.h"

#include <zlib.h>

#include <map>
#include <stdexcept>

namespace {

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF1_MODE_HAS_TABLE = 0x02;
constexpr uint8_t PSF1_MODE_HAS_SEQUENCES = 0x04;
constexpr uint16_t PSF1_SEQUENCE_START = 0xFFFE;
constexpr uint16_t PSF1_GLYPH_END = 0xFFFF;
constexpr int PSF1_WIDTH = 8;

// Code page 437 for the codes 127 to 159: house, accented letters, currency signs, florin.
constexpr uint32_t CP437_FROM_127[] = {
    0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,
    0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6,
    0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192};
constexpr uint32_t HOUSE = 0x2302;

struct PsfFont {
    int height;
    std::vector<uint8_t> glyphs;           // height bytes per glyph, most significant bit leftmost
    std::map<uint32_t, int> glyphOfCode;  // Unicode code point -> glyph
};

using GlyphRows = std::vector<uint8_t>;

std::vector<uint8_t> ReadGzip(const std::string& path) {
    gzFile pFile = gzopen(path.c_str(), "rb");
    if (pFile == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[16384];
    int count;
    // gzread returns 0 at the end of the data and a negative value on error, so count is kept for
    // the check after the loop.
    while ((count = gzread(pFile, buffer, sizeof buffer)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    // Closed before the error check, so the handle is released on the failing path too.
    gzclose(pFile);
    if (count < 0) {
        throw std::runtime_error("cannot decompress " + path);
    }
    return bytes;
}

PsfFont ParsePsf1(const std::vector<uint8_t>& bytes, const std::string& path) {
    if (bytes.size() < 4 || bytes[0] != PSF1_MAGIC[0] || bytes[1] != PSF1_MAGIC[1]) {
        throw std::runtime_error(path + " is not a PSF1 font");
    }
    uint8_t mode = bytes[2];
    PsfFont font;
    font.height = bytes[3];
    size_t glyphCount = (mode & PSF1_MODE_512) ? 512 : 256;
    size_t glyphBytes = glyphCount * size_t(font.height);
    // The length is checked before the bitmaps are copied, since the copy below trusts glyphBytes
    // to lie within the file.
    if (!(mode & (PSF1_MODE_HAS_TABLE | PSF1_MODE_HAS_SEQUENCES)) || bytes.size() < 4 + glyphBytes) {
        throw std::runtime_error(path + " has no glyphs or no Unicode table");
    }
    font.glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + long(glyphBytes));
    // Each glyph lists its code points, then optionally combining sequences, which the atlas ignores.
    size_t glyph = 0;
    bool inSequences = false;
    // The table is a run of 16-bit values in glyph order, with an end mark closing each glyph's
    // list. Values after the last glyph's mark are not read.
    for (size_t at = 4 + glyphBytes; at + 1 < bytes.size() && glyph < glyphCount; at += 2) {
        uint16_t value = uint16_t(bytes[at] | bytes[at + 1] << 8);
        if (value == PSF1_GLYPH_END) {
            glyph += 1;
            inSequences = false;
        } else if (value == PSF1_SEQUENCE_START) {
            inSequences = true;
        } else if (!inSequences) {
            // emplace keeps the first glyph listed for a code point; later duplicates change
            // nothing.
            font.glyphOfCode.emplace(value, int(glyph));
        }
    }
    return font;
}

// Does no range check of its own. Indices from glyphOfCode fit, because ParsePsf1 stops recording
// at glyphCount.
GlyphRows Glyph(const PsfFont& font, int glyph) {
    auto first = font.glyphs.begin() + long(glyph) * font.height;
    return GlyphRows(first, first + font.height);
}

// No console font carries the house sign of code page 437, so it is drawn here in the font's own
// proportions: a roof from the cap height of "H" and walls down to its baseline.
GlyphRows DrawHouse(const PsfFont& font) {
    GlyphRows letter = Glyph(font, font.glyphOfCode.at('H'));
    int top = 0;
    // Skips the blank rows above the letter; the loop further down does the same from the bottom.
    // With ink in rows 2 to 11, the roof takes rows 2 to 4, the walls 5 to 10 and the floor row
    // 11.
    while (top < font.height && letter[top] == 0) {
        ++top;
    }
    int baseline = font.height - 1;
    while (baseline > top && letter[baseline] == 0) {
        --baseline;
    }
    GlyphRows house(font.height, 0);
    // One pixel, then two pairs moving apart by a column on either side. The walls (0x82) continue
    // that slope and the floor (0xFE) joins them, leaving the rightmost column free as a gap.
    const uint8_t roof[] = {0x10, 0x28, 0x44};
    for (int row = 0; row < 3; ++row) {
        house[top + row] = roof[row];
    }
    for (int row = top + 3; row < baseline; ++row) {
        house[row] = 0x82;
    }
    house[baseline] = 0xFE;
    return house;
}

// Accepts codes up to 159, the end of the table. Codes below 127 are ASCII and equal their code
// points.
GlyphRows GlyphForCode(const PsfFont& font, int code) {
    uint32_t codePoint = code < 127 ? uint32_t(code) : CP437_FROM_127[code - 127];
    // The font is asked first, so a house sign of its own would win over the drawn one.
    auto found = font.glyphOfCode.find(codePoint);
    if (found != font.glyphOfCode.end()) {
        return Glyph(font, found->second);
    }
    if (codePoint == HOUSE) {
        return DrawHouse(font);
    }
    throw std::runtime_error("the font has no glyph for U+" + std::to_string(codePoint));
}

// Pixels are repeated whole to fill the cell, centred vertically: an 8 x 14 glyph becomes 16 x 14.
void DrawGlyph(GreyImage& atlas, const GlyphRows& rows, int cellX, int cellY) {
    int height = int(rows.size());
    int scaleX = ATLAS_CELL / PSF1_WIDTH;
    // Whole-number scaling: a height of 8 gives 2 and fills the cell, while 14 gives 1 and leaves
    // one blank row above and below.
    int scaleY = ATLAS_CELL / height;
    int top = (ATLAS_CELL - height * scaleY) / 2;
    for (int y = 0; y < height * scaleY; ++y) {
        for (int x = 0; x < PSF1_WIDTH * scaleX; ++x) {
            // Integer division repeats each font pixel: at scale 2, x = 4 and x = 5 both test the
            // third bit from the left, 0x20.
            bool ink = rows[y / scaleY] & (0x80 >> (x / scaleX));
            atlas.pixels[size_t(cellY + top + y) * atlas.width + cellX + x] = ink ? 255 : 0;
        }
    }
}

}  // namespace

GreyImage BuildFontAtlas(const std::string& psfGzPath) {
    PsfFont font = ParsePsf1(ReadGzip(psfGzPath), psfGzPath);
    // A taller glyph would get a vertical scale of 0 and leave its cell blank.
    if (font.height > ATLAS_CELL) {
        throw std::runtime_error(psfGzPath + " is taller than an atlas cell");
    }
    GreyImage atlas = {ATLAS_COLUMNS * ATLAS_CELL, ATLAS_ROWS * ATLAS_CELL,
                       std::vector<uint8_t>(size_t(ATLAS_COLUMNS * ATLAS_CELL) * ATLAS_ROWS * ATLAS_CELL, 0)};
    for (int cell = 0; cell < ATLAS_COLUMNS * ATLAS_ROWS; ++cell) {
        GlyphRows rows = GlyphForCode(font, ATLAS_FIRST_CODE + cell);
        // Code 65 is cell 33, so column 1 of row 2, with its top left pixel at (16, 32).
        DrawGlyph(atlas, rows, (cell % ATLAS_COLUMNS) * ATLAS_CELL, (cell / ATLAS_COLUMNS) * ATLAS_CELL);
    }
    return atlas;
}

// BMP rows must fill a multiple of 4 bytes. No padding is written, so the width has to be such a
// multiple, as the atlas width of 256 is.
Bytes Bmp8Bytes(const GreyImage& image) {
    constexpr uint32_t FILE_HEADER = 14, INFO_HEADER = 40, COLOUR_TABLE = 256 * 4;
    constexpr uint32_t PIXELS_PER_METRE = 2835;  // 72 dpi
    uint32_t pixelBytes = uint32_t(image.width) * uint32_t(image.height);
    Bytes bytes;
    PutText(bytes, "BM");
    PutU32(bytes, FILE_HEADER + INFO_HEADER + COLOUR_TABLE + pixelBytes);
    PutU32(bytes, 0);
    // Offset of the first pixel: 14 + 40 + 1024 = 1078 bytes.
    PutU32(bytes, FILE_HEADER + INFO_HEADER + COLOUR_TABLE);
    PutU32(bytes, INFO_HEADER);
    PutU32(bytes, uint32_t(image.width));
    PutU32(bytes, uint32_t(image.height));  // positive: bottom row first
    PutU16(bytes, 1);                       // planes
    PutU16(bytes, 8);                       // bits per pixel
    PutU32(bytes, 0);                       // no compression
    PutU32(bytes, pixelBytes);
    PutU32(bytes, PIXELS_PER_METRE);
    PutU32(bytes, PIXELS_PER_METRE);
    PutU32(bytes, 256);
    PutU32(bytes, 0);
    for (uint32_t grey = 0; grey < 256; ++grey) {
        // Stored as blue, green, red and a zero byte. Entry n is grey level n, so the pixel bytes
        // serve as palette indices unchanged.
        PutU32(bytes, grey | grey << 8 | grey << 16);
    }
    for (int row = image.height - 1; row >= 0; --row) {
        auto first = image.pixels.begin() + long(row) * image.width;
        bytes.insert(bytes.end(), first, first + image.width);
    }
    return bytes;
}

Bytes PgmBytes(const GreyImage& image) {
    Bytes bytes;
    PutText(bytes, "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n");
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
    return bytes;
}
