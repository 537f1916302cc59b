// What the loader tests and fuzzers look at to see what a loader left
// behind: open files and live GL objects.
#pragma once

#include <GLES2/gl2.h>

#include <vector>

int OpenFileDescriptors();

// The name the GL would hand out next, then every name from there up to the
// next one it hands out after the code under test ran that still denotes a
// live object: whether the GL reuses names or counts on, an object the code
// made and kept lies in that range.
GLuint NextTextureName();
std::vector<GLuint> LiveTexturesFrom(GLuint firstName);
GLuint NextShaderObjectName();
std::vector<GLuint> LiveShaderObjectsFrom(GLuint firstName);
