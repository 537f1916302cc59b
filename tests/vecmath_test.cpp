/*
 * Pins down the results of the vector and matrix functions that drawing rests on. Values are
 * compared bit for bit where the result must not move at all, and within a tolerance where
 * rounding or the normalisation epsilon has a say. The matrix helpers walk all 16 floats from the
 * first one, so they need the four columns to lie one after another in memory.
 */
#include "math/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// The values the benchmark's pictures and figures depend on, bit for bit:
// a change of summation order, precision or the stored pi shows up here.
struct ExactCase {
  const char* name;
  float actual;
  float expected;
};

TEST(Vecmath, ExactValues) {
  const vec4 zeroNormalized = vec4::normalize(vec4(0, 0, 0, 0));
  const vec4 normalized34 = vec4::normalize(vec4(3, 4, 0, 0));
  const vec4 crossed = vec4::cross(vec4(1, 0, 0, 1), vec4(0, 1, 0, 1));
  // The cotangent of half of 45 degrees is 2.4142. With near 1 and far 1000 the depth terms are
  // 1001 / -999 and 2000 / -999.
  const mat4 projection = mat4::perspective(45, 1, 1, 1000);
  const mat4 rotate30 = mat4::rotate(30, vec4(0, 1, 0, 1));
  const vec4 moved = mat4::translate(vec4(1, 2, 3, 0)) * vec4(0, 0, 0, 1);
  // 40 times the sine and cosine of 30 degrees. The sine's extra unit in the last place turns 20
  // into 20.000002.
  const vec4 eye = mat4::rotate(30, vec4(0, 1, 0, 1)) * vec4(0, 0, 40, 1);
  const vec4 turned = mat4::rotate(90, vec4(0, 1, 0, 1)) * vec4(0, 0, 1, 1);

  const ExactCase cases[] = {
      {"length counts w", vec4::length(vec4(1, 2, 2, 4)), 5.0f},
      {"normalize zero x", zeroNormalized.x, 0.0f},
      {"normalize zero w", zeroNormalized.w, 0.0f},
      {"normalize (3,4) x", normalized34.x, 0.6f},
      {"normalize (3,4) y", normalized34.y, 0.8f},
      {"cross z", crossed.z, 1.0f},
      {"cross w is 0 although both operands have w 1", crossed.w, 0.0f},
      {"perspective cotan in col x", projection.x.x, 2.4142132f},
      {"perspective cotan in col y", projection.y.y, 2.4142132f},
      {"perspective col z z", projection.z.z, -1.002002f},
      {"perspective col z w", projection.z.w, -1.0f},
      {"perspective col w z", projection.w.z, -2.002002f},
      {"perspective col w w", projection.w.w, 0.0f},
      {"rotate 30 cosine", rotate30.x.x, 0.8660254f},
      {"rotate 30 sine, one ulp above 0.5", -rotate30.x.z, 0.50000006f},
      {"rotate 90 x", turned.x, 1.0f},
      {"translate ignores the w of delta: x", moved.x, 1.0f},
      {"translate z", moved.z, 3.0f},
      {"translate w", moved.w, 1.0f},
      {"camera swung by 30 degrees: x", eye.x, 20.000002f},
      {"camera swung by 30 degrees: z", eye.z, 34.641014f},
  };
  for (const ExactCase& c : cases) {
    EXPECT_EQ(Bits(c.actual), Bits(c.expected)) << c.name << ": " << c.actual << " != " << c.expected;
  }
}

TEST(Vecmath, StoredConstantsHaveTheirBits) {
  // One unit in the last place above the float nearest to pi. The epsilon below is 2^-23, about
  // 1.19e-7.
  EXPECT_EQ(Bits(VECMATH_PI), 0x40490FDCu);
  EXPECT_EQ(Bits(VECMATH_EPSILON), 0x34000000u);
}

