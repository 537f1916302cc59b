#pragma once

// What the display tests look at to see what rebuilds of the display leave
// behind. Apart from tests/glProbes, which the fuzzers link without gtest.

// Clears the display's framebuffer to one colour and presents it.
void DrawSomething();

// Rebuilds the open display rebuilds times, multisampling on every other
// time, presenting a frame now and then, and expects the process to hold no
// more file descriptors and not much more memory than after the first few:
// a rebuild that kept a layer, a surface or a display handle would grow the
// process by a surface's worth every time.
void ExpectRebuildsHoldNoMoreThanOne(int rebuilds);
