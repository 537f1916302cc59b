#include "formats/bitmap.h"

#include "formats/file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#pragma pack(push, 1)
struct BMPHeader {
  uint16_t type;
  uint32_t size;
  uint16_t unused;
  uint16_t unused2;
  uint32_t offset;
};

// The info header and the first colour-table entry; the loader reads the
// whole of what lies before the pixels, whatever its length.
struct BMPInfo {
  uint32_t size;
  uint32_t width;
  uint32_t height;
  uint16_t planes;
  uint16_t bits;
  uint32_t compression;
  uint32_t imageSize;
  uint32_t xScale;
  uint32_t yScale;
  uint32_t colors;
  uint32_t importantColors;
  uint32_t rgb;
};
#pragma pack(pop)
static_assert(sizeof(BMPHeader) == 14, "the file header is read in one piece");

// The info fields up to and including imageSize.
constexpr uint32_t INFO_BYTES_READ = offsetof(BMPInfo, imageSize) + 4;
constexpr uint32_t FILE_HEADER_BYTES = sizeof(BMPHeader);

struct BMPLayout {
  uint32_t width;
  uint32_t height;
  uint32_t rowBytes;
  uint32_t imageSize;
  uint32_t bitDepth;
};

void Refuse(const char* filename, const char* reason) {
  printf("%s: %s\n", filename, reason);
}

// Rows without alignment bytes, bottom-up, uncompressed, sizes that fit 32
// bits: anything else would make the flip or the upload reach outside the
// pixel block. Prints why a file is refused.
bool IsSupportedLayout(const char* filename, const BMPInfo& info, BMPLayout* pLayout) {
  const int32_t signedWidth = static_cast<int32_t>(info.width);
  const int32_t signedHeight = static_cast<int32_t>(info.height);
  if (signedWidth <= 0 || signedHeight <= 0) {
    Refuse(filename, "width and height must be positive (top-down images are not supported).");
    return false;
  }
  if (info.compression != 0) {
    Refuse(filename, "compressed pixel data is not supported.");
    return false;
  }
  const uint64_t rowBytes = (static_cast<uint64_t>(info.width) * info.bits + 7) / 8;
  const uint64_t pixelBytes = rowBytes * info.height;
  if (pixelBytes > UINT32_MAX) {
    Refuse(filename, "the image is too large.");
    return false;
  }
  if (rowBytes % 4 != 0) {
    Refuse(filename, "rows must be a multiple of 4 bytes long.");
    return false;
  }
  if (info.imageSize != 0 && info.imageSize < pixelBytes) {
    Refuse(filename, "the image size field is smaller than its rows.");
    return false;
  }
  *pLayout = {info.width, info.height, static_cast<uint32_t>(rowBytes),
              info.imageSize != 0 ? info.imageSize : static_cast<uint32_t>(pixelBytes), info.bits};
  return true;
}

// The pixel block's length as a file of another depth states it, in the
// 32-bit arithmetic such a file was measured with.
uint32_t UnsupportedDepthImageSize(const BMPInfo& info) {
  const uint32_t rowBytes = (info.width * info.bits + 7) / 8;
  return info.imageSize != 0 ? info.imageSize : rowBytes * info.height;
}

// Reads the info block that lies between the file header and the pixels.
bool ReadInfo(FILE* pFile, uint32_t infoSize, BMPInfo* pInfo) {
  uint8_t* pBlock = static_cast<uint8_t*>(malloc(infoSize));
  if (pBlock == nullptr) {
    return false;
  }
  const bool complete = fread(pBlock, 1, infoSize, pFile) == infoSize;
  if (complete) {
    memset(pInfo, 0, sizeof(*pInfo));
    memcpy(pInfo, pBlock, std::min<size_t>(infoSize, sizeof(*pInfo)));
  }
  free(pBlock);
  return complete;
}

// Puts the top row first, so that t = 0 addresses the picture's top edge.
void FlipRows(uint8_t* pBits, const BMPLayout& layout) {
  for (uint32_t row = 0; row < layout.height / 2; ++row) {
    uint8_t* pRow = pBits + static_cast<size_t>(row) * layout.rowBytes;
    uint8_t* pMirror = pBits + static_cast<size_t>(layout.height - row - 1) * layout.rowBytes;
    std::swap_ranges(pRow, pRow + layout.rowBytes, pMirror);
  }
}

// The file stores blue, green, red.
void SwapRedAndBlue(uint8_t* pBits, uint32_t imageSize) {
  for (uint32_t i = 0; i + 3 <= imageSize; i += 3) {
    std::swap(pBits[i], pBits[i + 2]);
  }
}

// Reads the pixel block, or returns null when the file holds fewer bytes.
uint8_t* ReadPixels(FILE* pFile, uint32_t imageSize) {
  uint8_t* pBits = static_cast<uint8_t*>(malloc(imageSize));
  if (pBits != nullptr && fread(pBits, 1, imageSize, pFile) != imageSize) {
    free(pBits);
    return nullptr;
  }
  return pBits;
}

