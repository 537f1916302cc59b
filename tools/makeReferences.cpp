// Draws the reference pictures that gridmark checks its frames against
// (app/files/references.h): the reference frames of each load of a list, with
// gridmark's own renderer and text overlay, by Mesa's softpipe unless
// GALLIUM_DRIVER names another driver. Loads with the same settings share
// one reference, named after the first of them. Pictures of the folder that
// no reference uses any more are removed.
//
//   gridmark_references DATA_DIR REFERENCE_DIR [LOAD_LIST]
//
// Without LOAD_LIST the standard list of DATA_DIR.

#include "app/files/references.h"
#include "app/loop/keys.h"
#include "app/loop/loadList.h"
#include "app/loop/referenceFrame.h"
#include "app/loop/renderState.h"
#include "app/records/loadSettings.h"
#include "app/run/benchmarkRun.h"
#include "app/run/dataFolder.h"
#include "display/host.h"
#include "display/surface.h"
#include "formats/file.h"
#include "scene/font.h"
#include "scene/modelSet.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

bool WriteReferenceFile(const std::string& path, const std::string& bytes) {
  std::string problem;
  if (bytes.empty() || WriteWholeFile(path, {{bytes.data(), bytes.size()}}, true, &problem) != WRITTEN) {
    fprintf(stderr, "gridmark_references: cannot write %s: %s\n", path.c_str(),
            bytes.empty() ? "the picture could not be encoded" : problem.c_str());
    return false;
  }
  return true;
}

// Reference frames are drawn at their own size without multisampling, so
// the keys that rebuild the display (a framebuffer size, multisampling)
// change nothing in them; softpipe, which cannot multisample, is spared them.
Load WithoutDisplayRebuilds(const Load& load) {
  Load drawn = load;
  drawn.keys.clear();
  for (char key : load.keys) {
    if (!FindKeyCommand(key)->rebuildsDisplay) {
      drawn.keys += key;
    }
  }
  return drawn;
}

// A reference per distinct settings; false when a file could not be written.
bool DrawReferences(const std::vector<Load>& loads, const std::string& folder, ReferenceIndex* pIndex) {
  for (const Load& load : loads) {
    SetUpLoadSettings(WithoutDisplayRebuilds(load));
    const LoadSettings settings = ReferenceSettings(rs);
    if (FindReference(*pIndex, settings) != nullptr) {
      continue;
    }
    Reference reference = {load.name, settings, {}};
    for (size_t frame = 0; frame < REFERENCE_FRAMES; ++frame) {
      RgbImage picture;
      if (!DrawReferenceFrame(frame, &picture)) {
        return false;
      }
      reference.pictures.push_back(load.name + "-" + std::to_string(frame + 1) + ".png");
      if (!WriteReferenceFile(folder + "/" + reference.pictures.back(), EncodePng(picture))) {
        return false;
      }
    }
    pIndex->references.push_back(reference);
  }
  return true;
}

void RemoveUnusedPictures(const std::string& folder, const ReferenceIndex& index) {
  std::set<std::string> used;
  for (const Reference& reference : index.references) {
    used.insert(reference.pictures.begin(), reference.pictures.end());
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && used.count(name) == 0) {
      std::filesystem::remove(entry.path());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: %s DATA_DIR REFERENCE_DIR [LOAD_LIST]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  setenv("GALLIUM_DRIVER", "softpipe", 0);
  const std::string folder = argv[2];
  std::vector<Load> loads;
  if (!ChooseDataFolder(argv[1]) || !ReadRunLoads(argc == 4 ? argv[3] : nullptr, &loads)) {
    return 1;
  }
  std::filesystem::create_directories(folder);
  HostSetDisplaySize(REFERENCE_WIDTH, REFERENCE_HEIGHT);
  rs.fbWidth = 0;
  rs.fbHeight = 0;
  InitPlatform(&rs.fbWidth, &rs.fbHeight, false);
  SetStartValues();
  InitModel();
  InitFont(rs.fbWidth, rs.fbHeight);
  ReferenceIndex index;
  index.madeWith = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  bool written = DrawReferences(loads, folder, &index);
  FreeModel();
  DeInitFont();
  DeinitPlatform();
  written = written && WriteReferenceFile(folder + "/" + REFERENCE_INDEX_NAME, ReferenceIndexJson(index));
  if (!written) {
    return 1;
  }
  RemoveUnusedPictures(folder, index);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("Drew %zu references of %zu loads with %s in %.1f s\n", index.references.size(), loads.size(),
         index.madeWith.c_str(), seconds);
  return 0;
}
