#pragma once

#include "math/vecmath.h"

#include <cstdint>

// The two matrices each copy of the grid is drawn with: its model, turned
// about the y axis by its yaw (degrees) and moved to (x, y, 0), seen by the
// camera (mv) and projected (mvp). They come out bit for bit as the general
// products, mv = view * model and mvp = (proj * view) * model with model =
// translate * rotate, do: a copy's model holds zeros and ones in known places,
// so the products skip what would multiply them, keeping the sign a sum of
// zeros would have had; and a yaw's sine and cosine, the same for many copies
// of a grid, are made once and kept for the copies after.

// What one matrix brings to every copy's product: the matrix, and the sums
// of its columns times zero that a model column's zeros would add.
struct CopyProductTerms {
  mat4 m;
  vec4 zerosOfXZ;  // m.y * 0 + m.w * 0: what a model's x and z columns add
  vec4 zerosOfY;   // ((m.x * 0 + m.y * 0) + m.z * 0) + m.w * 0: its y column's
  vec4 zerosOfW;   // m.z * 0: its w column's
};

// What every copy of a frame shares.
struct GridFrame {
  CopyProductTerms view;
  CopyProductTerms projView;  // proj * view, made once
};

GridFrame StartGridFrame(const mat4& proj, const mat4& view);

// `turnSlot` is where the turn of `yaw` is kept: copies of the same yaw
// should name the same slot and copies of other yaws others, as the grid's
// offset of a copy does (4 x + 5 y: its yaw is the spin plus ten times that).
// A slot found holding another yaw's turn takes this one's, so any slot gives
// the same matrices, only more slowly.
void MakeCopyMatrices(const GridFrame& frame, float yaw, uint32_t turnSlot, float x, float y, mat4* pMv,
                      mat4* pMvp);
