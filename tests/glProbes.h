// What the loader tests and fuzzers look at to see what a loader left
// behind: open files and live GL objects; and what the display tests look at
// to see what rebuilds of the display leave behind.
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

// Clears the display's framebuffer to one colour and presents it.
void DrawSomething();

// Rebuilds the open display rebuilds times, multisampling on every other
// time, presenting a frame now and then, and expects the process to hold no
// more file descriptors and not much more memory than after the first few:
// a rebuild that kept a layer, a surface or a display handle would grow the
// process by a surface's worth every time.
void ExpectRebuildsHoldNoMoreThanOne(int rebuilds);
