/*
 * Turns one RGB image into a complete KTX file in memory. The image is halved again and again into
 * a mip chain, and each level is encoded to ETC1 on its own and appended, largest first, behind a
 * fixed header. Nothing is written to disk here, and a failed encode throws, so no partial file is
 * returned.
 */
#include "etc1Ktx.h"

#include <ETC1/etc1.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr uint8_t KTX_IDENTIFIER[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
// Written low byte first it becomes 01 02 03 04, which tells a reader that the header fields are
// little-endian.
constexpr uint32_t KTX_ENDIANNESS = 0x04030201;
constexpr uint32_t GL_RGB_FORMAT = 0x1907;

Image HalveImage(const Image& image) {
    int width = std::max(image.width / 2, 1);
    int height = std::max(image.height / 2, 1);
    Image half = {width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A dimension that is already 1 contributes the same texel twice.
            int x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
            int y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
            for (int channel = 0; channel < 3; ++channel) {
                auto at = [&](int sx, int sy) { return int(image.rgb[(size_t(sy) * image.width + sx) * 3 + channel]); };
                int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                // Adding 2 rounds to nearest: a sum of 6 gives 2, and four texels of 255 give 1022
                // / 4 = 255, which still fits a byte.
                half.rgb[(size_t(y) * width + x) * 3 + channel] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return half;
}

Bytes EncodeEtc1(const Image& image) {
    Bytes encoded(etc1_get_encoded_data_size(uint32_t(image.width), uint32_t(image.height)));
    // The rows are tightly packed, so the stride is exactly three bytes per pixel times the width.
    if (etc1_encode_image(image.rgb.data(), uint32_t(image.width), uint32_t(image.height), 3,
                          uint32_t(image.width) * 3, encoded.data()) != 0) {
        throw std::runtime_error("ETC1 encoding failed");
    }
    return encoded;
}

}  // namespace

std::vector<Image> MipChain(const Image& level0) {
    std::vector<Image> levels = {level0};
    // Both sides must reach 1: 8 x 2 goes on through 4 x 1 and 2 x 1 to 1 x 1.
    while (levels.back().width > 1 || levels.back().height > 1) {
        levels.push_back(HalveImage(levels.back()));
    }
    return levels;
}

Bytes Etc1KtxBytes(const Image& level0) {
    std::vector<Image> levels = MipChain(level0);
    Bytes bytes(std::begin(KTX_IDENTIFIER), std::end(KTX_IDENTIFIER));
    PutU32(bytes, KTX_ENDIANNESS);
    PutU32(bytes, 0);  // glType: compressed
    PutU32(bytes, 1);  // glTypeSize
    PutU32(bytes, 0);  // glFormat: compressed
    PutU32(bytes, ETC1_RGB8_OES);
    PutU32(bytes, GL_RGB_FORMAT);
    PutU32(bytes, uint32_t(level0.width));
    PutU32(bytes, uint32_t(level0.height));
    PutU32(bytes, 0);  // pixelDepth: 2D
    PutU32(bytes, 0);  // numberOfArrayElements
    PutU32(bytes, 1);  // numberOfFaces
    PutU32(bytes, uint32_t(levels.size()));
    PutU32(bytes, 0);  // bytesOfKeyValueData
    for (const Image& level : levels) {
        Bytes encoded = EncodeEtc1(level);
        PutU32(bytes, uint32_t(encoded.size()));
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
        // KTX wants levels aligned to 4 bytes. ETC1 blocks take 8 bytes, so this adds nothing
        // unless the format changes.
        bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
    }
    return bytes;
}
