/*
 * Asks the system and the GL what is alive, so that callers can note a count or a name before the
 * code under test and look again after it.
 */
#include "tests/glProbes.h"

#include <dirent.h>

namespace {

// nextName itself is left out: from 5 to 7, names 5 and 6 are tried.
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
  // Also counts ".", ".." and the folder's own descriptor, the same on each call, so only
  // differences between calls mean anything.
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
