#include "tests/glProbes.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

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

}  // namespace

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

void PinGlDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* pInfo, size_t, void*) {
        if (strstr(pInfo->dlpi_name, "_dri.so") != nullptr) {
          // Never closed: the one extra reference is what keeps it.
          dlopen(pInfo->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}
