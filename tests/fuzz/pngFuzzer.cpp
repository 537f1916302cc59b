#include "formats/png.h"
#include "tests/fuzz/fuzzRequire.h"

#include <cstdint>
#include <string>

// What the comparison relies on from a picture it was handed: as many bytes
// as its sides say, sides within bounds; a refusal says why and hands out
// nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
  RgbImage image = {1, 1, {1, 2, 3}};
  std::string problem;
  if (DecodePng(pData, size, &image, &problem)) {
    FuzzRequire(image.width >= 1 && image.height >= 1 && image.width <= MAX_PNG_SIDE && image.height <= MAX_PNG_SIDE,
                "an accepted picture has sides within bounds");
    FuzzRequire(image.pixels.size() == static_cast<size_t>(image.width) * image.height * 3,
                "an accepted picture has three bytes a pixel");
    FuzzRequire(EncodePng(image).size() > 0, "an accepted picture can be written again");
  } else {
    FuzzRequire(!problem.empty(), "a refusal says why");
    FuzzRequire(image.width == 1 && image.height == 1 && image.pixels.size() == 3, "a refusal changes nothing");
  }
  return 0;
}
