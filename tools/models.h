// The models whose data files the generator writes, each with the texture painted for its
// texture coordinates.
#pragma once

#include "atlas.h"
#include "meshBuilder.h"
#include "scene/models.h"

#include <cstdint>

// Each mesh has the triangles the program's model table announces.
constexpr uint32_t KID_TRIANGLES = models[KID_MODEL].triangles;
constexpr uint32_t TREX_TRIANGLES = models[TREX_MODEL].triangles;
constexpr uint32_t ROBOT_TRIANGLES = models[ROBOT_MODEL].triangles;
constexpr uint32_t FROG_TRIANGLES = models[FROG_MODEL].triangles;

// The program's built-in frog table has this many vertices.
constexpr uint32_t FROG_VERTICES = 812;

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
