// The committed reference pictures are what their tool draws today, with
// Mesa's softpipe as the target "references" draws them: a change to the
// renderer, the overlay, a model, a texture or the standard list that was not
// followed by drawing the references anew fails here, on every machine,
// before it fails as a driver's fault on someone's board.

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
  EXPECT_EQ(today.madeWith, "softpipe");
  ASSERT_EQ(today.references.size(), committed.references.size()) << run.out;
  for (size_t i = 0; i < today.references.size(); ++i) {
    const Reference& reference = today.references[i];
    SCOPED_TRACE(reference.name);
    EXPECT_EQ(reference.name, committed.references[i].name);
    EXPECT_TRUE(SameLoadSettings(reference.settings, committed.references[i].settings));
    ASSERT_EQ(reference.pictures, committed.references[i].pictures);
    for (const std::string& picture : reference.pictures) {
      const PictureDifference difference = ComparePictures(
          ReadPicture(drawn + "/" + picture), ReadPicture(std::string(GRIDMARK_COMMITTED_REFERENCES) + "/" + picture));
      EXPECT_TRUE(PassesCheck(difference)) << picture << ": " << difference.psnrDb << " dB, "
                                           << difference.pixelsOffPercent << " % of the pixels off";
    }
  }
  RemoveRunFolder(folder);
}

}  // namespace
