// The A/B page as a browser draws it: each side's slices in its colour.

#include "app/figures/sliceComparison.h"
#include "app/report/comparisonPage.h"
#include "tests/chromiumScreenshot.h"
#include "tests/programRunner.h"
#include "tests/resultsFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AbPage, BothSidesSlicesAreDrawnInTheirColours) {
  const std::string folder = MakeRunFolder();
  const AbResults results = SmallSliceResults();
  WriteFile(folder + "/ab.html", AbReportHtml(results, CompareSlices(results)));
  RgbImage screenshot;
  ASSERT_TRUE(ScreenshotInChromium(folder, "ab.html", &screenshot));
  // Cube's slices are strokes 3 pixels thick, some 900 pixels a side; the
  // two legends' squares alone make 288, the drift's dots are see-through.
  EXPECT_GT(CountPixels(screenshot, FIRST_RUN_COLOUR), 600u);
  EXPECT_GT(CountPixels(screenshot, SECOND_RUN_COLOUR), 600u);
  RemoveRunFolder(folder);
}

}  // namespace
