// The key table against what results files keep of a load.

#include "app/loop/displayActions.h"
#include "app/loop/keys.h"
#include "app/records/loadSettings.h"
#include "app/loop/renderState.h"
#include "display/host.h"
#include "scene/font.h"
#include "scene/modelSet.h"
#include "tests/glTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Keys = GlTest;

// A key a load may press must change a setting that results keep: else two
// loads that differ by it would be measured, kept and compared as the same.
TEST_F(Keys, EveryKeyALoadMayPressChangesASettingResultsKeep) {
  const WorkingDir inData(GRIDMARK_DATA_DIR);
  // Large enough for F to step the framebuffer down.
  HostSetDisplaySize(480, 360);
  RestartFramebufferCycle();
  for (const KeyCommand& key : KeyCommands()) {
    for (const char* pByte = key.pBytes; *pByte != '\0' && key.pNotInLoads == nullptr; ++pByte) {
      SCOPED_TRACE(*pByte);
      SetStartValues();
      const LoadSettings before = TakeLoadSettings(rs);
      EXPECT_TRUE(ApplyKey(*pByte));
      EXPECT_FALSE(SameLoadSettings(TakeLoadSettings(rs), before));
    }
  }
  FreeModel();
  DeInitFont();
}

}  // namespace
