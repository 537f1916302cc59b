#pragma once

#include <cstdio>

// Opens a regular file for reading, or returns null. A FIFO or a device named
// like a data file is refused at once: opening or reading it could wait
// forever, and its size cannot be known beforehand.
FILE* OpenRegularFile(const char* filename, const char* mode);

// Bytes between the read position and the end of the file, or -1 when the
// file cannot tell. Loaders check the sizes a file states against it before
// they allocate.
long RemainingBytes(FILE* pFile);
