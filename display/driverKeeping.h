#pragma once

// Mesa unloads its GL driver when an EGL display is terminated, as every
// display rebuild (F, P) does, and loads it anew with the next display. What
// the driver had made is then referenced from nowhere: the caches it keeps
// (the shaders of its mipmap generation, say), which the leak checker of a
// sanitizer build would report as ours, and the executable regions that
// llvmpipe and softpipe compile shaders into, which are never unmapped (some
// 14 kB a rebuild, bench/rebuilds). Kept mapped once EGL has loaded it, the
// driver reuses both from one display to the next.

// Call while a display is initialized, before it is terminated.
void KeepDriverMapped();
