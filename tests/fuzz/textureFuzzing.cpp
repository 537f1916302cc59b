/*
 * Runs a texture loader on one input at a time and compares GL state and open files from before
 * and after the call. InitTextureFuzzing has to come first, since it makes the context and the one
 * memory file that each input reuses.
 */
#include "tests/fuzz/textureFuzzing.h"

#include "display/host.h"
#include "display/surface.h"
#include "tests/fuzz/fuzzRequire.h"
#include "tests/glProbes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

int inputFile = -1;
std::string inputPath;

}  // namespace

void InitTextureFuzzing() {
  HostSetDisplaySize(16, 16);
  InitDisplay(0, 0, false);
  FuzzRequire(freopen("/dev/null", "w", stdout) != nullptr, "standard output goes to /dev/null");
  // A memory file needs no disk, and its /proc/self/fd path opens as a
  // regular file, as the loaders require.
  inputFile = memfd_create("fuzz-input", 0);
  FuzzRequire(inputFile >= 0, "an in-memory file can be made");
  inputPath = "/proc/self/fd/" + std::to_string(inputFile);
}

void FuzzTextureLoader(GLuint (*load)(const char* filename), const uint8_t* pData, size_t size) {
  // Emptying the file first matters when inputs shrink: 10 bytes written over 100 would otherwise
  // leave 90 old ones behind them.
  FuzzRequire(ftruncate(inputFile, 0) == 0 && pwrite(inputFile, pData, size, 0) == static_cast<ssize_t>(size),
              "the input is written");
  const GLuint firstName = NextTextureName();
  const int fileDescriptors = OpenFileDescriptors();
  GLuint texture = load(inputPath.c_str());
  FuzzRequire(OpenFileDescriptors() == fileDescriptors, "no file left open");
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  FuzzRequire(bound == 0, "no texture left bound");
  for (GLuint name : LiveTexturesFrom(firstName)) {
    FuzzRequire(name == texture, "no texture left alive but the one returned");
  }
  // The GL ignores name 0 here, so a load that returned no texture needs no case of its own.
  glDeleteTextures(1, &texture);
  while (glGetError() != GL_NO_ERROR) {
  }
}
