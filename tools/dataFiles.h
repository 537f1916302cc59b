// The byte layouts of the files the generator writes besides textures and the font.
#pragma once

#include "atlas.h"
#include "fileBytes.h"
#include "meshBuilder.h"

#include <string>

// Mesh file: u32 vertex count, the vertices (8 floats each), u32 index count, u16 indices.
Bytes MeshFileBytes(const Mesh& mesh);

// Binary PPM (P6), first row first: the source image a texture was encoded from.
Bytes PpmBytes(const Image& image);

// The committed frog_model.h: frog_verts and frog_indices as constant tables.
std::string FrogHeaderText(const Mesh& mesh);
