#pragma once

// Progress lines, such as "Compiling phong.vertexShader": what start-up, a
// rebuild or a screenshot is doing. They go to standard output unless a run
// sends them elsewhere: a scripted run keeps standard output for its
// start-up's lines and its table.
__attribute__((format(printf, 1, 2))) void PrintProgress(const char* pFormat, ...);

// From now on progress lines go to Show, each without its line feed; null
// sends them to standard output again.
void SendProgressTo(void (*Show)(const char* pLine));
