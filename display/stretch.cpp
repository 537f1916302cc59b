/*
 * Resamples a picture to the display's size on the CPU, turning it upright and dropping its alpha
 * on the way. StretchToDisplay works out the sample positions of columns and rows once, then
 * blends four source samples into each output pixel. SnapshotSurface reads the pixels from the GL
 * and passes them through the same filter, so it needs a current context.
 */
#include "display/stretch.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <vector>

namespace {

// Where each destination column or row samples the source: two neighbours
// and the weight of the second, as a display scaler filters.
struct SampleSpan {
  uint32_t first;
  uint32_t second;
  float weight;
};

// Pixel centres are lined up, hence the halves. Stretching 2 to 4 gives positions -0.25, 0.25,
// 0.75 and 1.25; the clamp makes the ends 0 and 1, so that no sample falls outside. sourceSize
// must be at least 1, since sourceSize - 1 is unsigned.
std::vector<SampleSpan> BilinearSpans(uint32_t sourceSize, uint32_t destinationSize) {
  std::vector<SampleSpan> spans(destinationSize);
  const float scale = static_cast<float>(sourceSize) / static_cast<float>(destinationSize);
  const float last = static_cast<float>(sourceSize - 1);
  for (uint32_t i = 0; i < destinationSize; ++i) {
    float position = (static_cast<float>(i) + 0.5f) * scale - 0.5f;
    position = std::fmin(std::fmax(position, 0.0f), last);
    const uint32_t first = static_cast<uint32_t>(position);
    spans[i] = {.first = first,
                .second = first + 1 < sourceSize ? first + 1 : first,
                .weight = position - static_cast<float>(first)};
  }
  return spans;
}

}  // namespace

void StretchToDisplay(const uint8_t* pSource, uint32_t sourceWidth, uint32_t sourceHeight, uint8_t* pImage,
                      uint32_t width, uint32_t height) {
  const std::vector<SampleSpan> columns = BilinearSpans(sourceWidth, width);
  const std::vector<SampleSpan> rows = BilinearSpans(sourceHeight, height);
  for (uint32_t y = 0; y < height; ++y) {
    const SampleSpan& row = rows[y];
    // Source row 0 is the bottom one, so rows are counted from the end: of 100 rows, a span whose
    // first is 0 reads row 99.
    const uint8_t* pUpper = pSource + static_cast<size_t>(sourceHeight - 1 - row.first) * sourceWidth * 4;
    const uint8_t* pLower = pSource + static_cast<size_t>(sourceHeight - 1 - row.second) * sourceWidth * 4;
    uint8_t* pOut = pImage + static_cast<size_t>(y) * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      const SampleSpan& column = columns[x];
      for (uint32_t channel = 0; channel < 3; ++channel) {
        // The bytes become int before the subtraction, so a falling edge gives a negative step
        // rather than wrapping.
        const float upper = pUpper[column.first * 4 + channel] +
                            column.weight * (pUpper[column.second * 4 + channel] - pUpper[column.first * 4 + channel]);
        const float lower = pLower[column.first * 4 + channel] +
                            column.weight * (pLower[column.second * 4 + channel] - pLower[column.first * 4 + channel]);
        *pOut++ = static_cast<uint8_t>(upper + row.weight * (lower - upper) + 0.5f);
      }
    }
  }
}

// Reading binds the surface for reading only, and puts back whatever
// framebuffer was bound for reading before.
void SnapshotSurface(uint32_t surfaceWidth, uint32_t surfaceHeight, uint8_t* pImage, uint32_t width,
                     uint32_t height) {
  std::vector<uint8_t> surfacePixels(static_cast<size_t>(surfaceWidth) * surfaceHeight * 4);
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, static_cast<GLsizei>(surfaceWidth), static_cast<GLsizei>(surfaceHeight), GL_RGBA,
               GL_UNSIGNED_BYTE, surfacePixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  StretchToDisplay(surfacePixels.data(), surfaceWidth, surfaceHeight, pImage, width, height);
}
