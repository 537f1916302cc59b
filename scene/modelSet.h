#pragma once

// The five models' buffers and textures and the five shader programs, made in
// the current GL context. A model whose mesh file fails keeps an empty record.
void InitModel();
void FreeModel();
