/*
 * Checks the file type on an open descriptor and wraps that same descriptor in a stream, so the
 * path is looked up only once; remaining bytes are measured by seeking to the end and back.
 */
#include "util/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenRegularFile(const char* filename, const char* mode) {
  const int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
