#pragma once

#include <cstdio>

// Makes relative names given to OpenRegularFile name files in this folder
// rather than the working directory, so that messages can keep printing the
// bare file name wherever the data came from. False, with nothing changed,
// when the folder cannot be opened.
bool SetDataFolder(const char* pPath);

// Opens a regular file for reading, or returns null. A FIFO or a device named
// like a data file is refused at once: opening or reading it could wait
// forever, and its size cannot be known beforehand.
FILE* OpenRegularFile(const char* filename, const char* mode);

// Bytes between the read position and the end of the file, or -1 when the
// file cannot tell. Loaders check the sizes a file states against it before
// they allocate.
long RemainingBytes(FILE* pFile);

// The whole file as a null-terminated heap string for free(), or null. The
// size comes from seeking; a file that cannot seek, or that holds more than
// the size it reported (a /proc file, say), is refused rather than read short
// or past the block.
char* ReadWholeFile(FILE* pFile);
