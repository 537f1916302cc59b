#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Makes relative names given to OpenRegularFile name files in this folder
// rather than the working directory, so that messages can keep printing the
// bare file name wherever the data came from. False, with nothing changed,
// when the folder cannot be opened.
bool SetDataFolder(const char* pPath);

// Where a relative name is looked for: among gridmark's data files, or, for
// the files a user names (load lists, results), in the working directory.
enum FileFolder { FIRST_FILE_FOLDER = 0, DATA_FOLDER = 0, WORKING_FOLDER, NUM_FILE_FOLDERS };

// Opens a regular data file for reading, or returns null. A FIFO or a device
// named like a data file is refused at once: opening or reading it could wait
// forever, and its size cannot be known beforehand.
FILE* OpenRegularFile(const char* filename, const char* mode);

// The same for a file in the given folder.
FILE* OpenRegularFileIn(FileFolder folder, const char* filename, const char* mode);

// Opens a data file for binary reading, as the loaders of textures and meshes
// do; where it cannot be opened, says so on standard output ("Couldn't open
// NAME") and returns null.
FILE* OpenDataFileOrComplain(const char* filename);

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
bool ReadFileText(FileFolder folder, const char* pPath, long maxBytes, std::string* pText, std::string* pProblem);

// A file the kernel makes up as it is read (/proc, /sys): it gives no size
// beforehand, so it is read to its end, up to maxBytes; empty when it cannot
// be opened.
std::string ReadKernelText(const std::string& path, size_t maxBytes);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

enum WriteOutcome {
  FIRST_WRITE_OUTCOME = 0,
  WRITTEN = 0,
  ALREADY_EXISTS,
  WRITE_FAILED,
  NUM_WRITE_OUTCOMES
};

// A stretch of bytes that WriteWholeFile writes, one after the other.
struct BytePiece {
  const void* pBytes;
  size_t size;
};

// Writes a file whole or not at all: through a temporary file in the same
// folder, synced and renamed into place, so that no reader ever sees half a
// file and a write that fails half-way (a full disk) or is interrupted leaves
// nothing behind. With replace, a file at the path is replaced in one step
// and stays as it was when the write fails; without, it is never replaced
// (ALREADY_EXISTS). WRITE_FAILED comes with the reason in *pProblem.
WriteOutcome WriteWholeFile(const std::string& path, const std::vector<BytePiece>& pieces, bool replace,
                            std::string* pProblem);

// A new folder that only this user may enter, PREFIX-XXXXXX in $TMPDIR (or
// /tmp), for files nobody else is to see or change; empty after putting the
// reason into *pProblem.
std::string MakePrivateFolder(const char* pPrefix, std::string* pProblem);

// Removes the files in the folder, then the folder itself.
void RemoveFolderWithFiles(const std::string& folder);
