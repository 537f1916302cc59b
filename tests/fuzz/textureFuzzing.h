// What the KTX and BMP fuzzers share: a GL context made once, and each input
// handed to a loader as a file.
#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

// Opens the virtual display and sends standard output, which the loaders'
// messages would flood, to /dev/null.
void InitTextureFuzzing();

// Writes the input to an in-memory file and loads it. Aborts, which the
// fuzzer reports as a finding, when the loader leaves a texture bound, a
// texture alive that it did not return, or a file open.
void FuzzTextureLoader(GLuint (*load)(const char* filename), const uint8_t* pData, size_t size);
