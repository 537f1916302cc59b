// The committed reference pictures are what their tool draws today, with
// Mesa's softpipe (llvmpipe where multisampled) as the target "references"
// draws them, and their thresholds lie below what the honest renderings
// measured: a change to the renderer, the overlay, a model, a texture or the
// standard list that was not followed by drawing the references anew fails
// here, on every machine, before it fails as a driver's fault on someone's
// board.

#include "app/figures/pictureDifference.h"
#include "app/files/references.h"
#include "app/records/loadSettings.h"
#include "tests/programRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

bool ReadIndex(const std::string& folder, ReferenceIndex* pIndex) {
  std::string problem;
  const bool read = ParseReferenceIndex(ReadFile(folder + "/" + REFERENCE_INDEX_NAME), pIndex, &problem);
  EXPECT_TRUE(read) << folder << ": " << problem;
  return read;
}

// A picture or mask of a reference, at the size its settings give.
RgbImage ReadOf(const std::string& folder, const std::string& name, const Reference& reference) {
  RgbImage picture;
  std::string problem;
  EXPECT_TRUE(ReadReferencePicture(WORKING_FOLDER, folder, name, reference.settings, &picture, &problem)) << problem;
  return picture;
}

double ShareDiffering(const PictureMask& a, const PictureMask& b) {
  size_t differing = 0;
  for (size_t pixel = 0; pixel < a.covered.size(); ++pixel) {
    differing += a.covered[pixel] != b.covered[pixel] ? 1 : 0;
  }
  return 100.0 * static_cast<double>(differing) / static_cast<double>(a.covered.size());
}

// Each committed reference: made by its driver, with a threshold under each
// honest figure by the margin at least, and its frames, drawn today,
// passing against it.
void ExpectTheSame(const Reference& today, const Reference& committed, const std::string& drawn) {
  EXPECT_EQ(today.name, committed.name);
  EXPECT_TRUE(SameLoadSettings(today.settings, committed.settings));
  const char* pMaker = committed.settings.state.multisampling ? "llvmpipe" : "softpipe";
  EXPECT_EQ(today.madeWith.rfind(pMaker, 0), 0u) << today.madeWith;
  EXPECT_EQ(committed.madeWith.rfind(pMaker, 0), 0u) << committed.madeWith;
  EXPECT_FALSE(committed.honest.empty());
  EXPECT_TRUE(std::isfinite(committed.minPsnrDb));
  for (const HonestRendering& honest : committed.honest) {
    EXPECT_LE(committed.minPsnrDb, honest.psnrDb - HONEST_MARGIN_DB) << honest.drawnBy;
  }
  ASSERT_EQ(today.pictures, committed.pictures);
  ASSERT_EQ(today.masks, committed.masks);
  for (size_t frame = 0; frame < REFERENCE_FRAMES; ++frame) {
    SCOPED_TRACE(committed.pictures[frame]);
    const PictureMask mask = MaskOfPicture(ReadOf(GRIDMARK_COMMITTED_REFERENCES, committed.masks[frame], committed));
    // A driver of another build may round an edge pixel the other way.
    EXPECT_LE(ShareDiffering(MaskOfPicture(ReadOf(drawn, today.masks[frame], today)), mask), 0.5);
    const PictureDifference difference =
        ComparePictures(ReadOf(drawn, today.pictures[frame], today),
                        ReadOf(GRIDMARK_COMMITTED_REFERENCES, committed.pictures[frame], committed), mask);
    EXPECT_TRUE(PassesCheck(difference, committed.minPsnrDb))
        << difference.psnrDb << " dB, " << difference.pixelsOffPercent << " % of the models' pixels and "
        << difference.outsidePixelsOffPercent << " % of the others off";
  }
}

TEST(References, TheCommittedPicturesAreWhatTheToolDrawsToday) {
  const std::string folder = MakeRunFolder();
  const std::string drawn = folder + "/drawn";
  SetProgramCommand({GRIDMARK_REFERENCES_TOOL});
  const ProgramResult run = RunWithKeys(folder, {GRIDMARK_DATA_DIR, drawn}, "");
  SetProgramCommand({GRIDMARK_PROGRAM});
  ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.out << run.err;
  ReferenceIndex committed;
  ReferenceIndex today;
  ASSERT_TRUE(ReadIndex(GRIDMARK_COMMITTED_REFERENCES, &committed) && ReadIndex(drawn, &today));
  ASSERT_EQ(today.references.size(), committed.references.size()) << run.out;
  for (size_t i = 0; i < today.references.size(); ++i) {
    SCOPED_TRACE(committed.references[i].name);
    ExpectTheSame(today.references[i], committed.references[i], drawn);
  }
  RemoveRunFolder(folder);
}

}  // namespace