TEST(Vecmath, NearlyExactValues) {
  // The stored pi makes the cosine of a right angle slightly negative.
  const vec4 turned = mat4::rotate(90, vec4(0, 1, 0, 1)) * vec4(0, 0, 1, 1);
  EXPECT_LT(turned.z, 0.0f);
  // Half the stored pi exceeds the true right angle by about 1.6e-7, and near there the cosine is
  // minus that excess.
  EXPECT_NEAR(turned.z, -1.6e-7f, 0.2e-7f);
  // The epsilon is always added: a very short vector comes out shorter than 1.
  EXPECT_NEAR(vec4::normalize(vec4(1e-7f, 0, 0, 0)).x, 0.456f, 0.001f);
  // A zero vector is divided by the epsilon and not by zero.
  EXPECT_FALSE(std::isnan(vec4::normalize(vec4(0, 0, 0, 0)).x));
}

// Here, unlike with Bits, 0.0 and -0.0 count as equal.
void ExpectMatrixEq(const mat4& actual, const mat4& expected) {
  const float* pActual = &actual.x.x;
  const float* pExpected = &expected.x.x;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pActual[i], pExpected[i]) << "column " << i / 4 << ", row " << i % 4;
  }
}

// Within a few units in the last place: the normalisation epsilon shortens
// every axis a little.
void ExpectMatrixNear(const mat4& actual, const mat4& expected) {
  const float* pActual = &actual.x.x;
  const float* pExpected = &expected.x.x;
  for (int i = 0; i < 16; ++i) {
    // EXPECT_FLOAT_EQ allows four units in the last place, which around an expected 0 is next to
    // nothing.
    EXPECT_FLOAT_EQ(pActual[i], pExpected[i]) << "column " << i / 4 << ", row " << i % 4;
  }
}

TEST(Vecmath, LookAtAlongZIsATranslation) {
  ExpectMatrixNear(mat4::lookAt(vec4(0, 0, 40, 1), vec4(0, 0, 0, 1), vec4(0, 1, 0, 1)),
                 mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -40, 1));
}

TEST(Vecmath, LookAtWithoutDirectionHasZeroRows) {
  // Eye and target coincide, so the direction is zero and normalises to zero, and the axes built
  // from it vanish too.
  const mat4 degenerate = mat4::lookAt(vec4(1, 2, 3, 1), vec4(1, 2, 3, 1), vec4(0, 1, 0, 1));
  for (const vec4& column : {degenerate.x, degenerate.y, degenerate.z}) {
    EXPECT_EQ(column.x, 0.0f);
    EXPECT_EQ(column.y, 0.0f);
    EXPECT_EQ(column.z, 0.0f);
  }
}

TEST(Vecmath, ConstructorTakesColumnsInOrder) {
  const mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  EXPECT_EQ(m.y.x, 5.0f);
  EXPECT_EQ(m.w.z, 15.0f);
  // Index 9 is column 2, row 1.
  EXPECT_EQ((&m.x.x)[9], 10.0f);
}

// (T * R) * p turns p about the origin first, then moves it.
TEST(Vecmath, ProductAppliesRightFactorFirst) {
  // (0, 0, 1) turns to (1, 0, 0) and moves to x = 11. The other order would end near (1, 0, -10).
  const mat4 model = mat4::translate(vec4(10, 0, 0, 1)) * mat4::rotate(90, vec4(0, 1, 0, 1));
  const vec4 p = model * vec4(0, 0, 1, 1);
  EXPECT_NEAR(p.x, 11.0f, 1e-6f);
  EXPECT_NEAR(p.z, 0.0f, 1e-6f);
  EXPECT_EQ(p.w, 1.0f);

  const mat4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  ExpectMatrixEq(a * mat4::identity(), a);
  ExpectMatrixEq(mat4::identity() * a, a);
  const mat4 squared = a * a;
  // Row 0 of a times column x: 1 + 10 + 27 + 52 = 90. Whole numbers this small are exact in a
  // float.
  EXPECT_EQ(squared.x.x, 1 * 1 + 5 * 2 + 9 * 3 + 13 * 4);
  EXPECT_EQ(squared.w.y, 2 * 13 + 6 * 14 + 10 * 15 + 14 * 16);
}

}  // namespace
