#include "formats/ktx.h"
#include "tests/fuzz/textureFuzzing.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitTextureFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  // A format the GL does not offer is a finding of the GL's, not of the file.
  FuzzTextureLoader(
      [](const char* pFilename) {
        std::string glProblem;
        return LoadKTX(pFilename, &glProblem);
      },
      pData, size);
  return 0;
}
