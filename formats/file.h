#pragma once

#include <cstdio>
#include <string>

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

// A whole regular file of at most maxBytes, NUL bytes and all, for parsers of
// files a user hands over; on failure says why, as a phrase about the file
// ("cannot open it: ...").
bool ReadFileText(const char* pPath, long maxBytes, std::string* pText, std::string* pProblem);
