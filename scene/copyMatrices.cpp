#include "scene/copyMatrices.h"

#include <cstdint>
#include <cstring>

namespace {

using vecmath_detail::Lanes;
using vecmath_detail::Load;
using vecmath_detail::Store;

const vec4 Y_AXIS(0, 1, 0, 1);

// A yaw's turn about the y axis, the entries of mat4::rotate that are neither
// 0 nor 1. Its other entries are +0 (never -0: each is +0 plus or minus a
// zero) and the 1 of its w column, so translate * rotate keeps the turn's
// columns as they are and takes (0 + x, 0 + y, 0, 1) for its w column.
struct YawTurn {
  uint64_t key;     // the yaw's bits, with bit 32 set; 0 for a slot not filled
  float cosine;     // the x column's x, and the z column's z
  float minusSine;  // the x column's z
  float diagonal;   // the y column's y: (1 - cos) + cos
  float sine;       // the z column's x
};

// A grid of a million copies names slots up to 9,000 apart (4 x + 5 y), and
// slots this far apart hold turns of copies drawn far apart.
constexpr uint32_t NUM_TURN_SLOTS = 8192;

struct CopyMatrices {
  YawTurn turns[NUM_TURN_SLOTS];
};

CopyMatrices copies = {};

// Apart from the lookup, so that a yaw found costs no more than the lookup.
__attribute__((noinline)) void MakeTurn(float yaw, uint64_t key, YawTurn* pTurn) {
  const mat4 rotation = mat4::rotate(yaw, Y_AXIS);
  *pTurn = {.key = key,
            .cosine = rotation.x.x,
            .minusSine = rotation.x.z,
            .diagonal = rotation.y.y,
            .sine = rotation.z.x};
}

YawTurn TurnOf(float yaw, uint32_t slot) {
  uint32_t bits;
  memcpy(&bits, &yaw, sizeof(bits));
  const uint64_t key = (uint64_t{1} << 32) | bits;
  YawTurn& turn = copies.turns[slot % NUM_TURN_SLOTS];
  if (turn.key != key) {
    MakeTurn(yaw, key, &turn);
  }
  return turn;
}

CopyProductTerms ProductTerms(const mat4& m) {
  const Lanes xZero = Load(m.x) * 0.0f;
  const Lanes yZero = Load(m.y) * 0.0f;
  const Lanes zZero = Load(m.z) * 0.0f;
  const Lanes wZero = Load(m.w) * 0.0f;
  return {.m = m,
          .zerosOfXZ = Store(yZero + wZero),
          .zerosOfY = Store(((xZero + yZero) + zZero) + wZero),
          .zerosOfW = Store(zZero)};
}

// m * (a, 0, b, 0), as ((m.x a + m.y 0) + m.z b) + m.w 0 comes out: where
// m.x a is not zero, the zeros between change nothing, and where it is, the
// sum of the zeros gives the sign.
vec4 TimesXZColumn(const CopyProductTerms& terms, float a, float b) {
  return Store(Load(terms.m.x) * a + Load(terms.m.z) * b + Load(terms.zerosOfXZ));
}

// m * (0, d, 0, 0).
vec4 TimesYColumn(const CopyProductTerms& terms, float d) {
  return Store(Load(terms.m.y) * d + Load(terms.zerosOfY));
}

// m * (x, y, 0, 1).
vec4 TimesWColumn(const CopyProductTerms& terms, float x, float y) {
  return Store(Load(terms.m.x) * x + Load(terms.m.y) * y + Load(terms.zerosOfW) + Load(terms.m.w));
}

mat4 TimesModel(const CopyProductTerms& terms, const YawTurn& turn, float x, float y) {
  mat4 product;
  product.x = TimesXZColumn(terms, turn.cosine, turn.minusSine);
  product.y = TimesYColumn(terms, turn.diagonal);
  product.z = TimesXZColumn(terms, turn.sine, turn.cosine);
  product.w = TimesWColumn(terms, x, y);
  return product;
}

}  // namespace

GridFrame StartGridFrame(const mat4& proj, const mat4& view) {
  return {.view = ProductTerms(view), .projView = ProductTerms(proj * view)};
}

void MakeCopyMatrices(const GridFrame& frame, float yaw, uint32_t turnSlot, float x, float y, mat4* pMv,
                      mat4* pMvp) {
  const YawTurn turn = TurnOf(yaw, turnSlot);
  // translate's w column times rotate's: 0 + x, as the product adds it.
  const float movedX = 0.0f + x;
  const float movedY = 0.0f + y;
  // Both made before either is stored, which might overwrite the frame's terms.
  const mat4 mv = TimesModel(frame.view, turn, movedX, movedY);
  const mat4 mvp = TimesModel(frame.projView, turn, movedX, movedY);
  *pMv = mv;
  *pMvp = mvp;
}
