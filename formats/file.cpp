/*
 * Opens regular files for reading, takes in their contents, and writes files as a whole. Relative
 * names opened with DATA_FOLDER start from the descriptor that SetDataFolder stores in files, or
 * from the working directory until one is set. Writing does not use that folder: WriteWholeFile
 * fills and syncs a temporary file beside the target and only then moves it to its final name, so
 * a failed write leaves an existing target as it was.
 */
#include "formats/file.h"

#include <dirent.h>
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

// The new folder is opened before the former is closed, so a failure leaves the setting unchanged.
// The held descriptor keeps naming the same folder even if it is renamed or the working directory
// changes.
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

// The descriptor is read-only, so mode must be a reading one, or fdopen fails. O_NONBLOCK keeps
// the open from hanging on a FIFO without a writer, and is cleared once the file proves regular.
FILE* OpenRegularFileIn(FileFolder folder, const char* filename, const char* mode) {
  const int fd =
      openat(folder == DATA_FOLDER ? files.dataFolder : AT_FDCWD, filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  struct stat status;
  // Checking the open descriptor, not the name, ensures that the file examined is the one read.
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

FILE* OpenDataFileOrComplain(const char* filename) {
  FILE* pFile = OpenRegularFile(filename, "rb");
  if (pFile == nullptr) {
    printf("Couldn't open %s\n", filename);
  }
  return pFile;
}

// Measures by seeking to the end and back, so the caller reads on from where it was. Any failure
// gives a negative result.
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
  // Excluding UINT32_MAX itself keeps size + 1 from wrapping to 0 in the allocation.
  if (end < 0 || static_cast<unsigned long>(end) >= UINT32_MAX || fseek(pFile, 0, SEEK_SET) != 0) {
    return nullptr;
  }
  const uint32_t size = static_cast<uint32_t>(end);
  char* pText = static_cast<char*>(malloc(size + 1));
  if (pText == nullptr) {
    return nullptr;
  }
  // The extra fgetc refuses a file that has grown since it was measured. On success the caller
  // must free the block.
  if (fread(pText, 1, size, pFile) != size || fgetc(pFile) != EOF) {
    free(pText);
    return nullptr;
  }
  pText[size] = '\0';
  return pText;
}

bool ReadFileText(FileFolder folder, const char* pPath, long maxBytes, std::string* pText, std::string* pProblem) {
  // OpenRegularFileIn sets no error when it turns down a folder or device, so an errno still 0
  // afterwards means just that.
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

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const BytePiece& piece) {
  const char* pBytes = static_cast<const char*>(piece.pBytes);
  size_t written = 0;
  while (written < piece.size) {
    // write may take fewer bytes than offered, so the loop goes on from what was accepted. A count
    // of 0 ends it as a failure, since retrying might never finish.
    const ssize_t count = write(fd, pBytes + written, piece.size - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    written += static_cast<size_t>(count);
  }
  return true;
}

// The permissions a file made with open() would get; mkstemp makes 0600.
mode_t NewFileMode() {
  // The mask can only be read by setting it, hence the second call to restore it. A mask of 022
  // gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// So that the rename itself survives a power cut.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Renames without replacing; file systems without that rename get a hard
// link, which cannot replace either.
WriteOutcome MoveIntoFreePlace(const std::string& temporary, const std::string& path, std::string* pProblem) {
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return WRITTEN;
  }
  int error = errno;
  // These errors mean that the flag is not supported. A link leaves the temporary name in place,
  // so that is removed whether or not linking worked; error is saved first, as unlink may change
  // errno.
  if (error == EINVAL || error == ENOSYS) {
    error = link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    unlink(temporary.c_str());
    if (error == 0) {
      return WRITTEN;
    }
  } else {
    unlink(temporary.c_str());
  }
  if (error == EEXIST) {
    return ALREADY_EXISTS;
  }
  *pProblem = strerror(error);
  return WRITE_FAILED;
}

WriteOutcome MoveIntoPlace(const std::string& temporary, const std::string& path, bool replace,
                           std::string* pProblem) {
  if (!replace) {
    return MoveIntoFreePlace(temporary, path, pProblem);
  }
  if (rename(temporary.c_str(), path.c_str()) == 0) {
    return WRITTEN;
  }
  *pProblem = strerror(errno);
  unlink(temporary.c_str());
  return WRITE_FAILED;
}

}  // namespace

WriteOutcome WriteWholeFile(const std::string& path, const std::vector<BytePiece>& pieces, bool replace,
                            std::string* pProblem) {
  // The temporary must share the target's folder, because rename cannot cross file systems: "d/a"
  // starts as "d/.a.XXXXXX", and mkostemp replaces the X's in place.
  std::string temporary = FolderOf(path) + "/." + BaseNameOf(path) + ".XXXXXX";
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) {
    *pProblem = strerror(errno);
    return WRITE_FAILED;
  }
  bool written = fchmod(fd, NewFileMode()) == 0;
  for (size_t i = 0; written && i < pieces.size(); ++i) {
    written = WriteAll(fd, pieces[i]);
  }
  // Syncing before the move keeps the final name from pointing at incomplete data after a power
  // cut.
  written = written && fsync(fd) == 0;
  // Saved because close may overwrite errno. close is checked too, as some file systems report
  // write errors only there.
  const int error = errno;
  if (close(fd) != 0 || !written) {
    *pProblem = strerror(written ? errno : error);
    unlink(temporary.c_str());
    return WRITE_FAILED;
  }
  const WriteOutcome outcome = MoveIntoPlace(temporary, path, replace, pProblem);
  if (outcome == WRITTEN) {
    SyncFolder(FolderOf(path));
  }
  return outcome;
}

// Reads to the end without asking for a size, since files under /proc commonly report 0. The limit
// is tested between blocks, so the text can exceed it: with 5000, a long file yields 8192 bytes. A
// file that cannot be opened gives an empty text.
std::string ReadKernelText(const std::string& path, size_t maxBytes) {
  std::string text;
  FILE* pFile = fopen(path.c_str(), "rb");
  if (pFile == nullptr) {
    return text;
  }
  char block[4096];
  size_t count;
  while (text.size() < maxBytes && (count = fread(block, 1, sizeof(block), pFile)) > 0) {
    text.append(block, count);
  }
  fclose(pFile);
  return text;
}

// mkdtemp creates the folder with mode 0700. A relative TMPDIR is passed over for /tmp, so the
// path holds wherever the process later works.
std::string MakePrivateFolder(const char* pPrefix, std::string* pProblem) {
  const char* pTemporary = getenv("TMPDIR");
  std::string path = std::string(pTemporary != nullptr && pTemporary[0] == '/' ? pTemporary : "/tmp") + "/" +
                     pPrefix + "-XXXXXX";
  if (mkdtemp(path.data()) == nullptr) {
    *pProblem = strerror(errno);
    return "";
  }
  return path;
}

// Goes one level deep: without AT_REMOVEDIR unlinkat leaves subfolders, and rmdir then leaves the
// folder too.
void RemoveFolderWithFiles(const std::string& folder) {
  DIR* pDir = opendir(folder.c_str());
  if (pDir == nullptr) {
    return;
  }
  // unlinkat takes the entries by name in this folder and follows no link.
  while (const dirent* pEntry = readdir(pDir)) {
    if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
      unlinkat(dirfd(pDir), pEntry->d_name, 0);
    }
  }
  closedir(pDir);
  rmdir(folder.c_str());
}