// Rows as GL reads them by default: each starts on 4 bytes.
uint32_t AlignedRowBytes(uint32_t width, uint32_t channels) {
  return (width * channels + 3) / 4 * 4;
}

// The level below: each texel the mean of the texels it covers, so that a
// side of odd length loses none of its rows or columns.
std::vector<uint8_t> HalvedLevel(const uint8_t* pLevel, uint32_t width, uint32_t height, uint32_t channels) {
  const uint32_t halfWidth = std::max(1u, width / 2);
  const uint32_t halfHeight = std::max(1u, height / 2);
  const uint32_t rowBytes = AlignedRowBytes(width, channels);
  const uint32_t halfRowBytes = AlignedRowBytes(halfWidth, channels);
  std::vector<uint8_t> half(static_cast<size_t>(halfRowBytes) * halfHeight, 0);
  for (uint32_t y = 0; y < halfHeight; ++y) {
    const uint32_t top = y * height / halfHeight;
    const uint32_t bottom = (y + 1) * height / halfHeight;
    for (uint32_t x = 0; x < halfWidth; ++x) {
      const uint32_t left = x * width / halfWidth;
      const uint32_t right = (x + 1) * width / halfWidth;
      const uint32_t covered = (bottom - top) * (right - left);
      for (uint32_t channel = 0; channel < channels; ++channel) {
        uint32_t sum = 0;
        for (uint32_t row = top; row < bottom; ++row) {
          for (uint32_t column = left; column < right; ++column) {
            sum += pLevel[static_cast<size_t>(row) * rowBytes + column * channels + channel];
          }
        }
        half[static_cast<size_t>(y) * halfRowBytes + x * channels + channel] =
            static_cast<uint8_t>((sum + covered / 2) / covered);
      }
    }
  }
  return half;
}

// Every level down to one texel, made here: glGenerateMipmap had Mesa's
// llvmpipe compile a shader of its own at start-up (some 40 ms, half of the
// time to the first frame there), where a font's levels take microseconds.
GLuint UploadMipmapped(const uint8_t* pBits, const BMPLayout& layout, GLenum format) {
  const uint32_t channels = format == GL_RGB ? 3 : 1;
  GLuint textureID = 0;
  glGenTextures(1, &textureID);
  glBindTexture(GL_TEXTURE_2D, textureID);
  uint32_t width = layout.width;
  uint32_t height = layout.height;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, pBits);
  std::vector<uint8_t> level;
  const uint8_t* pLevel = pBits;
  for (GLint index = 1; width > 1 || height > 1; ++index) {
    level = HalvedLevel(pLevel, width, height, channels);
    pLevel = level.data();
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    glTexImage2D(GL_TEXTURE_2D, index, static_cast<GLint>(format), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, GL_UNSIGNED_BYTE, pLevel);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return textureID;
}

// Everything up to the pixel block; false when the file is refused or short.
bool ReadLayout(FILE* pFile, const char* filename, BMPLayout* pLayout) {
  BMPHeader header;
  if (fread(&header, sizeof(header), 1, pFile) != 1) {
    return false;
  }
  // Signed throughout: on 32-bit systems long and uint32_t are the same size,
  // and a mixed sum or comparison would turn RemainingBytes' -1 unsigned.
  const long fileSize = RemainingBytes(pFile) + static_cast<long>(FILE_HEADER_BYTES);
  if (header.offset < FILE_HEADER_BYTES + INFO_BYTES_READ) {
    Refuse(filename, "the pixel data offset lies inside the headers.");
    return false;
  }
  if (fileSize < static_cast<long>(FILE_HEADER_BYTES) || header.offset > static_cast<unsigned long>(fileSize)) {
    Refuse(filename, "the pixel data offset lies outside the file.");
    return false;
  }
  BMPInfo info;
  if (!ReadInfo(pFile, header.offset - FILE_HEADER_BYTES, &info)) {
    return false;
  }
  if (info.bits != 8 && info.bits != 24) {
    // The depth is looked at once the pixels are in: a file that ends before
    // them is refused without a word, as every file cut short is.
    if (UnsupportedDepthImageSize(info) <= static_cast<unsigned long>(fileSize) - header.offset) {
      printf("%s has unsupported bit depth: %d", filename, info.bits);
    }
    return false;
  }
  return IsSupportedLayout(filename, info, pLayout) && pLayout->imageSize <= fileSize - header.offset;
}

}  // namespace

GLuint LoadBMP(const char* filename) {
  FILE* pFile = OpenDataFileOrComplain(filename);
  if (pFile == nullptr) {
    return 0;
  }
  BMPLayout layout;
  uint8_t* pBits = ReadLayout(pFile, filename, &layout) ? ReadPixels(pFile, layout.imageSize) : nullptr;
  fclose(pFile);
  if (pBits == nullptr) {
    return 0;
  }
  FlipRows(pBits, layout);
  if (layout.bitDepth == 24) {
    SwapRedAndBlue(pBits, layout.imageSize);
  }
  const GLuint textureID = UploadMipmapped(pBits, layout, layout.bitDepth == 24 ? GL_RGB : GL_ALPHA);
  free(pBits);
  return textureID;
}
