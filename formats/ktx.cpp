#include "formats/ktx.h"

#include "formats/extensions.h"
#include "formats/file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct KTXHeader {
  uint8_t identifier[12];
  uint32_t endianness;
  uint32_t glType;
  uint32_t glTypeSize;
  uint32_t glFormat;
  uint32_t glInternalFormat;
  uint32_t glBaseInternalFormat;
  uint32_t pixelWidth;
  uint32_t pixelHeight;
  uint32_t pixelDepth;
  uint32_t numberOfArrayElements;
  uint32_t numberOfFaces;
  uint32_t numberOfMipmapLevels;
  uint32_t bytesOfKeyValueData;
};
static_assert(sizeof(KTXHeader) == 64, "the header is read in one piece");

constexpr uint32_t GL_ETC1_RGB8_OES = 0x8D64;
constexpr const char* ETC1_EXTENSION = "GL_OES_compressed_ETC1_RGB8_texture";

bool IsCompressed2D(const KTXHeader& header) {
  return header.glType == 0 && header.glFormat == 0 && header.pixelDepth == 0 &&
         header.numberOfArrayElements == 0 && header.numberOfFaces == 1;
}

// Sizes in the file are checked against what it still holds before anything
// is allocated, so a damaged size field never asks for gigabytes.
bool Fits(uint64_t byteCount, long remaining) {
  return remaining >= 0 && byteCount <= static_cast<uint64_t>(remaining);
}

uint32_t NextLevelSize(uint32_t size) {
  return size == 1 ? 1 : size / 2;
}

// Mesa's size arithmetic overflows for dimensions near 2^31 and smashes its
// stack before it checks them against its limit. A level larger than the GL
// allows would be refused anyway, so it is read but never handed over.
bool FitsTheGL(uint32_t width, uint32_t height, GLint maxTextureSize) {
  return width <= static_cast<uint32_t>(maxTextureSize) && height <= static_cast<uint32_t>(maxTextureSize);
}

const char* GlErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    default:
      return "an error";
  }
}

// An error left by whoever called the GL before is not this file's: it is
// taken out of the way so that the uploads' own can be told. A GL keeps a
// few error flags at most.
void DrainGlErrors() {
  for (int drained = 0; drained < 8 && glGetError() != GL_NO_ERROR; ++drained) {
  }
}

// A GL without the format's extension refuses every upload of it, and the
// texture, though named, reads black: that is said once by the caller, as
// it is the same for every file.
bool GlOffersFormat(uint32_t internalFormat, std::string* pGlProblem) {
  if (internalFormat != GL_ETC1_RGB8_OES ||
      ExtensionListed(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), ETC1_EXTENSION)) {
    return true;
  }
  *pGlProblem = std::string("the GL does not offer ETC1 (") + ETC1_EXTENSION + ")";
  return false;
}

// Reads one level and its fill bytes and uploads it; false when the file
// ends early, the block cannot be had or the GL refuses the level.
bool LoadLevel(FILE* pFile, const char* filename, GLint mipLevel, GLenum internalFormat, uint32_t width,
               uint32_t height, GLint maxTextureSize) {
  uint32_t dataSize = 0;
  if (fread(&dataSize, 4, 1, pFile) != 1 || !Fits(dataSize, RemainingBytes(pFile))) {
    return false;
  }
  void* pBits = malloc(dataSize == 0 ? 1 : dataSize);
  if (pBits == nullptr) {
    return false;
  }
  if (fread(pBits, 1, dataSize, pFile) != dataSize) {
    free(pBits);
    return false;
  }
  GLenum error = GL_NO_ERROR;
  if (FitsTheGL(width, height, maxTextureSize)) {
    glCompressedTexImage2D(GL_TEXTURE_2D, mipLevel, internalFormat, static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height), 0, static_cast<GLsizei>(dataSize), pBits);
    error = glGetError();
  }
  free(pBits);
  if (error != GL_NO_ERROR) {
    printf("%s: the GL refused level %d of it (%s).\n", filename, mipLevel, GlErrorName(error));
    return false;
  }
  const uint32_t padSize = (4 - dataSize % 4) % 4;
  uint8_t padding[3];
  return padSize == 0 || fread(padding, 1, padSize, pFile) == padSize;
}

}  // namespace

GLuint LoadKTX(const char* filename, std::string* pGlProblem) {
  FILE* pFile = OpenDataFileOrComplain(filename);
  if (pFile == nullptr) {
    return 0;
  }
  KTXHeader header;
  if (fread(&header, sizeof(header), 1, pFile) != 1) {
    fclose(pFile);
    return 0;
  }
  if (!IsCompressed2D(header)) {
    printf("%s: only compressed 2D textures are supported.\n", filename);
    fclose(pFile);
    return 0;
  }
  if (header.glInternalFormat != GL_ETC1_RGB8_OES) {
    printf("%s: loading untested compressed format %X, this may not work.\n", filename, header.glInternalFormat);
  }
  if (!GlOffersFormat(header.glInternalFormat, pGlProblem)) {
    fclose(pFile);
    return 0;
  }
  // Key/value data reaching past the end leave nothing for the first level
  // to read, so such a file fails as one cut short.
  fseek(pFile, static_cast<long>(header.bytesOfKeyValueData), SEEK_CUR);

  GLuint textureID = 0;
  glGenTextures(1, &textureID);
  glBindTexture(GL_TEXTURE_2D, textureID);
  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  DrainGlErrors();
  uint32_t width = header.pixelWidth;
  uint32_t height = header.pixelHeight;
  for (uint32_t mipLevel = 0; mipLevel < header.numberOfMipmapLevels; ++mipLevel) {
    if (!LoadLevel(pFile, filename, static_cast<GLint>(mipLevel), header.glInternalFormat, width, height,
                   maxTextureSize)) {
      fclose(pFile);
      glDeleteTextures(1, &textureID);
      glBindTexture(GL_TEXTURE_2D, 0);
      return 0;
    }
    width = NextLevelSize(width);
    height = NextLevelSize(height);
  }
  fclose(pFile);

  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return textureID;
}
