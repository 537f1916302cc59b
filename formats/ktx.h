#pragma once

#include <GLES2/gl2.h>

#include <string>

// A new texture holding every level of a compressed, single-face 2D KTX 1.1
// file, or 0. Leaves no texture bound. What is wrong with the file, and a
// level the GL refuses, are printed naming the file; a format the GL does
// not offer at all goes into *pGlProblem instead, for the caller to say once
// for every file of that format.
GLuint LoadKTX(const char* filename, std::string* pGlProblem);
