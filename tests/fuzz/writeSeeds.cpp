// Writes the fuzzers' seed corpora: the small fixtures of the loader and
// results tests, and our data files (the reference pictures among them).
//   gridmark_fuzz_seeds DATA_DIR SEEDS_DIR

#include "app/files/references.h"
#include "app/files/resultsJsonWrite.h"
#include "formats/png.h"
#include "tests/fixtureFiles.h"
#include "tests/resultsFixture.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteSeeds(const fs::path& dir, const std::vector<std::pair<const char*, Bytes>>& seeds) {
  fs::create_directories(dir);
  for (const auto& [pName, bytes] : seeds) {
    WriteFileBytes((dir / pName).string(), bytes);
  }
}

// Every data file whose name ends in the extension.
void CopyDataFiles(const fs::path& dataDir, const char* pExtension, const fs::path& dir) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dataDir)) {
    if (entry.path().extension() == pExtension) {
      fs::copy_file(entry.path(), dir / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
}

Bytes TextBytes(const std::string& text) {
  Bytes bytes;
  PutText(bytes, text);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s DATA_DIR SEEDS_DIR\n", argv[0]);
    return 2;
  }
  const fs::path dataDir = argv[1];
  const fs::path seedsDir = argv[2];
  WriteSeeds(seedsDir / "ktx", {{"small.ktx", SmallKtx()},
                                {"chain.ktx", Etc1ChainKtx()},
                                {"padded.ktx", PaddedLevelsKtx()},
                                {"key-value.ktx", KeyValueKtx()},
                                {"no-levels.ktx", NoLevelsKtx()}});
  WriteSeeds(seedsDir / "bmp", {{"8-bit.bmp", Bmp8()}, {"24-bit.bmp", Bmp24()}});
  WriteSeeds(seedsDir / "mesh", {{"triangle.dat", TriangleMesh()}});
  WriteSeeds(seedsDir / "loadlist",
             {{"small.loads", TextBytes("# two loads\nrobot-per-vertex  objects=16 keys=xxxxh\nfill keys=fff\n")}});
  WriteSeeds(seedsDir / "results", {{"small.json", TextBytes(ResultsJson(SmallRunResults()))},
                                    {"left.json", TextBytes(ResultsJson(SmallRunResultsLeftMidRun()))},
                                    {"ab-slices.json", TextBytes(AbResultsJson(SmallSliceResults()))}});
  CopyDataFiles(dataDir, ".ktx", seedsDir / "ktx");
  CopyDataFiles(dataDir, ".bmp", seedsDir / "bmp");
  CopyDataFiles(dataDir, ".dat", seedsDir / "mesh");
  CopyDataFiles(dataDir, ".loads", seedsDir / "loadlist");
  // The references are larger than a fuzz input: they are read cut short. A
  // small picture of our own writer's is read whole.
  WriteSeeds(seedsDir / "png", {{"small.png", TextBytes(EncodePng({4, 3, std::vector<uint8_t>(36, 200)}))}});
  CopyDataFiles(dataDir / REFERENCE_FOLDER, ".png", seedsDir / "png");
  return 0;
}
