// The models whose data files the generator writes, each with the texture painted for its
// texture coordinates.
#pragma once

#include "atlas.h"
#include "meshBuilder.h"

#include <cstdint>

// The stats overlay announces these counts for the file-loaded models.
constexpr uint32_t KID_TRIANGLES = 5682;
constexpr uint32_t TREX_TRIANGLES = 18940;
constexpr uint32_t ROBOT_TRIANGLES = 55593;

// The program's built-in frog table has these fixed sizes.
constexpr uint32_t FROG_VERTICES = 812;
constexpr uint32_t FROG_TRIANGLES = 496;

// Texture size of every model; 512 keeps the painted details sharp and encodes in a blink.
constexpr int MODEL_TEXTURE_SIZE = 512;

struct TexturedModel {
    Mesh mesh;
    Image texture;
};

TexturedModel MakeKid();
TexturedModel MakeTrex();
TexturedModel MakeRobot();
TexturedModel MakeFrog();

// The built-in cube maps a quarter of its texture onto each face.
Image PaintCubeTexture();
