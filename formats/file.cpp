#include "formats/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct FileState {
  int dataFolder;  // AT_FDCWD until a data folder is set
};

FileState files = {AT_FDCWD};

}  // namespace

bool SetDataFolder(const char* pPath) {
  const int folder = open(pPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    return false;
  }
  if (files.dataFolder != AT_FDCWD) {
    close(files.dataFolder);
  }
  files.dataFolder = folder;
  return true;
}

FILE* OpenRegularFile(const char* filename, const char* mode) {
  return OpenRegularFileIn(DATA_FOLDER, filename, mode);
}

FILE* OpenRegularFileIn(FileFolder folder, const char* filename, const char* mode) {
  const int fd =
      openat(folder == DATA_FOLDER ? files.dataFolder : AT_FDCWD, filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* pFile = fdopen(fd, mode);
  if (pFile == nullptr) {
    close(fd);
  }
  return pFile;
}

long RemainingBytes(FILE* pFile) {
  const long position = ftell(pFile);
  if (position < 0 || fseek(pFile, 0, SEEK_END) != 0) {
    return -1;
  }
  const long end = ftell(pFile);
  return fseek(pFile, position, SEEK_SET) == 0 ? end - position : -1;
}

char* ReadWholeFile(FILE* pFile) {
  if (fseek(pFile, 0, SEEK_END) != 0) {
    return nullptr;
  }
  const long end = ftell(pFile);
  if (end < 0 || static_cast<unsigned long>(end) >= UINT32_MAX || fseek(pFile, 0, SEEK_SET) != 0) {
    return nullptr;
  }
  const uint32_t size = static_cast<uint32_t>(end);
  char* pText = static_cast<char*>(malloc(size + 1));
  if (pText == nullptr) {
    return nullptr;
  }
  if (fread(pText, 1, size, pFile) != size || fgetc(pFile) != EOF) {
    free(pText);
    return nullptr;
  }
  pText[size] = '\0';
  return pText;
}

bool ReadFileText(FileFolder folder, const char* pPath, long maxBytes, std::string* pText, std::string* pProblem) {
  errno = 0;
  FILE* pFile = OpenRegularFileIn(folder, pPath, "rb");
  if (pFile == nullptr) {
    *pProblem = std::string("cannot open it: ") + (errno != 0 ? strerror(errno) : "not a regular file");
    return false;
  }
  const long size = RemainingBytes(pFile);
  bool read = size >= 0 && size <= maxBytes;
  if (read) {
    pText->resize(static_cast<size_t>(size));
    read = size == 0 || fread(&(*pText)[0], 1, pText->size(), pFile) == pText->size();
  }
  fclose(pFile);
  if (!read) {
    *pProblem = size > maxBytes ? "it is larger than " + std::to_string(maxBytes) + " bytes" : "cannot read it";
  }
  return read;
}
