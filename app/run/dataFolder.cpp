#include "app/run/dataFolder.h"

#include "formats/file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Every file the build puts into the data folder, and of them those that
// nothing can be drawn without (the shaders and the font); the build passes
// both lists.
const char* const dataFileNames[] = {GRIDMARK_DATA_FILE_NAMES};
const char* const requiredFileNames[] = {GRIDMARK_REQUIRED_DATA_FILE_NAMES};

constexpr uint32_t MAX_PLACES = 4;

// The folder chosen, as an absolute path without links, for the child
// processes of an A/B run, which work in a folder of their own.
struct DataFolderState {
  char chosen[PATH_MAX];
};

DataFolderState dataFolder;

struct Place {
  char path[PATH_MAX];
  const char* pWhat;
};

struct Places {
  Place place[MAX_PLACES];
  uint32_t count;
};

void AddPlace(Places* pPlaces, const char* pPath, const char* pWhat) {
  Place* pPlace = &pPlaces->place[pPlaces->count];
  if (snprintf(pPlace->path, sizeof(pPlace->path), "%s", pPath) < static_cast<int>(sizeof(pPlace->path))) {
    pPlace->pWhat = pWhat;
    ++pPlaces->count;
  }
}

// What a folder holds of the data files: any at all, and the files it lacks
// of those nothing can be drawn without (all of them for a folder that
// cannot be opened).
struct FolderContents {
  bool anyDataFile;
  std::vector<const char*> lacking;
};

FolderContents ContentsOf(const char* pFolder) {
  FolderContents contents = {.anyDataFile = false, .lacking = {}};
  const int folder = open(pFolder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (const char* pName : dataFileNames) {
    contents.anyDataFile = contents.anyDataFile || (folder >= 0 && faccessat(folder, pName, F_OK, 0) == 0);
  }
  for (const char* pName : requiredFileNames) {
    if (folder < 0 || faccessat(folder, pName, F_OK, 0) != 0) {
      contents.lacking.push_back(pName);
    }
  }
  if (folder >= 0) {
    close(folder);
  }
  return contents;
}

// The folder the running program's file is in. /proc gives it without
// symbolic links, so ".." in a path appended to it means the parent folder.
bool ProgramFolder(char* pFolder, size_t size) {
  const ssize_t length = readlink("/proc/self/exe", pFolder, size - 1);
  if (length <= 0) {
    return false;
  }
  pFolder[length] = '\0';
  char* pLastSlash = strrchr(pFolder, '/');
  if (pLastSlash == nullptr) {
    return false;
  }
  *pLastSlash = '\0';
  return true;
}

// pFolder + "/" + pRelative, each leading "../" of pRelative taking the last
// name off pFolder, so that messages show the folder as a user would write it.
void AddRelativePlace(Places* pPlaces, const char* pFolder, const char* pRelative, const char* pWhat) {
  char base[PATH_MAX];
  snprintf(base, sizeof(base), "%s", pFolder);
  while (strncmp(pRelative, "../", 3) == 0) {
    char* pLastSlash = strrchr(base, '/');
    if (pLastSlash == nullptr) {
      return;
    }
    *pLastSlash = '\0';
    pRelative += 3;
  }
  char path[PATH_MAX];
  if (snprintf(path, sizeof(path), "%s/%s", base, pRelative) < static_cast<int>(sizeof(path))) {
    AddPlace(pPlaces, path, pWhat);
  }
}

bool SameFolder(const char* pFirst, const char* pSecond) {
  struct stat first;
  struct stat second;
  return stat(pFirst, &first) == 0 && stat(pSecond, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The working directory, then the program's own places: a folder named data
// beside it (a program copied to a board with its data), the installed data
// folder, and for the build's program the build's.
void AddDefaultPlaces(Places* pPlaces) {
  char workingFolder[PATH_MAX];
  AddPlace(pPlaces, getcwd(workingFolder, sizeof(workingFolder)) != nullptr ? workingFolder : ".",
           "the working directory");
  char programFolder[PATH_MAX];
  if (!ProgramFolder(programFolder, sizeof(programFolder))) {
    return;
  }
  AddRelativePlace(pPlaces, programFolder, "data", "the data folder beside the program");
  AddRelativePlace(pPlaces, programFolder, GRIDMARK_INSTALLED_DATA_FROM_PROGRAM, "the installed data folder");
  // Only the build's own program looks there: an installed one must not pick up
  // whatever a build on the same machine holds. The build's data folder may be
  // the one beside it already.
  const std::string beside = std::string(programFolder) + "/data";
  if (SameFolder(programFolder, GRIDMARK_BUILD_PROGRAM_DIR) && !SameFolder(beside.c_str(), GRIDMARK_BUILD_DATA_DIR)) {
    AddPlace(pPlaces, GRIDMARK_BUILD_DATA_DIR, "the build's data folder");
  }
}

// ": lacks text.vertexShader, atari-font.bmp" for a folder holding some data
// files but not those nothing can be drawn without; nothing for a folder
// holding none.
std::string LackingText(const FolderContents& contents) {
  if (!contents.anyDataFile || contents.lacking.empty()) {
    return "";
  }
  if (contents.lacking.size() == std::size(requiredFileNames)) {
    return ": holds none of the shaders or the font";
  }
  std::string text = ": lacks ";
  for (size_t i = 0; i < contents.lacking.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::string(contents.lacking[i]);
  }
  return text;
}

void ReportNoDataFolder(const Places& places) {
  fputs("gridmark: cannot find the data files (shaders, textures, meshes, font); looked in:\n", stderr);
  for (uint32_t i = 0; i < places.count; ++i) {
    fprintf(stderr, "  %s (%s)%s\n", places.place[i].path, places.place[i].pWhat,
            LackingText(ContentsOf(places.place[i].path)).c_str());
  }
  fputs("Run gridmark in the folder that holds them, or name it with --data-dir=DIR.\n", stderr);
}

}  // namespace

bool ChooseDataFolder(const char* pNamedFolder) {
  Places places = {};
  if (pNamedFolder != nullptr) {
    AddPlace(&places, pNamedFolder, "--data-dir");
  } else {
    AddDefaultPlaces(&places);
  }
  for (uint32_t i = 0; i < places.count; ++i) {
    if (ContentsOf(places.place[i].path).lacking.empty() && SetDataFolder(places.place[i].path)) {
      if (realpath(places.place[i].path, dataFolder.chosen) == nullptr) {
        snprintf(dataFolder.chosen, sizeof(dataFolder.chosen), "%s", places.place[i].path);
      }
      return true;
    }
  }
  ReportNoDataFolder(places);
  return false;
}

const char* ChosenDataFolder() {
  return dataFolder.chosen;
}
