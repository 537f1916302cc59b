#pragma once

#include <cmath>
#include <cstring>

// Single-precision vector and matrix math for the scene. Trigonometry and
// square roots run in double and are rounded back to float; sums run left to
// right. The results are reproducible bit for bit, which the tests rely on.

// 3.141593 rounded to float: one unit in the last place above float(pi).
// Kept as it is, since every angle the benchmark shows depends on it.
constexpr float VECMATH_PI = 3.141593f;
constexpr float VECMATH_EPSILON = 1.1920929e-7f;

struct vec4 {
  float x, y, z, w;

  vec4() = default;
  constexpr vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  // The result's w is 0: a cross product is a direction.
  static vec4 cross(const vec4& u, const vec4& v) {
    return vec4(u.y * v.z - v.y * u.z, u.z * v.x - v.z * u.x, u.x * v.y - v.x * u.y, 0.0f);
  }

  // All four components count, w included.
  static float length(const vec4& u) {
    const float sum = u.x * u.x + u.y * u.y + u.z * u.z + u.w * u.w;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
  }

  // The epsilon is always added, so a zero vector stays zero instead of NaN.
  static vec4 normalize(const vec4& u) {
    const float invmag = 1.0f / (length(u) + VECMATH_EPSILON);
    return vec4(u.x * invmag, u.y * invmag, u.z * invmag, u.w * invmag);
  }
};

inline vec4 operator-(const vec4& u, const vec4& v) {
  return vec4(u.x - v.x, u.y - v.y, u.z - v.z, u.w - v.w);
}

// Four columns, column-major: the layout glUniformMatrix4fv reads untransposed.
struct mat4 {
  vec4 x, y, z, w;

  mat4() = default;
  // Arguments in column-major order: cyrx is column y, row x.
  constexpr mat4(float cxrx, float cxry, float cxrz, float cxrw, float cyrx, float cyry, float cyrz, float cyrw,
                 float czrx, float czry, float czrz, float czrw, float cwrx, float cwry, float cwrz, float cwrw)
      : x(cxrx, cxry, cxrz, cxrw), y(cyrx, cyry, cyrz, cyrw), z(czrx, czry, czrz, czrw), w(cwrx, cwry, cwrz, cwrw) {}

  static mat4 identity() {
    return mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  }

  static mat4 lookAt(const vec4& eye, const vec4& target, const vec4& up);

  static mat4 perspective(float fovY, float aspect, float zNear, float zFar) {
    const float rad = fovY / 180.0f * VECMATH_PI * 0.5f;
    const double radWide = rad;
    const float cotan = static_cast<float>(std::cos(radWide) / std::sin(radWide));
    const float deltaZ = zNear - zFar;
    return mat4(cotan / aspect, 0, 0, 0, 0, cotan, 0, 0, 0, 0, (zFar + zNear) / deltaZ, -1, 0, 0,
                (zNear + zNear) * zFar / deltaZ, 0);
  }

  // The w of delta is not read.
  static mat4 translate(const vec4& delta) {
    return mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, delta.x, delta.y, delta.z, 1);
  }

  // Right-handed rotation about an axis the caller keeps at unit length.
  static mat4 rotate(float deg, const vec4& axis) {
    const float rad = deg / 180.0f * VECMATH_PI;
    const float c = static_cast<float>(std::cos(static_cast<double>(rad)));
    const float s = static_cast<float>(std::sin(static_cast<double>(rad)));
    const float k = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    return mat4(x * x * k + c, y * x * k + z * s, x * z * k - y * s, 0,
                x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0,
                x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0,
                0, 0, 0, 1);
  }
};

static_assert(sizeof(vec4) == 4 * sizeof(float), "vec4 goes to the GL as three or four packed floats");
static_assert(sizeof(mat4) == 16 * sizeof(float), "mat4 goes to the GL as sixteen packed floats");

namespace vecmath_detail {

// Four floats in one register where the target has them (SSE, NEON); the
// lanes follow the same additions in the same order as the scalar formula,
// so the results are the same bits.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes Load(const vec4& v) {
  Lanes lanes;
  memcpy(&lanes, &v, sizeof(lanes));
  return lanes;
}

inline vec4 Store(Lanes lanes) {
  vec4 v;
  memcpy(&v, &lanes, sizeof(v));
  return v;
}

inline Lanes Transform(const mat4& m, const vec4& u) {
  return Load(m.x) * u.x + Load(m.y) * u.y + Load(m.z) * u.z + Load(m.w) * u.w;
}

}  // namespace vecmath_detail

// Each row: m.x.r*u.x + m.y.r*u.y + m.z.r*u.z + m.w.r*u.w, left to right.
inline vec4 operator*(const mat4& m, const vec4& u) {
  return vecmath_detail::Store(vecmath_detail::Transform(m, u));
}

// (m * n) * v transforms v by n first, then by m.
inline mat4 operator*(const mat4& m, const mat4& n) {
  mat4 result;
  result.x = m * n.x;
  result.y = m * n.y;
  result.z = m * n.z;
  result.w = m * n.w;
  return result;
}

// Right-handed view matrix; the camera looks down its own -z axis.
inline mat4 mat4::lookAt(const vec4& eye, const vec4& target, const vec4& up) {
  const vec4 f = vec4::normalize(target - eye);
  const vec4 s = vec4::normalize(vec4::cross(f, up));
  const vec4 u = vec4::normalize(vec4::cross(s, f));
  mat4 m(s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1);
  const vec4 t = m * vec4(-eye.x, -eye.y, -eye.z, 1);
  m.w.x = t.x;
  m.w.y = t.y;
  m.w.z = t.z;
  return m;
}
