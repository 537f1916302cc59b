#include "tests/glProbes.h"

#include "display/surface.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>

namespace {

std::vector<GLuint> LiveNamesFrom(GLuint firstName, GLuint nextName, GLboolean (*isLive)(GLuint)) {
  std::vector<GLuint> live;
  for (GLuint name = firstName; name < nextName; ++name) {
    if (isLive(name)) {
      live.push_back(name);
    }
  }
  return live;
}

// Shaders and programs share one name space.
GLboolean IsShaderObject(GLuint name) {
  return glIsShader(name) || glIsProgram(name);
}

long ResidentKilobytes() {
  FILE* pStatus = fopen("/proc/self/status", "r");
  char line[256];
  long kilobytes = -1;
  while (fgets(line, sizeof(line), pStatus) != nullptr) {
    if (sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) {
      break;
    }
  }
  fclose(pStatus);
  return kilobytes;
}

}  // namespace

void DrawSomething() {
  glClearColor(0.5f, 0.25f, 0.75f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SwapBuffers();
}

int OpenFileDescriptors() {
  DIR* pDir = opendir("/proc/self/fd");
  int count = 0;
  while (readdir(pDir) != nullptr) {
    ++count;
  }
  closedir(pDir);
  return count;
}

GLuint NextTextureName() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glDeleteTextures(1, &name);
  return name;
}

std::vector<GLuint> LiveTexturesFrom(GLuint firstName) {
  return LiveNamesFrom(firstName, NextTextureName(), glIsTexture);
}

GLuint NextShaderObjectName() {
  const GLuint name = glCreateShader(GL_VERTEX_SHADER);
  glDeleteShader(name);
  return name;
}

std::vector<GLuint> LiveShaderObjectsFrom(GLuint firstName) {
  return LiveNamesFrom(firstName, NextShaderObjectName(), IsShaderObject);
}

void ExpectRebuildsHoldNoMoreThanOne(int rebuilds) {
  uint32_t width = 0;
  uint32_t height = 0;
  constexpr int WARM_UP_REBUILDS = 20;
  for (int warmUp = 0; warmUp < WARM_UP_REBUILDS; ++warmUp) {
    ReInitDisplay(&width, &height, warmUp % 2 == 0);
    DrawSomething();
  }
  const int fdsAfterFirst = OpenFileDescriptors();
  const long kilobytesAfterFirst = ResidentKilobytes();
  for (int rebuild = WARM_UP_REBUILDS; rebuild < rebuilds; ++rebuild) {
    ReInitDisplay(&width, &height, rebuild % 2 == 0);
    // Presenting exercises the host's fence and resolve; every few rebuilds
    // is enough to see whether they are released.
    if (rebuild % 8 < 2) {
      DrawSomething();
    }
  }
  // As after the warm-up: a frame presented on the newest surface.
  DrawSomething();
  EXPECT_EQ(OpenFileDescriptors(), fdsAfterFirst);
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's quarantine holds freed memory back on purpose; its leak
  // checker watches this build instead.
  (void)kilobytesAfterFirst;
#else
  // One leaked surface per rebuild would add more than 200 kB each time.
  EXPECT_LT(ResidentKilobytes(), kilobytesAfterFirst + 8 * 1024);
#endif
}
