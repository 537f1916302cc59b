/*
 * Hands each fuzz input to LoadBMP as a file, after one display set-up.
 */
#include "formats/bitmap.h"
#include "tests/fuzz/textureFuzzing.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitTextureFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  FuzzTextureLoader(LoadBMP, pData, size);
  return 0;
}
