#include "scene/copyMatrices.h"

#include "math/vecmath.h"
#include "scene/renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const vec4 Y_AXIS(0, 1, 0, 1);

// A camera as the renderer makes it from the settings.
struct Camera {
  float aspect;
  int32_t yaw;
  int32_t distance;
  bool lookAway;
};

struct Place {
  float x;
  float y;
};

struct Yaw {
  float degrees;
  uint32_t gridSlot;  // the slot the grid names for it
};

bool SameBits(const mat4& a, const mat4& b) {
  return memcmp(&a, &b, sizeof(mat4)) == 0;
}

std::string Describe(const Camera& camera, float yaw, const Place& place) {
  char text[160];
  snprintf(text, sizeof(text), "aspect %g, camera yaw %d, distance %d%s; copy yaw %.9g at (%.9g, %.9g)",
           static_cast<double>(camera.aspect), camera.yaw, camera.distance, camera.lookAway ? ", looking away" : "",
           static_cast<double>(yaw), static_cast<double>(place.x), static_cast<double>(place.y));
  return text;
}

// The grid's places for n copies, as the renderer lays them out.
std::vector<Place> GridPlaces(uint32_t n) {
  const uint32_t rowSize = GridRowSize(n);
  const float rowStep = n == 1 ? 25.0f : 25.0f / static_cast<float>(rowSize - 1);
  std::vector<Place> places;
  for (uint32_t x = 0; x < rowSize && places.size() < n; ++x) {
    const float objX = n == 1 ? 0.0f : (-12.5f + static_cast<float>(x) * rowStep) * 1.5f;
    for (uint32_t y = 0; y < rowSize && places.size() < n; ++y) {
      const float objXs = static_cast<float>(y % 2) * rowStep / 2 + objX;
      const float objY = n == 1 ? 0.0f : -12.5f + static_cast<float>(y) * rowStep;
      places.push_back({objXs, objY});
    }
  }
  return places;
}

// Every copy's matrices come out bit for bit as the general products: the
// pictures do not change by a single pixel. The cameras take in the sides
// (a camera yaw of 90 puts zeros of either sign in the view), looking away,
// near and far, wide and tall framebuffers; the yaws whole turns, quarter
// turns, the spins of a long run and the grid's offsets, each at the slot
// the grid names (found there when seen again) and then all at one slot
// (found holding another yaw's turn); the places the grid's own, 0 and
// negative ones among them.
TEST(CopyMatrices, ComeOutAsTheGeneralProducts) {
  const Camera cameras[] = {
      {16.0f / 9.0f, 0, 40, false}, {16.0f / 9.0f, 90, 40, false}, {16.0f / 9.0f, -90, 40, false},
      {4.0f / 3.0f, 30, 5, false},  {1.0f, -60, 60, true},         {9.0f / 16.0f, 0, 25, true},
      {320.0f / 180.0f, 90, 5, true},
  };
  std::vector<Yaw> yaws;
  for (float degrees : {0.0f, 30.0f, 45.0f, 90.0f, 180.0f, 270.0f, 360.0f, 720.0f, 1e-3f, 0.1f, 123.456f, 10000.5f,
                        1e5f, 3.6e6f}) {
    yaws.push_back({degrees, 0});
  }
  for (float spin : {0.0f, 0.7f, 359.9f, 12345.678f}) {
    for (int32_t x = 0; x < 60; ++x) {
      for (int32_t y = 0; y < 60; ++y) {
        yaws.push_back({spin + static_cast<float>(40 * x) + static_cast<float>(50 * y),
                        static_cast<uint32_t>(4 * x + 5 * y)});
      }
    }
  }
  std::vector<Place> places = GridPlaces(81);
  for (const Place& place : GridPlaces(10)) {
    places.push_back(place);
  }
  places.push_back({0.0f, 0.0f});
  places.push_back({-0.0f, -0.0f});
  places.push_back({-18.75f, 12.5f});

  int mismatches = 0;
  for (const Camera& camera : cameras) {
    const mat4 proj = mat4::perspective(45, camera.aspect, 1, 1000);
    const vec4 eye = mat4::rotate(static_cast<float>(camera.yaw), Y_AXIS) *
                     vec4(0, 0, static_cast<float>(camera.distance), 1);
    const mat4 view = mat4::lookAt(eye, vec4(0, 2.3f, camera.lookAway ? 100.0f : 0.0f, 1), Y_AXIS);
    const GridFrame frame = StartGridFrame(proj, view);
    for (bool oneSlot : {false, true}) {
      for (size_t i = 0; i < yaws.size(); ++i) {
        const float yaw = yaws[i].degrees;
        // Every yaw at a few places, every place at some yaws.
        for (size_t p = i % 7; p < places.size(); p += 7) {
          const Place& place = places[p];
          const mat4 model = mat4::translate(vec4(place.x, place.y, 0, 1)) * mat4::rotate(yaw, Y_AXIS);
          mat4 mv;
          mat4 mvp;
          MakeCopyMatrices(frame, yaw, oneSlot ? 7 : yaws[i].gridSlot, place.x, place.y, &mv, &mvp);
          const bool same = SameBits(mv, view * model) && SameBits(mvp, (proj * view) * model);
          if (!same && ++mismatches <= 5) {
            ADD_FAILURE() << Describe(camera, yaw, place) << (oneSlot ? ", all in one slot" : "");
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
